// Script classes of input: SDL_Event, EventListener_, EventManager and the engine event numbers.
#include "script/element_creation.h"
#include "script/registration.h"
#include "script/trampolines.h"
#include "core/window.h"
#include "script/file_path.h"
#include "input/engine_events.h"
#include "input/event_listener.h"
#include "input/event_manager.h"
#include "input/input_state.h"
#include "script/event_properties.h"

#include <pybind11/stl.h>

namespace {

struct ListenerKind {
    static constexpr auto typeVar = py::detail::const_name("ListenerT");
    static constexpr const char* elementClass = "EventListener_";
};

}  // namespace

// Scripts read events by offset in SDL's own layout, so the size is part of the interface.
static_assert(sizeof(SDL_Event) == 56, "SDL_Event is expected to be 56 bytes");

void registerEventListeners(py::module_& m) {
    auto event = py::class_<SDL_Event>(
        m, "SDL_Event", py::buffer_protocol(),
        "An SDL event as handed to handleEvent_. Read it by name: `type` for every event, then the\n"
        "fields of its type (key, scancode, mod and repeat for keys; pos, rel, button and clicks for\n"
        "the mouse and the engine's gestures; wheel; text), each raising AttributeError on an event\n"
        "type that does not carry it. Its 56 raw bytes in SDL's own layout stay readable through the\n"
        "buffer protocol (memoryview(event)); the type is the first 4 bytes.");
    event.def_buffer([](SDL_Event& event) {
        return py::buffer_info(&event, 1, py::format_descriptor<unsigned char>::format(), 1,
                               {static_cast<py::ssize_t>(sizeof(SDL_Event))}, {static_cast<py::ssize_t>(1)});
    });
    defineEventFields(event);

    py::class_<EventListener, ManagedElement, PyEventListener, std::shared_ptr<EventListener>>(
        m, "EventListener_",
        "The script's way to receive input: subclass it, define handleEvent_(self, window, event)\n"
        "returning True when the event is handled, and create it with eventManager.create(Class).\n"
        "Active listeners are offered each event newest first; a handled event reaches no older\n"
        "listener nor the engine's own Escape and gesture handling.")
        .def(py::init_alias<std::shared_ptr<EventManager>>(), py::arg("eventManager"), py::pos_only(),
             "A listener of `eventManager`; create it with eventManager.create(Class).")
        .def_property("active", &EventListener::isActive, &EventListener::setActive,
                      "Whether the listener is offered events. Every assignment broadcasts onSetActive.")
        .def_property_readonly(
            "onSetActive", [](EventListener& listener) -> Delegate& { return listener.onSetActive; },
            py::return_value_policy::reference_internal, "Delegate broadcast with no arguments on every assignment of `active`.");
}

