// Script classes of the element framework: ManagedElement, Manager, Component and the test pair.
#include <optional>

#include <pybind11/functional.h>
#include <pybind11/stl.h>

#include "core/component.h"
#include "core/registration.h"
#include "core/test_manager.h"
#include "core/window.h"

namespace {

// The class (or any factory) a manager calls to make an element, and the element it returns.
// Both accept any object, as the manager always has; their names in signatures tie the two
// through the module's TypeVar ElementT, so that to a type checker window.create(UnitManager)
// is a UnitManager rather than a bare ManagedElement.
class ElementFactory : public py::object {
    PYBIND11_OBJECT_DEFAULT(ElementFactory, object, PyObject_Type)
};
class CreatedElement : public py::object {
    PYBIND11_OBJECT_DEFAULT(CreatedElement, object, PyObject_Type)
};

}  // namespace

namespace pybind11::detail {
template <>
struct handle_type_name<ElementFactory> {
    static constexpr auto name = const_name("collections.abc.Callable[..., ElementT]");
};
template <>
struct handle_type_name<CreatedElement> {
    static constexpr auto name = const_name("ElementT");
};
}  // namespace pybind11::detail

void registerManagedElements(py::module_& m) {
    py::class_<ManagedElement, std::shared_ptr<ManagedElement>>(m, "ManagedElement")
        .def("delete", &ManagedElement::deleteElement)
        .def("isDeleted", &ManagedElement::isDeleted);
    m.attr("ElementT") = py::module_::import("typing").attr("TypeVar")("ElementT", py::arg("bound") = m.attr("ManagedElement"));

    py::class_<ManagerBase, std::shared_ptr<ManagerBase>>(m, "Manager")
        .def("create", [](ManagerBase& manager, ElementFactory type, py::args args) {
            return CreatedElement(py::cast(manager.createElement(std::move(type), std::move(args))));
        })
        .def("createAt", [](ManagerBase& manager, ElementFactory type, int index, py::args args) {
            return CreatedElement(py::cast(manager.createElementAt(std::move(type), index, std::move(args))));
        })
        .def("getElements", [](ManagerBase& manager, std::optional<ElementFilter> filter) {
            return manager.getElements(filter ? std::move(*filter) : ElementFilter());
        }, py::arg("filter") = py::none());

    py::reinterpret_borrow<py::class_<ManagedElement, std::shared_ptr<ManagedElement>>>(m.attr("ManagedElement"))
        .def_property_readonly("manager", &ManagedElement::getManager);
}

// Defined once the window class is, so that the property's signature names it.
void registerManagedElementWindow(py::module_& m) {
    py::reinterpret_borrow<py::class_<ManagedElement, std::shared_ptr<ManagedElement>>>(m.attr("ManagedElement"))
        .def_property_readonly("window", &ManagedElement::getWindow);
}

void registerTestManagers(py::module_& m) {
    py::class_<TestManagedElement, ManagedElement, std::shared_ptr<TestManagedElement>>(m, "TestManagedElement")
        .def(py::init<std::shared_ptr<TestManager>>());
    py::class_<TestManager, ManagerBase, std::shared_ptr<TestManager>>(m, "TestManager").def(py::init<>());
}

void registerComponent(py::module_& m) {
    py::class_<Component, ManagedElement, std::shared_ptr<Component>>(m, "Component");
}
