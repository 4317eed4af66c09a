// The calls from engine elements into their script subclasses' overrides.
#include "script/trampolines.h"

#include <string>
#include <utility>

#include "core/window.h"

namespace {

// Raised for a handleEvent_ result that is no truth value. It is a TypeError, as Python raises for
// a value of the wrong type, and a RuntimeError too, the class the binding layer's cast error
// gave before: scripts that caught that go on catching it.
py::handle listenerResultError() {
    PYBIND11_CONSTINIT static py::gil_safe_call_once_and_store<py::object> storage;
    return storage
        .call_once_and_store_result([] {
            py::tuple bases = py::make_tuple(py::handle(PyExc_TypeError), py::handle(PyExc_RuntimeError));
            PyObject* type = PyErr_NewExceptionWithDoc(
                "omraengine.ListenerResultError",
                "A listener's handleEvent_ returned a value with no truth value: a TypeError and a RuntimeError.",
                bases.ptr(), nullptr);
            if (!type) throw py::error_already_set();
            return py::reinterpret_steal<py::object>(type);
        })
        .get_stored();
}

// The same conversion as the binding layer's (True, False, None and objects with a numeric truth
// value), with an error that names the method and what it returned. The binding layer's own text
// ends the message, which scripts may already match.
bool listenerResult(const py::object& result) {
    py::detail::make_caster<bool> caster;
    if (caster.load(result, true)) return py::detail::cast_op<bool>(caster);
    const std::string typeName = py::str(py::type::handle_of(result).attr("__qualname__"));
    const std::string message = "handleEvent_ must return True, False, None or a number, not " + typeName +
                                ". Unable to cast Python instance of type " + std::string(py::str(py::type::handle_of(result))) +
                                " to C++ type 'bool'";
    PyErr_SetString(listenerResultError().ptr(), message.c_str());
    throw py::error_already_set();
}

// A script class that defines handleEvent, without the underscore, never hears of an event: it is
// told so once, when its first listener is offered an event. Classes already told are held weakly,
// so that a class defined anew (in a test, a reloaded module) is told again.
void warnOfHandleEventWithoutUnderscore(const py::function& misnamed) {
    PYBIND11_CONSTINIT static py::gil_safe_call_once_and_store<py::object> storage;
    py::object& told = storage.call_once_and_store_result([] { return py::module_::import("weakref").attr("WeakSet")(); }).get_stored();
    py::handle listenerClass = py::type::handle_of(misnamed.attr("__self__"));
    if (told.attr("__contains__")(listenerClass).cast<bool>()) return;
    told.attr("add")(listenerClass);
    const std::string name = py::str(listenerClass.attr("__qualname__"));
    const std::string message = name + " defines handleEvent, which the engine never calls: define handleEvent_(self, window, event) "
                                "to receive events";
    if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 1) != 0) throw py::error_already_set();
}

}  // namespace

bool PyEventListener::handleEvent(std::shared_ptr<Window> window, SDL_Event& event) {
    py::gil_scoped_acquire gil;
    py::function override = py::get_override(static_cast<const EventListener*>(this), "handleEvent_");
    if (!override) {
        if (py::function misnamed = py::get_override(static_cast<const EventListener*>(this), "handleEvent"))
            warnOfHandleEventWithoutUnderscore(misnamed);
        return EventListener::handleEvent(std::move(window), event);
    }
    py::object result = override(py::cast(std::move(window)), py::cast(event, py::return_value_policy::copy));
    return listenerResult(result);
}

void PyUIElement::buildFrame() {
    py::gil_scoped_acquire gil;
    py::function override = py::get_override(static_cast<const UIElement*>(this), "buildFrame");
    if (override) override();
}
