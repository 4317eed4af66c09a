// The create and createAt methods of the script managers, each declared with a TypeVar bound to
// the manager's own element class.
#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "core/manager.h"
#include "script/registration.h"
#include "script/script_callable.h"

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

// A handle on the script object of an element a script created, held by the element while it is
// managed: one reference, released with the interpreter's lock held.
ScriptHandle scriptHandleOf(const py::object& instance);

// The element class of a manager: the T of the Manager<T> it derives from.
template <class T>
T* elementClassOf(Manager<T>*);
template <class ManagerClass>
using ElementOf = std::remove_pointer_t<decltype(elementClassOf(std::declval<ManagerClass*>()))>;

// What a manager class checks and prepares from the arguments before the factory is called: by
// default nothing.
struct NoPreparation {
    template <class ManagerClass>
    static void prepare(ManagerClass&, const py::args&) {}
};

// Calls kind(manager, *args) and registers the element it returns in the manager, at position
// `index` (-1: appended), holding its script object. The factory's result is refused as any
// argument of the wrong type when it is None (which would be an empty pointer) or of another
// class; one made for another manager or already registered is refused by the manager.
template <class ManagerClass, class Preparation>
py::object createElement(ManagerBase& base, const py::object& kind, int index, const py::args& args) {
    using T = ElementOf<ManagerClass>;
    auto& manager = dynamic_cast<ManagerClass&>(base);
    Preparation::prepare(manager, args);
    py::object self = py::cast(manager.shared_from_this());
    py::object instance = kind(self, *args);
    if (instance.is_none() || !py::isinstance<T>(instance)) {
        throw py::type_error("Unable to cast Python instance of type " + py::repr(py::type::of(instance)).cast<std::string>() +
                             " to C++ type '" + py::type::of<T>().attr("__name__").template cast<std::string>() + "'");
    }
    auto element = instance.cast<std::shared_ptr<T>>();
    static_cast<Manager<T>&>(manager).adopt(element, index, scriptHandleOf(instance));
    return py::cast(std::static_pointer_cast<ManagedElement>(element));
}

using ElementCreator = py::object (*)(ManagerBase&, const py::object& kind, int index, const py::args& args);
// The creation of the managers of each C++ class, for the create and createAt of the Manager base
// class, which make the element as the manager's own class does.
void registerElementCreator(const std::type_info& managerClass, ElementCreator creator);
// std::runtime_error for a manager whose class registered none.
ElementCreator elementCreatorOf(const ManagerBase& manager);

// Declares the TypeVar Kind::typeVar (bound to the module's class Kind::elementClass) and binds
// create and createAt on `manager` with it. Kind is a struct such as
//     struct UnitKind { static constexpr auto typeVar = py::detail::const_name("UnitT");
//                       static constexpr const char* elementClass = "Unit"; };
// Preparation::prepare(manager, args) runs before the factory is called.
template <class Kind, class Preparation = NoPreparation, class ManagerClass>
void defineElementCreation(py::module_& m, ManagerClass& manager) {
    using Managed = typename ManagerClass::type;
    ElementCreator creator;
    if constexpr (std::is_same_v<Managed, ManagerBase>) {
        creator = [](ManagerBase& self, const py::object& kind, int index, const py::args& args) {
            return elementCreatorOf(self)(self, kind, index, args);
        };
    } else {
        creator = &createElement<Managed, Preparation>;
        registerElementCreator(typeid(Managed), creator);
    }
    m.attr(Kind::typeVar.text) =
        py::module_::import("typing").attr("TypeVar")(Kind::typeVar.text, py::arg("bound") = m.attr(Kind::elementClass));
    manager
        .def("create", [creator](Managed& self, ElementFactory<Kind> kind, py::args args) {
            return CreatedElement<Kind>(creator(self, kind, -1, args));
        }, py::arg("kind"), py::pos_only(),
             "Create an element: calls kind(manager, *args) and registers the result. Returns it.\n\n"
             "Raises TypeError when the result is not an element of this manager's kind, ValueError when it\n"
             "belongs to another manager or is already registered.")
        .def("createAt", [creator](Managed& self, ElementFactory<Kind> kind, int index, py::args args) {
            return CreatedElement<Kind>(creator(self, kind, index, args));
        }, py::arg("kind"), py::arg("index"), py::pos_only(),
             "Create an element as create() does and insert it at position `index` of the list (appended\n"
             "when index is negative or past the end). Returns it.\n\n"
             "Raises TypeError or ValueError as create() does.");
}
