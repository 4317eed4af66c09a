// The creation functions of the manager classes, by C++ class, and the handles elements keep on
// their script objects.
#include "script/element_creation.h"

#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace {

std::unordered_map<std::type_index, ElementCreator>& creators() {
    static std::unordered_map<std::type_index, ElementCreator> byClass;
    return byClass;
}

void releaseScriptObject(void* object) {
    py::object released = py::reinterpret_steal<py::object>(static_cast<PyObject*>(object));
    releaseWithGil(released);
}

void retainScriptObject(void* object) {
    py::gil_scoped_acquire gil;
    Py_INCREF(static_cast<PyObject*>(object));
}

}  // namespace

ScriptHandle scriptHandleOf(const py::object& instance) {
    // Installed with each handle rather than at module load, so that every way of loading the
    // script layer (the module, an embedding program, its tests) releases what it holds.
    ScriptHandle::setRelease(releaseScriptObject);
    ScriptHandle::setRetain(retainScriptObject);
    return ScriptHandle(py::object(instance).release().ptr());
}

void registerElementCreator(const std::type_info& managerClass, ElementCreator creator) { creators()[managerClass] = creator; }

ElementCreator elementCreatorOf(const ManagerBase& manager) {
    auto found = creators().find(typeid(manager));
    if (found == creators().end()) throw std::runtime_error("This manager creates no elements from scripts");
    return found->second;
}
