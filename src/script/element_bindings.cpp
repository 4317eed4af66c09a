// Script classes of the element framework: ManagedElement, Manager, Component and the test pair.
#include <optional>

#include <pybind11/functional.h>
#include <pybind11/stl.h>

#include "core/component.h"
#include "script/element_creation.h"
#include "script/registration.h"
#include "core/test_manager.h"
#include "core/window.h"

namespace {

// A compile-time tag for defineElementCreation. The text of typeVar serves twice, in the
// signatures of create and createAt and as the name of the module attribute holding the TypeVar,
// so each kind needs its own or the later one overwrites the earlier.
struct ElementKind {
    static constexpr auto typeVar = py::detail::const_name("ElementT");
    // Looked up by name in the module to bound the TypeVar, so that class must be registered
    // before defineElementCreation runs.
    static constexpr const char* elementClass = "ManagedElement";
};
struct TestElementKind {
    static constexpr auto typeVar = py::detail::const_name("TestElementT");
    static constexpr const char* elementClass = "TestManagedElement";
};

}  // namespace

void registerManagedElements(py::module_& m) {
    // The shared_ptr holder binds every class derived from this one: pybind11 refuses at
    // registration to mix it with the default holder.
    py::class_<ManagedElement, std::shared_ptr<ManagedElement>>(
        m, "ManagedElement",
        "The base of every object a manager owns (components, units, listeners, UI elements).\n\n"
        "A managed element keeps its script object, and so a script subclass's attributes, alive until\n"
        "delete() is called. It cannot be created directly.")
        .def("delete", &ManagedElement::deleteElement,
             "Remove the element from its manager and release its script object; calling it again does nothing.")
        .def("isDeleted", &ManagedElement::isDeleted, "Whether delete() was called.");

    py::class_<ManagerBase, std::shared_ptr<ManagerBase>> manager(
        m, "Manager",
        "An ordered list of elements. New elements join it at the next walk, so scripts may create and\n"
        "delete elements at any time, even from callbacks the manager is running.");
    // None becomes an empty ElementFilter, which selects all living elements; a given callable is
    // moved out of the optional.
    manager.def("getElements", [](ManagerBase& manager, std::optional<ElementFilter> filter) {
            return manager.getElements(filter ? std::move(*filter) : ElementFilter());
        }, py::arg("filter") = py::none(),
             "The living elements in order, as a new list; with `filter`, only those for which filter(element)\n"
             "is true.");
    // For ManagerBase this registers no creator. The bound create looks one up by the manager's
    // dynamic C++ class, so Manager.create called on a TestManager makes the element as
    // TestManager does, and a class without an entry raises RuntimeError.
    defineElementCreation<ElementKind>(m, manager);

    // Added in a second step, once Manager is registered too. The wrapper borrows the existing
    // type, so the property lands on the same ManagedElement.
    py::reinterpret_borrow<py::class_<ManagedElement, std::shared_ptr<ManagedElement>>>(m.attr("ManagedElement"))
        .def_property_readonly("manager", [](const ManagedElement& element) { return optionalObject(element.getManager()); },
                               "The manager that owns the element; None once it is gone.");
}

// Defined once the window class is, so that the property's signature names it.
void registerManagedElementWindow(py::module_& m) {
    // Subclasses registered before this call get the property as well, since Python looks
    // attributes up through the base class.
    py::reinterpret_borrow<py::class_<ManagedElement, std::shared_ptr<ManagedElement>>>(m.attr("ManagedElement"))
        .def_property_readonly("window", [](ManagedElement& element) { return optionalObject(element.getWindow()); },
                               "The Window_ the element belongs to: the one managing it for a component, its manager's\n"
                               "window otherwise; None once that window is gone.\n\n"
                               "Raises RuntimeError for an element whose manager is not a component.");
}

// Needs registerManagedElements to have run: pybind11 refuses a class whose base is not
// registered.
void registerTestManagers(py::module_& m) {
    py::class_<TestManagedElement, ManagedElement, std::shared_ptr<TestManagedElement>>(
        m, "TestManagedElement", "A plain managed element of a TestManager, to subclass in scripts and tests.")
        .def(py::init<std::shared_ptr<TestManager>>(), py::arg("manager"), py::pos_only(),
             "An element of `manager`; create it with manager.create(TestManagedElement).");
    // createElement calls shared_from_this() on the manager, which works because the holder is a
    // shared_ptr.
    py::class_<TestManager, ManagerBase, std::shared_ptr<TestManager>> manager(
        m, "TestManager", "A manager of TestManagedElement objects that needs no window.");
    manager.def(py::init<>(), "An empty manager.");
    // Stores the creator under typeid(TestManager), an exact match: a C++ class derived from it
    // would need its own entry.
    defineElementCreation<TestElementKind>(m, manager);
}

void registerComponent(py::module_& m) {
    py::class_<Component, ManagedElement, std::shared_ptr<Component>>(
        m, "Component",
        "The base of a window's parts: each simulation step, each frame and each render calls every\n"
        "component in creation order. It cannot be created directly; create its subclasses with\n"
        "window.create(Class, ...).\n\n"
        "Creating one raises RuntimeError once the window's main loop has ended.");
}
