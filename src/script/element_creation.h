// The create and createAt methods of the script managers, each declared with a TypeVar bound to
// the manager's own element class.
#pragma once

#include "core/managed_element.h"
#include "script/registration.h"

// The class (or any factory) a manager calls to make an element, and the element it returns.
// Both accept any object, as the manager always has; their names in signatures tie the two
// through the TypeVar Kind::typeVar, bound to the manager's element class, so that to a type
// checker units.create(Soldier, ...) is a Soldier and window.create(Unit, ...) an error, as it
// is at run time.
template <class Kind>
class ElementFactory : public py::object {
    PYBIND11_OBJECT_DEFAULT(ElementFactory, object, PyObject_Type)
};
template <class Kind>
class CreatedElement : public py::object {
    PYBIND11_OBJECT_DEFAULT(CreatedElement, object, PyObject_Type)
};

namespace pybind11::detail {
template <class Kind>
struct handle_type_name<ElementFactory<Kind>> {
    static constexpr auto name = const_name("collections.abc.Callable[..., ") + Kind::typeVar + const_name("]");
};
template <class Kind>
struct handle_type_name<CreatedElement<Kind>> {
    static constexpr auto name = Kind::typeVar;
};
}  // namespace pybind11::detail

// Declares the TypeVar Kind::typeVar (bound to the module's class Kind::elementClass) and binds
// create and createAt on `manager` with it. Kind is a struct such as
//     struct UnitKind { static constexpr auto typeVar = py::detail::const_name("UnitT");
//                       static constexpr const char* elementClass = "Unit"; };
template <class Kind, class ManagerClass>
void defineElementCreation(py::module_& m, ManagerClass& manager) {
    m.attr(Kind::typeVar.text) =
        py::module_::import("typing").attr("TypeVar")(Kind::typeVar.text, py::arg("bound") = m.attr(Kind::elementClass));
    manager
        .def("create", [](typename ManagerClass::type& self, ElementFactory<Kind> kind, py::args args) {
            return CreatedElement<Kind>(py::cast(self.createElement(std::move(kind), std::move(args))));
        }, py::arg("kind"), py::pos_only(),
             "Create an element: calls kind(manager, *args) and registers the result. Returns it.\n\n"
             "Raises TypeError when the result is not an element of this manager's kind, ValueError when it\n"
             "belongs to another manager or is already registered.")
        .def("createAt", [](typename ManagerClass::type& self, ElementFactory<Kind> kind, int index, py::args args) {
            return CreatedElement<Kind>(py::cast(self.createElementAt(std::move(kind), index, std::move(args))));
        }, py::arg("kind"), py::arg("index"), py::pos_only(),
             "Create an element as create() does and insert it at position `index` of the list (appended\n"
             "when index is negative or past the end). Returns it.\n\n"
             "Raises TypeError or ValueError as create() does.");
}