void registerEventManager(py::module_& m) {
    auto eventManager = py::class_<EventManager, Component, ManagerBase, std::shared_ptr<EventManager>>(
        m, "EventManager",
        "The window component that reads input once per frame: every SDL event goes to the user\n"
        "interface, then to its listeners, then to its own handling (closing on quit and Escape,\n"
        "resizing, and gestures published as EVENT_CLICK, EVENT_LONG_CLICK_* and EVENT_DRAG_* events).")
        .def(py::init<std::shared_ptr<Window>>(), py::arg("window"), py::pos_only(),
             "The event manager of `window`; create it with window.create(EventManager).")
        .def_readwrite("maxDistanceForClick", &EventManager::maxDistanceForClick,
                       "Distance in pixels from the press under which a release is a click (default 20); moving\n"
                       "that far with the left button held starts a drag.")
        .def_readwrite("longClickTimeout", &EventManager::longClickTimeout,
                       "Milliseconds the left button is held in place before a long click begins (default 500).")
        .def_readwrite("lastMotionWasTouch", &EventManager::lastMotionWasTouch, "Whether the last pointer motion came from a touch device.")
        .def_readwrite("lastTouchID", &EventManager::lastTouchID, "SDL's id of the touch device of the last touch motion.")
        .def("startRecording", &EventManager::startRecording,
             "Record, from now on and afresh, every event offered to the listeners with the simulation step it came after.")
        .def("stopRecording", &EventManager::stopRecording, "Stop recording and drop what was recorded.")
        .def_property_readonly("recording", &EventManager::isRecording, "Whether input is being recorded.")
        .def("saveRecording", [](const EventManager& e, const FilePath& path) { e.saveRecording(path.bytes); }, py::arg("path"),
             "Save what was recorded so far to the file `path` (str, bytes or os.PathLike).\n\n"
             "Raises RuntimeError when nothing is being recorded, the file cannot be written or the path\n"
             "names something other than a regular file; ValueError for a path holding a NUL byte.")
        .def("startReplay", [](EventManager& e, const FilePath& path) { e.startReplay(path.bytes); }, py::arg("path"),
             "Replay a saved recording from `path` (str, bytes or os.PathLike) from the coming step on: each\n"
             "event reaches the listeners after the same step as when recorded; live input is set aside\n"
             "meanwhile (a quit still closes).\n\n"
             "Raises RuntimeError, changing nothing, for a file that is not a whole recording, was recorded\n"
             "with another seed than the Context's, is not a regular file, is larger than 1 GiB or resizes\n"
             "the window to a side outside 1 to 8192 pixels (the replay makes the window and its scene that\n"
             "size; 8192 is the same on every machine and wider than an 8K display); ValueError for a path\n"
             "holding a NUL byte.")
        .def_property_readonly("replaying", &EventManager::isReplaying, "Whether a recording is being replayed.")
        // The state queries read SDL's live devices, which every EventManager shares; they are
        // methods of the event manager because that is what keeps SDL's state up to date.
        .def("isKeyPressed", [](const EventManager&, long long key) { return input_state::isKeyPressed(key); }, py::arg("key"),
             py::pos_only(),
             "Whether the key with SDL keycode `key` (K_a, K_ESCAPE...) is held now, as of this frame's\n"
             "poll of SDL's events; False for a keycode this keyboard has no key for. Reads the live\n"
             "keyboard, also while a recording is replayed. Events a script pushes change nothing here.\n\n"
             "Raises ValueError for an int that is no SDL keycode (not a character code from 0 to\n"
             "0x10FFFF nor a scancode with bit 30 set), TypeError for a value that is not an int.")
        .def_property_readonly("modifiers", [](const EventManager&) { return input_state::modifiers(); },
                               "The modifier keys held now, a mask to test with KMOD_SHIFT, KMOD_CTRL, KMOD_ALT...\n"
                               "(SDL's modifier state as of this frame's poll; the live keyboard, also during a replay).")
        .def_property_readonly("mousePosition", [](const EventManager&) { return input_state::mousePosition(); },
                               "The pointer now, in pixels of the window that has the mouse focus (iVec2; SDL's mouse\n"
                               "state as of this frame's poll; the live mouse, also during a replay).")
        .def_property_readonly("mouseButtons", [](const EventManager&) { return input_state::mouseButtons(); },
                               "The mouse buttons held now, as a list of button numbers in ascending order (test with\n"
                               "`BUTTON_LEFT in manager.mouseButtons`; the live mouse, also during a replay).");
    defineElementCreation<ListenerKind>(m, eventManager);

    m.attr("EVENT_CLICK") = EVENT_CLICK;
    m.attr("EVENT_LONG_CLICK_BEGIN") = EVENT_LONG_CLICK_BEGIN;
    m.attr("EVENT_LONG_CLICK_MOTION") = EVENT_LONG_CLICK_MOTION;
    m.attr("EVENT_LONG_CLICK_END") = EVENT_LONG_CLICK_END;
    m.attr("EVENT_DRAG_BEGIN") = EVENT_DRAG_BEGIN;
    m.attr("EVENT_DRAG_MOTION") = EVENT_DRAG_MOTION;
    m.attr("EVENT_DRAG_END") = EVENT_DRAG_END;
    registerInputConstants(m);
}
