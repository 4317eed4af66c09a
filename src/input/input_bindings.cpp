// Script classes of input: SDL_Event, EventListener_, EventManager and the engine event numbers.
#include "core/registration.h"
#include "core/window.h"
#include "input/engine_events.h"
#include "input/event_listener.h"
#include "input/event_manager.h"

// Scripts read events by offset in SDL's own layout, so the size is part of the interface.
static_assert(sizeof(SDL_Event) == 56, "SDL_Event is expected to be 56 bytes");

// Exposes SDL events, listeners and the event manager to Python through pybind11. Scripts see an
// event as a byte buffer, derive their listeners from EventListener_, and control recording
// through the manager. The bindings name ManagedElement, Component and ManagerBase as bases, and
// pybind11 needs those registered before these functions run.
void registerEventListeners(py::module_& m) {
    py::class_<SDL_Event>(m, "SDL_Event", py::buffer_protocol()).def_buffer([](SDL_Event& event) {
        // A one-dimensional view of 56 unsigned bytes, one byte apart, laid directly over the C++
        // event: nothing is copied, so a script that writes to the buffer changes the event
        // itself.
        return py::buffer_info(&event, 1, py::format_descriptor<unsigned char>::format(), 1,
                               {static_cast<py::ssize_t>(sizeof(SDL_Event))}, {static_cast<py::ssize_t>(1)});
    });

    // PyEventListener is the alias class that pybind11 builds for Python subclasses; init_alias
    // builds it even for a plain EventListener_.
    py::class_<EventListener, ManagedElement, PyEventListener, std::shared_ptr<EventListener>>(m, "EventListener_")
        .def(py::init_alias<std::shared_ptr<EventManager>>())
        .def_property("active", &EventListener::isActive, &EventListener::setActive)
        .def_property_readonly(
            "onSetActive", [](EventListener& listener) -> Delegate& { return listener.onSetActive; },
            py::return_value_policy::reference_internal);
}

void registerEventManager(py::module_& m) {
    py::class_<EventManager, Component, ManagerBase, std::shared_ptr<EventManager>>(m, "EventManager")
        .def(py::init<std::shared_ptr<Window>>())
        .def_readwrite("maxDistanceForClick", &EventManager::maxDistanceForClick)
        .def_readwrite("longClickTimeout", &EventManager::longClickTimeout)
        .def_readwrite("lastMotionWasTouch", &EventManager::lastMotionWasTouch)
        .def_readwrite("lastTouchID", &EventManager::lastTouchID)
        .def("startRecording", &EventManager::startRecording)
        .def("stopRecording", &EventManager::stopRecording)
        .def_property_readonly("recording", &EventManager::isRecording)
        .def("saveRecording", &EventManager::saveRecording, py::arg("path"))
        .def("startReplay", &EventManager::startReplay, py::arg("path"))
        .def_property_readonly("replaying", &EventManager::isReplaying);

    // These are plain values copied into the module when this runs, for scripts to compare with an
    // event's type.
    m.attr("EVENT_CLICK") = EVENT_CLICK;
    m.attr("EVENT_LONG_CLICK_BEGIN") = EVENT_LONG_CLICK_BEGIN;
    m.attr("EVENT_LONG_CLICK_MOTION") = EVENT_LONG_CLICK_MOTION;
    m.attr("EVENT_LONG_CLICK_END") = EVENT_LONG_CLICK_END;
    m.attr("EVENT_DRAG_BEGIN") = EVENT_DRAG_BEGIN;
    m.attr("EVENT_DRAG_MOTION") = EVENT_DRAG_MOTION;
    m.attr("EVENT_DRAG_END") = EVENT_DRAG_END;
}
