// The module entry: pybind11's standard entry checks the interpreter version, then every
// subsystem registers its script classes in an order where bases come before derived classes
// and vector types before any default argument that is a vector.
#include "core/registration.h"

PYBIND11_MODULE(omraengine, m) {
    registerVectorFunctions(m);
    registerVectorTypes(m);
    registerManagedElements(m);
    registerTestManagers(m);
    registerCamera(m);
    registerComponent(m);
    registerContext(m);
    registerWindow(m);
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
}
