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
#include "script/script_callable.h"
#include "script/snapshot_bytes.h"

#include <pybind11/typing.h>
#include <pybind11/stl.h>

namespace {

// The keyframes of an event manager made by a script: snapshots as bytes, with the game's own
// state from keyframeState, given back to keyframeRestored after a seek.
using KeyframeState = py::typing::Callable<py::object()>;
using KeyframeRestored = py::typing::Callable<void(py::object)>;

// Bridges the replay code's C++ interface to two optional Python callables. take() turns the
// window into bytes and restore() puts such bytes back; `state` supplies the extra object that
// goes in and `restored` receives the one that comes out. Both methods acquire the GIL themselves,
// so a caller need not hold it. Both also turn a ValueError met while saving or restoring into
// std::invalid_argument, so that C++ callers can handle it without knowing about Python
// exceptions. Other Python errors pass through unchanged.
class ScriptKeyframes : public ReplayKeyframes {
public:
    // Dropping a Python reference needs the GIL, and the last shared_ptr to this object may go
    // away in C++ code that does not hold it. Both callables are therefore handed to
    // releaseWithGil here, before the implicit member destructors run. A new py::object member
    // needs the same treatment.
    ~ScriptKeyframes() override {
        releaseWithGil(state);
        releaseWithGil(restored);
    }

    // None when not given.
    py::object state = py::none();
    // The property setters in registerEventManager store py::none() and not an empty handle when a
    // script assigns None, so is_none() is the test for both fields.
    py::object restored = py::none();

    // Asks the script for its state first, then takes the snapshot with that state inside and
    // serializes it. Without a `state` callable the snapshot carries None.
    std::string take(const Window& window) override {
        // Declared before scriptState because locals are destroyed in reverse order: the Python
        // reference must be dropped while the GIL is still held. Acquiring is also fine when this
        // thread already holds the GIL.
        py::gil_scoped_acquire gil;
        // The callable runs outside the try, so whatever it raises, even a ValueError, leaves as
        // py::error_already_set and is not turned into std::invalid_argument like a failure to
        // save.
        py::object scriptState = state.is_none() ? py::none() : state();
        try {
            // The result of takeSnapshot lives until the end of this full expression, so
            // snapshotBytes can read through it without a named variable.
            return snapshotBytes(*takeSnapshot(window, std::move(scriptState)));
        } catch (const py::value_error& error) {
            // py::value_error is thrown by C++ code, while a ValueError raised inside Python
            // arrives as py::error_already_set. Neither type derives from the other, so each needs
            // its own handler.
            throw std::invalid_argument(error.what());
        } catch (py::error_already_set& error) {
            // matches() also accepts subclasses of ValueError, such as UnicodeEncodeError. For
            // anything else, a TypeError for instance, the bare throw passes on the same exception
            // with its Python type and traceback.
            if (!error.matches(PyExc_ValueError)) throw;
            // Takes the text of the exception value and not error.what(), which would add the type
            // name and the traceback to the message.
            throw std::invalid_argument(py::str(error.value()).cast<std::string>());
        }
    }

    // Reverses take(): parses the bytes, restores the window from them and then hands the script
    // state to `restored`. The steps must stay in this order, because the callback is meant to see
    // the window already restored. Failures in the first two steps become std::invalid_argument,
    // and the callback's own do not.
    void restore(Window& window, const std::string& bytes, const std::string& errorPrefix) override {
        py::gil_scoped_acquire gil;
        py::object scriptState;
        try {
            // The result goes into a variable declared outside the try, since the callback after
            // the handlers still needs it. snapshotFromBytes receives errorPrefix too, so it can
            // use it in its own messages.
            scriptState = restoreSnapshot(window, *snapshotFromBytes(bytes, errorPrefix));
        } catch (const py::value_error& error) {
            // The text is passed on as it stands, without adding the prefix here. The new
            // std::invalid_argument is not caught by the next handler either, because handlers of
            // the same try do not catch what a sibling throws.
            throw std::invalid_argument(error.what());
        } catch (const std::invalid_argument& error) {
            // Here the prefix is added: with the prefix "Cannot replay: " and the reason "window
            // is paused", the caller gets "Cannot replay: window is paused". The Python handler
            // below builds its message the same way.
            throw std::invalid_argument(errorPrefix + error.what());
        } catch (py::error_already_set& error) {
            // The same filter as in take(): only a ValueError and its subclasses are converted,
            // and the rest keep their Python type.
            if (!error.matches(PyExc_ValueError)) throw;
            throw std::invalid_argument(errorPrefix + py::str(error.value()).cast<std::string>());
        }
        // Outside the try on purpose of error reporting: an exception from the script's callback
        // keeps its own type and gets no prefix. By this point the window has been restored, and
        // nothing here undoes that.
        if (!restored.is_none()) restored(scriptState);
    }
};

// The script keyframes of `manager`, installed if it has none (one made by C++ code).
ScriptKeyframes& scriptKeyframes(EventManager& manager) {
    // dynamic_cast of a null pointer gives null, so a manager with no keyframes and one with
    // keyframes of another class both go on to the installation below, which replaces what was
    // there. The property getters come through here as well, so merely reading keyframeState can
    // install an object.
    if (auto* installed = dynamic_cast<ScriptKeyframes*>(manager.getKeyframes().get())) return *installed;
    auto made = std::make_shared<ScriptKeyframes>();
    manager.setKeyframes(made);
    // `made` ends with this function, so the reference relies on the manager keeping its
    // shared_ptr. Use it at once and do not hold it across a later setKeyframes().
    return *made;
}

// Compile-time settings for defineElementCreation. typeVar is a pybind11 const_name because type
// signatures are assembled at compile time. elementClass repeats the Python name given to
// EventListener in registerEventListeners, so the two strings have to be renamed together.
struct ListenerKind {
    static constexpr auto typeVar = py::detail::const_name("ListenerT");
    static constexpr const char* elementClass = "EventListener_";
};

}  // namespace

