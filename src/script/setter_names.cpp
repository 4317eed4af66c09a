// Names every property setter of the module after its property, so that a value of the wrong
// type is refused as "r(): incompatible function arguments" instead of "(): ...".
//
// pybind11 builds each setter as an unnamed function and uses the function's name in that
// message. One pass over the finished module names them all, whichever binding file made the
// property and however (def_readwrite, def_property, static or not).
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "script/registration.h"

namespace {

// The first of the pybind11 records behind a function bound from C++, or null for any other callable.
py::detail::function_record* functionRecord(py::handle function) {
    const py::handle cfunction = py::detail::get_function(function);
    if (!cfunction || !PyCFunction_Check(cfunction.ptr())) return nullptr;
    PyObject* self = PyCFunction_GET_SELF(cfunction.ptr());
    return self ? py::detail::function_record_ptr_from_PyObject(self) : nullptr;
}

// The records own their names (pybind11 copies them with strdup and frees them with free), and
// the function object reads its __name__ through the first record's method definition.
void nameSetter(py::handle setter, const std::string& name) {
    py::detail::function_record* first = functionRecord(setter);
    if (!first || first->name[0] != '\0') return;
    for (py::detail::function_record* record = first; record != nullptr; record = record->next) {
        char* copy = strdup(name.c_str());
        if (!copy) throw std::bad_alloc();
        std::free(record->name);
        record->name = copy;
    }
    if (first->def) first->def->ml_name = first->name;
}

// A class's __dict__ is a read-only mapping proxy, not a dict: it is walked through its items().
void nameSettersOfClass(py::handle cls) {
    for (const py::handle item : cls.attr("__dict__").attr("items")()) {
        const py::tuple entry = py::reinterpret_borrow<py::tuple>(item);
        if (PyObject_TypeCheck(entry[1].ptr(), &PyProperty_Type)) {
            const py::object setter = entry[1].attr("fset");
            if (!setter.is_none()) nameSetter(setter, entry[0].cast<std::string>());
        }
    }
}

// The classes the module defines, not ones it imported, and its submodules (omraengine.imgui);
// a module is visited once.
void nameSettersOfModule(py::handle module, std::unordered_set<PyObject*>& visited) {
    if (!visited.insert(module.ptr()).second) return;
    const std::string moduleName = module.attr("__name__").cast<std::string>();
    for (const auto& [name, value] : py::reinterpret_borrow<py::dict>(module.attr("__dict__"))) {
        if (PyType_Check(value.ptr())) {
            if (py::getattr(value, "__module__", py::none()).equal(py::str(moduleName))) nameSettersOfClass(value);
        } else if (PyModule_Check(value.ptr()) && value.attr("__name__").cast<std::string>().rfind(moduleName + ".", 0) == 0) {
            nameSettersOfModule(value, visited);
        }
    }
}

}  // namespace

void nameSetters(py::module_& m) {
    std::unordered_set<PyObject*> visited;
    nameSettersOfModule(m, visited);
}
