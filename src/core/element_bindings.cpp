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
// A separate type although its body matches ElementFactory: the signature text is chosen per C++
// type, so the argument and the result need one each to print differently.
class CreatedElement : public py::object {
    PYBIND11_OBJECT_DEFAULT(CreatedElement, object, PyObject_Type)
};

}  // namespace

namespace pybind11::detail {
// pybind11 takes the text for a Python object type from this template when a function is bound.
// The specialisations must therefore stand before the first binding that uses the two types;
// without them the signatures would show the C++ class names.
template <>
struct handle_type_name<ElementFactory> {
    static constexpr auto name = const_name("collections.abc.Callable[..., ElementT]");
};
template <>
struct handle_type_name<CreatedElement> {
    static constexpr auto name = const_name("ElementT");
};
}  // namespace pybind11::detail

// Must run before the other registrations here: pybind11 refuses a class whose base is not
// registered yet, and the later functions look ManagedElement up in the module.
void registerManagedElements(py::module_& m) {
    // The shared_ptr holder must be repeated by each derived binding, since pybind11 rejects a
    // class whose holder kind differs from its base's.
    py::class_<ManagedElement, std::shared_ptr<ManagedElement>>(
        m, "ManagedElement",
        "The base of every object a manager owns (components, units, listeners, UI elements).\n\n"
        "A managed element keeps its script object, and so a script subclass's attributes, alive until\n"
        "delete() is called. It cannot be created directly.")
        .def("delete", &ManagedElement::deleteElement,
             "Remove the element from its manager and release its script object; calling it again does nothing.")
        .def("isDeleted", &ManagedElement::isDeleted, "Whether delete() was called.");
    // Made only now because its bound is the ManagedElement class just added to the module. The
    // name must stay the one the signature texts above spell out.
    m.attr("ElementT") = py::module_::import("typing").attr("TypeVar")("ElementT", py::arg("bound") = m.attr("ManagedElement"));

    py::class_<ManagerBase, std::shared_ptr<ManagerBase>>(
        m, "Manager",
        "An ordered list of elements. New elements join it at the next walk, so scripts may create and\n"
        "delete elements at any time, even from callbacks the manager is running.")
        .def("create", [](ManagerBase& manager, ElementFactory type, py::args args) {
            // The wrapper changes only the signature, not the object returned. Extra arguments are
            // positional only: with no py::kwargs parameter, a call such as create(Unit, hp=5)
            // raises TypeError.
            return CreatedElement(py::cast(manager.createElement(std::move(type), std::move(args))));
        }, py::arg("type"), py::pos_only(),
             "Create an element: calls type(manager, *args) and registers the result. Returns it.\n\n"
             "Raises TypeError when the result is not an element of this manager's kind, ValueError when it\n"
             "belongs to another manager or is already registered.")
        .def("createAt", [](ManagerBase& manager, ElementFactory type, int index, py::args args) {
            // The index comes before the extra arguments, so createAt(Unit, 0, 5) inserts at
            // position 0 and passes 5 on to the factory.
            return CreatedElement(py::cast(manager.createElementAt(std::move(type), index, std::move(args))));
        }, py::arg("type"), py::arg("index"), py::pos_only(),
             "Create an element as create() does and insert it at position `index` of the list (appended\n"
             "when index is negative or past the end). Returns it.\n\n"
             "Raises TypeError or ValueError as create() does.")
        .def("getElements", [](ManagerBase& manager, std::optional<ElementFilter> filter) {
            // None arrives as an empty optional and is passed on as a default-constructed
            // ElementFilter, which stands for no filtering.
            return manager.getElements(filter ? std::move(*filter) : ElementFilter());
        }, py::arg("filter") = py::none(),
             "The living elements in order, as a new list; with `filter`, only those for which filter(element)\n"
             "is true.");

    // Reopens the class bound above instead of registering it again. The property waits until
    // Manager is registered because pybind11 writes the signature at binding time and would
    // otherwise show the C++ type name.
    py::reinterpret_borrow<py::class_<ManagedElement, std::shared_ptr<ManagedElement>>>(m.attr("ManagedElement"))
        .def_property_readonly("manager", &ManagedElement::getManager, "The manager that owns the element; None once it is gone.");
}

// Defined once the window class is, so that the property's signature names it.
void registerManagedElementWindow(py::module_& m) {
    // One property on the base serves components too: getWindow is virtual, so for a component the
    // call reaches Component::getWindow, and an empty pointer becomes None.
    py::reinterpret_borrow<py::class_<ManagedElement, std::shared_ptr<ManagedElement>>>(m.attr("ManagedElement"))
        .def_property_readonly("window", &ManagedElement::getWindow,
                               "The Window_ the element belongs to: the one managing it for a component, its manager's\n"
                               "window otherwise; None once that window is gone.\n\n"
                               "Raises RuntimeError for an element whose manager is not a component.");
}

void registerTestManagers(py::module_& m) {
    // The constructor takes just the manager, which matches the type(manager, *args) call that
    // create() makes when no extra arguments are given.
    py::class_<TestManagedElement, ManagedElement, std::shared_ptr<TestManagedElement>>(
        m, "TestManagedElement", "A plain managed element of a TestManager, to subclass in scripts and tests.")
        .def(py::init<std::shared_ptr<TestManager>>(), py::arg("manager"), py::pos_only(),
             "An element of `manager`; create it with manager.create(TestManagedElement).");
    // Unlike Manager, this class has a constructor, so scripts can make one directly; create,
    // createAt and getElements come from the base binding.
    py::class_<TestManager, ManagerBase, std::shared_ptr<TestManager>>(
        m, "TestManager", "A manager of TestManagedElement objects that needs no window.")
        .def(py::init<>(), "An empty manager.");
}

void registerComponent(py::module_& m) {
    // No constructor and no per-frame operation is bound here, so a script method named update on
    // a subclass does not by itself override the C++ one.
    py::class_<Component, ManagedElement, std::shared_ptr<Component>>(
        m, "Component",
        "The base of a window's parts: each simulation step, each frame and each render calls every\n"
        "component in creation order. It cannot be created directly; create its subclasses with\n"
        "window.create(Class, ...).\n\n"
        "Creating one raises RuntimeError once the window's main loop has ended.");
}