// Scripts read events by offset in SDL's own layout, so the size is part of the interface.
static_assert(sizeof(SDL_Event) == 56, "SDL_Event is expected to be 56 bytes");

// Registers the event type before the listener class whose handleEvent_ receives it.
// ManagedElement must already be registered, since pybind11 raises at import for a class with an
// unknown base; the module entry takes care of that order.
void registerEventListeners(py::module_& m) {
    auto event = py::class_<SDL_Event>(
        m, "SDL_Event", py::buffer_protocol(),
        "An SDL event as handed to handleEvent_. Read it by name: `type` for every event, then the\n"
        "fields of its type (key, scancode, mod and repeat for keys; pos, rel, button and clicks for\n"
        "the mouse and the engine's gestures; wheel; text), each raising AttributeError on an event\n"
        "type that does not carry it. Its 56 raw bytes in SDL's own layout stay readable through the\n"
        "buffer protocol (memoryview(event)); the type is the first 4 bytes.");
    // Exposes the event's own memory without copying it. buffer_info is writable unless told
    // otherwise, so a write through a memoryview changes the event itself, and the view has
    // meaning only while that SDL_Event exists.
    event.def_buffer([](SDL_Event& event) {
        // The arguments are the pointer, an item size of 1, the format for unsigned bytes, one
        // dimension, the shape and the stride. With the size asserted above, that gives 56 items
        // one byte apart, at indices 0 to 55.
        return py::buffer_info(&event, 1, py::format_descriptor<unsigned char>::format(), 1,
                               {static_cast<py::ssize_t>(sizeof(SDL_Event))}, {static_cast<py::ssize_t>(1)});
    });
    defineEventFields(event);

    // PyEventListener is the trampoline through which C++ virtual calls reach a Python override.
    // init_alias constructs it in every case, whereas plain init would build a bare EventListener
    // when the Python class is not a subclass. onSetActive is returned as a reference into the
    // listener, and reference_internal keeps the listener alive as long as the script holds that
    // delegate.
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
        .def(py::init([](std::shared_ptr<Window> window) {
                 // Installs the script keyframes before the script sees the manager, so they are
                 // there even if neither keyframeState nor keyframeRestored is ever touched. For
                 // such a manager scriptKeyframes() finds this object and creates nothing.
                 auto manager = std::make_shared<EventManager>(std::move(window));
                 manager->setKeyframes(std::make_shared<ScriptKeyframes>());
                 return manager;
             }),
             py::arg("window"), py::pos_only(), "The event manager of `window`; create it with window.create(EventManager).")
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
        .def("saveRecording", [](EventManager& e, const FilePath& path) { e.saveRecording(path.bytes); }, py::arg("path"),
             "Save what was recorded so far to the file `path` (str, bytes or os.PathLike).\n\n"
             "Raises RuntimeError when nothing is being recorded, the file cannot be written or the path\n"
             "names something other than a regular file; ValueError for a path holding a NUL byte.")
        .def("startReplay", [](EventManager& e, const FilePath& path, std::int64_t fromStep) { return e.startReplay(path.bytes, fromStep); },
             py::arg("path"), py::arg("fromStep") = 0,
             "Replay a saved recording from `path` (str, bytes or os.PathLike) from the coming step on: each\n"
             "event reaches the listeners after the same step as when recorded; live input is set aside\n"
             "meanwhile (a quit still closes).\n\n"
             "With `fromStep` above 0 the replay is sought to the recording's step `fromStep`: the last\n"
             "keyframe at or before it is restored (as restore() does a snapshot from bytes: the units are\n"
             "made anew), keyframeRestored is called with the keyframe's scriptState, the replay goes on with\n"
             "the events recorded after the keyframe, and the window fast-forwards to `fromStep` (as\n"
             "advance(fromStep - keyframe's step, renderEvery=0) does). Returns the steps simulated: at most\n"
             "one keyframe interval (fewer than needed only when a close request ended them); 0 for a\n"
             "replay from now.\n\n"
             "Raises RuntimeError, changing nothing, for a file that is not a whole recording, was recorded\n"
             "with another seed than the Context's, is not a regular file, is larger than 1 GiB, resizes\n"
             "the window to a side outside 1 to 8192 pixels (the replay makes the window and its scene that\n"
             "size; 8192 is the same on every machine and wider than an 8K display) or holds keyframes out of\n"
             "order or that are not whole snapshots; ValueError for a path holding a NUL byte. Seeking also\n"
             "raises, changing nothing, ValueError \"Cannot replay 'PATH' from step N: reason\" for a negative\n"
             "fromStep, one past the recording's last step, a recording with no keyframe at or before it, a\n"
             "paused window or a keyframe that cannot be restored here (restore()'s reasons); RuntimeError\n"
             "while the window's loop runs: seek between advance() calls.")
        .def_property("keyframeInterval", &EventManager::getKeyframeInterval, &EventManager::setKeyframeInterval,
                      "Steps of a recording between two of its keyframes, snapshots of the window (as\n"
                      "Snapshot.toBytes()) saved in the recording file so that startReplay(path, fromStep) can seek:\n"
                      "one is kept at the recording's step 0 and every keyframeInterval steps after, before the\n"
                      "step's simulation. Default 600; 0 keeps none. A keyframe whose state cannot be saved (a\n"
                      "lambda among the timers, a scriptState pickle refuses) is left out and keyframeError says\n"
                      "why; the recording goes on.\n\n"
                      "Raises ValueError for a negative number, and then nothing changed.")
        .def_property(
            "keyframeState", [](EventManager& e) { return py::typing::Optional<KeyframeState>(scriptKeyframes(e).state); },
            [](EventManager& e, std::optional<KeyframeState> state) { scriptKeyframes(e).state = state ? py::object(*state) : py::none(); },
            "A callable with no arguments, or None (the default): what it returns is saved as the\n"
            "scriptState of each keyframe of a recording (the game's own state that lives in Python;\n"
            "engine objects in it are saved as references, as toBytes() does). Called at the step\n"
            "boundaries where a keyframe is taken.")
        .def_property(
            "keyframeRestored", [](EventManager& e) { return py::typing::Optional<KeyframeRestored>(scriptKeyframes(e).restored); },
            [](EventManager& e, std::optional<KeyframeRestored> restored) {
                // pybind11 turns None into an empty optional and rejects a value that is not
                // callable with TypeError before this lambda runs. Only this field changes, so the
                // keyframeState callable on the same object stays as it was.
                scriptKeyframes(e).restored = restored ? py::object(*restored) : py::none();
            },
            "A callable taking one argument, or None (the default): called by startReplay(path, fromStep)\n"
            "once it restored a keyframe, before the fast-forward, with the scriptState that keyframeState\n"
            "gave when the keyframe was taken (made anew, its engine objects those of the restored state),\n"
            "so that the game can put its own state back. An exception it raises leaves the keyframe\n"
            "restored and no replay started.")
        .def_property_readonly(
            "keyframeError",
            [](const EventManager& e) -> std::optional<std::string> {
                // The manager reports the absence of a failure as an empty string, which scripts
                // see as None; a non-empty message reaches them unchanged as a str.
                if (e.getKeyframeFailure().empty()) return std::nullopt;
                return e.getKeyframeFailure();
            },
            "Why a keyframe of the current recording could not be taken (the latest such, the ValueError's\n"
            "message), or None when every one was; startRecording() clears it.")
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
    // Adds element creation to the class held in `eventManager`, with ListenerKind naming the type
    // variable and the element class. EventListener_ exists by now because the module entry calls
    // registerEventListeners first.
    defineElementCreation<ListenerKind>(m, eventManager);

    // Each number is converted to a Python object once, at import. Scripts compare these with an
    // event's `type`, so they must be the same values the C++ side puts into the events it
    // publishes.
    m.attr("EVENT_CLICK") = EVENT_CLICK;
    m.attr("EVENT_LONG_CLICK_BEGIN") = EVENT_LONG_CLICK_BEGIN;
    m.attr("EVENT_LONG_CLICK_MOTION") = EVENT_LONG_CLICK_MOTION;
    m.attr("EVENT_LONG_CLICK_END") = EVENT_LONG_CLICK_END;
    m.attr("EVENT_DRAG_BEGIN") = EVENT_DRAG_BEGIN;
    m.attr("EVENT_DRAG_MOTION") = EVENT_DRAG_MOTION;
    m.attr("EVENT_DRAG_END") = EVENT_DRAG_END;
    registerInputConstants(m);
}
