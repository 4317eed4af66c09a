// The module entry: pybind11's standard entry checks the interpreter version, then every
// subsystem registers its script classes in an order where bases come before derived classes
// and vector types before any default argument that is a vector. Every type a signature names is
// registered before that signature, so that the generated type stubs name the Python class.
#include "core/registration.h"

PYBIND11_MODULE(omraengine, m) {
    registerVectorTypes(m);
    registerVectorFunctions(m);
    registerManagedElements(m);
    registerTestManagers(m);
    registerCamera(m);
    registerComponent(m);
    registerContext(m);
    registerWindow(m);
    registerManagedElementWindow(m);
    registerClocks(m);
    registerColor(m);
    registerDelegate(m);
    registerTimers(m);
    registerEventListeners(m);
    registerEventManager(m);
    registerHeightmap(m);
    registerHeightmapSelector(m);
    registerUnitAssets(m);
    registerUnits(m);
    registerHeightmapCamera(m);
    registerUnitSelector(m);
    registerTexture(m);
    registerUserInterface(m);
    registerPlots(m);
    registerImGuiBindings(m);
    registerResources(m);
    registerLogging(m);
}
