// Script classes of the element framework: ManagedElement, Manager, Component and the test pair.
#include <pybind11/functional.h>
#include <pybind11/stl.h>

#include "core/component.h"
#include "core/registration.h"
#include "core/test_manager.h"
#include "core/window.h"

void registerManagedElements(py::module_& m) {
    py::class_<ManagedElement, std::shared_ptr<ManagedElement>>(m, "ManagedElement")
        .def("delete", &ManagedElement::deleteElement)
        .def("isDeleted", &ManagedElement::isDeleted)
        .def_property_readonly("window", &ManagedElement::getWindow)
        .def_property_readonly("manager", &ManagedElement::getManager);

    py::class_<ManagerBase, std::shared_ptr<ManagerBase>>(m, "Manager")
        .def("create", &ManagerBase::createElement)
        .def("createAt", &ManagerBase::createElementAt)
        .def("getElements", &ManagerBase::getElements, py::arg("filter") = py::none());
}

void registerTestManagers(py::module_& m) {
    py::class_<TestManagedElement, ManagedElement, std::shared_ptr<TestManagedElement>>(m, "TestManagedElement")
        .def(py::init<std::shared_ptr<TestManager>>());
    py::class_<TestManager, ManagerBase, std::shared_ptr<TestManager>>(m, "TestManager").def(py::init<>());
}

void registerComponent(py::module_& m) {
    py::class_<Component, ManagedElement, std::shared_ptr<Component>>(m, "Component");
}
