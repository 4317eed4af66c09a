"""Input read by name: SDL_Event's fields, the pygame-named constants, the event manager's keyboard
and mouse state, and the listener mistakes the engine explains (a misnamed handleEvent, a result
with no truth value)."""
import ctypes
import re
import struct
import warnings

import pytest

import omraengine as oe
from input_driver import (MOUSEBUTTONDOWN, MOUSEBUTTONUP, SDL, Pointer, Push, Scenario, WaitFor, _event, button,
                          deliver, event_type, key_down, motion, press, release)
from support import SMALL
from ui_support import drive, focus_and_move

SDL.SDL_GetKeyFromName.argtypes = [ctypes.c_char_p]
SDL.SDL_GetKeyFromName.restype = ctypes.c_int32

KEYUP, MOUSEWHEEL, TEXTINPUT = 0x301, 0x403, 0x303
FIELDS = ["key", "scancode", "mod", "repeat", "pos", "rel", "button", "clicks", "wheel", "text"]
GESTURES = ["EVENT_CLICK", "EVENT_LONG_CLICK_BEGIN", "EVENT_LONG_CLICK_MOTION", "EVENT_LONG_CLICK_END",
            "EVENT_DRAG_BEGIN", "EVENT_DRAG_MOTION", "EVENT_DRAG_END"]
OWNERS = {
    "key": "KEYDOWN and KEYUP",
    "scancode": "KEYDOWN and KEYUP",
    "mod": "KEYDOWN and KEYUP",
    "repeat": "KEYDOWN and KEYUP",
    "pos": "MOUSEMOTION, MOUSEBUTTONDOWN, MOUSEBUTTONUP, MOUSEWHEEL, " + ", ".join(GESTURES[:-1]) + " and EVENT_DRAG_END",
    "rel": "MOUSEMOTION, EVENT_LONG_CLICK_MOTION, EVENT_DRAG_BEGIN and EVENT_DRAG_MOTION",
    "button": "MOUSEBUTTONDOWN, MOUSEBUTTONUP, " + ", ".join(GESTURES[:-1]) + " and EVENT_DRAG_END",
    "clicks": "MOUSEBUTTONDOWN, MOUSEBUTTONUP, EVENT_CLICK, EVENT_LONG_CLICK_END and EVENT_DRAG_END",
    "wheel": "MOUSEWHEEL",
    "text": "TEXTINPUT",
}


class Keeper(oe.EventListener_):
    """Keeps every SDL_Event it is offered, handling none."""

    def __init__(self, manager):
        super().__init__(manager)
        self.kept = []
        self.events = []  # bytes, for the scenario driver

    def handleEvent_(self, window, event):
        self.kept.append(event)
        self.events.append(bytes(memoryview(event)))
        return False


def fields_of(event):
    """Every field's value, or the AttributeError message for the fields the event lacks."""
    answers = {}
    for field in FIELDS:
        try:
            value = getattr(event, field)
        except AttributeError as error:
            answers[field] = str(error)
        else:
            answers[field] = (value.x, value.y) if isinstance(value, (oe.iVec2, oe.Vec2)) else value
    return answers


def expected(type_name, **present):
    """What fields_of gives for an event of `type_name` that carries exactly `present`."""
    return {field: present[field] if field in present else
            f"SDL_Event of type {type_name} has no '{field}': only {OWNERS[field]} events have it" for field in FIELDS}


def kept_event(window, data):
    """The SDL_Event a listener is given for the pushed bytes `data` (SDL sets the timestamp)."""
    manager = window.create(oe.EventManager)
    keeper = manager.create(Keeper)
    deliver(window, keeper, [data])
    event, = [event for event, raw in zip(keeper.kept, keeper.events) if raw == data[:4] + raw[4:8] + data[8:]]
    return event


def key_event(type_, sym, scancode, mod, repeat):
    return _event(type_, [("B", 12, 1), ("B", 13, repeat), ("i", 16, scancode), ("i", 20, sym), ("H", 24, mod)])


def wheel_event(x, y, precise_x, precise_y, mouse_x, mouse_y):
    return _event(MOUSEWHEEL, [("i", 16, x), ("i", 20, y), ("f", 28, precise_x), ("f", 32, precise_y),
                               ("i", 36, mouse_x), ("i", 40, mouse_y)])


def text_event(raw):
    data = bytearray(_event(TEXTINPUT, []))
    data[12:12 + len(raw)] = raw
    return bytes(data)


# Each pushed SDL event with every field it answers; the others raise AttributeError.
SDL_CASES = {
    "key down": (key_event(0x300, 0x61, 4, 0x0001 | 0x0040, 0), "KEYDOWN",
                 dict(key=oe.K_a, scancode=4, mod=oe.KMOD_LSHIFT | oe.KMOD_LCTRL, repeat=False)),
    "key repeat": (key_event(0x300, 0x4000004F, 79, 0, 1), "KEYDOWN",
                   dict(key=oe.K_RIGHT, scancode=79, mod=0, repeat=True)),
    "key up": (key_event(KEYUP, 0x1B, 41, 0x0200, 0), "KEYUP",
               dict(key=oe.K_ESCAPE, scancode=41, mod=0x0200, repeat=False)),
    "motion": (motion(120, 90, -3, 7), "MOUSEMOTION", dict(pos=(120, 90), rel=(-3, 7))),
    "button down": (_event(MOUSEBUTTONDOWN, [("B", 16, 3), ("B", 17, 1), ("B", 18, 2), ("i", 20, 31), ("i", 24, -4)]),
                    "MOUSEBUTTONDOWN", dict(pos=(31, -4), button=oe.BUTTON_RIGHT, clicks=2)),
    "button up": (button(MOUSEBUTTONUP, 7, 8, 2), "MOUSEBUTTONUP", dict(pos=(7, 8), button=oe.BUTTON_MIDDLE, clicks=1)),
    "wheel": (wheel_event(0, 1, -0.25, 1.5, 44, 55), "MOUSEWHEEL", dict(pos=(44, 55), wheel=(-0.25, 1.5))),
    "text": (text_event("héllo".encode()), "TEXTINPUT", dict(text="héllo")),
    "text filling all 32 bytes": (text_event(b"x" * 32), "TEXTINPUT", dict(text="x" * 32)),
    "text that is no UTF-8": (text_event(b"a\xff\xfeb"), "TEXTINPUT", dict(text="a\ufffd\ufffdb")),
    "window event": (_event(0x200, [("B", 12, 5)]), "WINDOWEVENT", {}),
    "an event type with no module name": (_event(0x700, []), "0x700", {}),
}


@pytest.mark.parametrize("name", list(SDL_CASES))
def test_fields_of_sdl_events(window, name):
    data, type_name, present = SDL_CASES[name]
    event = kept_event(window, data)
    assert event.type == event_type(data)
    assert fields_of(event) == expected(type_name, **present)


def test_fields_are_read_only_and_the_bytes_stay(window):
    data = key_event(0x300, 0x62, 5, 0, 0)
    event = kept_event(window, data)
    for field in ["type", "key", "scancode", "mod", "repeat"]:
        with pytest.raises(AttributeError, match="^property of 'SDL_Event' object has no setter$"):
            setattr(event, field, 1)
    assert (event.type, event.key, event.scancode) == (oe.KEYDOWN, oe.K_b, 5)
    assert bytes(memoryview(event))[:4] + bytes(memoryview(event))[8:] == data[:4] + data[8:]


# (steps, the engine event, its fields). The press is real (the gestures need SDL's held button);
# the motions and releases are pushed, so that their payloads are exact.
def gesture_steps(*middle):
    return press(100, 100) + list(middle) + release()


class SDLsClickCount:
    """The clicks of a real release: SDL counts the presses at about that place within its
    double-click time, and the cases before may have pressed there a moment ago."""

    def __eq__(self, other):
        return isinstance(other, int) and other >= 1

    def __repr__(self):
        return "SDL's click count (1 or more)"


def release_with_clicks(x, y, clicks):
    return Push(_event(MOUSEBUTTONUP, [("B", 16, 1), ("B", 18, clicks), ("i", 20, x), ("i", 24, y)]))


GESTURE_CASES = {
    "click": ([Push(button(MOUSEBUTTONDOWN, 100, 100)), release_with_clicks(103, 104, 2)], "EVENT_CLICK", 500,
              dict(pos=(103, 104), button=oe.BUTTON_LEFT, clicks=2)),
    "drag begin": (gesture_steps(Push(motion(112, 116, 7, 9))), "EVENT_DRAG_BEGIN", 10000,
                   dict(pos=(112, 116), rel=(12, 16), button=oe.BUTTON_LEFT)),
    "drag motion": (gesture_steps(Push(motion(150, 100)), Push(motion(160, 90, 10, -10))), "EVENT_DRAG_MOTION", 10000,
                    dict(pos=(160, 90), rel=(10, -10), button=oe.BUTTON_LEFT)),
    "drag end": (press(100, 100) + [Push(motion(150, 100)), Pointer("move", 170, 130)] + release(), "EVENT_DRAG_END",
                 10000, dict(pos=(170, 130), button=oe.BUTTON_LEFT, clicks=SDLsClickCount())),
    "long click begin": (gesture_steps(WaitFor(oe.EVENT_LONG_CLICK_BEGIN)), "EVENT_LONG_CLICK_BEGIN", 100,
                         dict(pos=(100, 100), button=oe.BUTTON_LEFT)),
    "long click motion": (gesture_steps(WaitFor(oe.EVENT_LONG_CLICK_BEGIN), Push(motion(160, 130, 2, 3))),
                          "EVENT_LONG_CLICK_MOTION", 100, dict(pos=(160, 130), rel=(2, 3), button=oe.BUTTON_LEFT)),
    "long click end": (gesture_steps(WaitFor(oe.EVENT_LONG_CLICK_BEGIN)), "EVENT_LONG_CLICK_END", 100,
                       dict(pos=(100, 100), button=oe.BUTTON_LEFT, clicks=SDLsClickCount())),
}


@pytest.mark.parametrize("name", list(GESTURE_CASES))
def test_fields_of_engine_gestures(window, name):
    steps, type_name, timeout, present = GESTURE_CASES[name]
    manager = window.create(oe.EventManager)
    manager.longClickTimeout = timeout
    keeper = manager.create(Keeper)
    Scenario(window, keeper, steps).run()
    matching = [event for event in keeper.kept if event.type == getattr(oe, type_name)]
    assert matching, f"no {type_name}"
    assert fields_of(matching[-1]) == expected(type_name, **present)


# Names SDL gives its keys; SDL_GetKeyFromName looks them up in SDL itself.
KEY_NAMES = {**{f"K_{c}": c.upper() for c in "abcdefghijklmnopqrstuvwxyz0123456789"},
             **{f"K_F{n}": f"F{n}" for n in range(1, 13)},
             "K_ESCAPE": "Escape", "K_RETURN": "Return", "K_SPACE": "Space", "K_TAB": "Tab", "K_BACKSPACE": "Backspace",
             "K_DELETE": "Delete", "K_LEFT": "Left", "K_RIGHT": "Right", "K_UP": "Up", "K_DOWN": "Down",
             "K_LSHIFT": "Left Shift", "K_RSHIFT": "Right Shift", "K_LCTRL": "Left Ctrl", "K_RCTRL": "Right Ctrl",
             "K_LALT": "Left Alt", "K_RALT": "Right Alt"}


@pytest.mark.no_display
def test_key_constants_are_sdls_keycodes():
    assert {name: getattr(oe, name) for name in KEY_NAMES} == {
        name: SDL.SDL_GetKeyFromName(sdl_name.encode()) for name, sdl_name in KEY_NAMES.items()}
    assert len(set(KEY_NAMES.values())) == len(KEY_NAMES)


@pytest.mark.no_display
def test_event_type_modifier_and_button_constants():
    assert {name: getattr(oe, name) for name in ["QUIT", "WINDOWEVENT", "KEYDOWN", "KEYUP", "TEXTINPUT", "MOUSEMOTION",
                                                 "MOUSEBUTTONDOWN", "MOUSEBUTTONUP", "MOUSEWHEEL"]} == {
        "QUIT": 0x100, "WINDOWEVENT": 0x200, "KEYDOWN": 0x300, "KEYUP": 0x301, "TEXTINPUT": 0x303,
        "MOUSEMOTION": 0x400, "MOUSEBUTTONDOWN": 0x401, "MOUSEBUTTONUP": 0x402, "MOUSEWHEEL": 0x403}
    assert (oe.KMOD_NONE, oe.KMOD_LSHIFT, oe.KMOD_RSHIFT, oe.KMOD_LCTRL, oe.KMOD_RCTRL, oe.KMOD_LALT, oe.KMOD_RALT) == (
        0, 0x1, 0x2, 0x40, 0x80, 0x100, 0x200)
    assert (oe.KMOD_SHIFT, oe.KMOD_CTRL, oe.KMOD_ALT) == (0x3, 0xC0, 0x300)
    assert (oe.BUTTON_LEFT, oe.BUTTON_MIDDLE, oe.BUTTON_RIGHT) == (1, 2, 3)


# --- The event manager's state queries, from real X input ---

def state_of(manager):
    return (manager.isKeyPressed(oe.K_a), manager.isKeyPressed(oe.K_LSHIFT), manager.modifiers & oe.KMOD_SHIFT,
            (manager.mousePosition.x, manager.mousePosition.y), manager.mouseButtons)


def test_state_queries_follow_real_input(window):
    manager = window.create(oe.EventManager)
    manager.create(Keeper)
    seen = []

    def look(label):
        return lambda: seen.append((label, state_of(manager)))

    actions = focus_and_move(60, 70) + [
        look("idle"),
        ["keydown", "a"], look("a held"),
        ["keydown", "shift"], look("a and shift held"),
        ["keyup", "a"], ["keyup", "shift"], look("keys released"),
        ["mousedown", "1"], look("left held"),
        ["mousedown", "3"], ["mousemove", "--sync", "--window", "WIN", 80, 90], look("left and right held, moved"),
        ["mouseup", "3"], ["mouseup", "1"], look("buttons released"),
    ]
    drive(window, actions)
    assert seen == [
        ("idle", (False, False, 0, (60, 70), [])),
        ("a held", (True, False, 0, (60, 70), [])),
        ("a and shift held", (True, True, oe.KMOD_LSHIFT, (60, 70), [])),
        ("keys released", (False, False, 0, (60, 70), [])),
        ("left held", (False, False, 0, (60, 70), [oe.BUTTON_LEFT])),
        ("left and right held, moved", (False, False, 0, (80, 90), [oe.BUTTON_LEFT, oe.BUTTON_RIGHT])),
        ("buttons released", (False, False, 0, (80, 90), [])),
    ]


def test_pushed_events_change_no_state(window):
    manager = window.create(oe.EventManager)
    keeper = manager.create(Keeper)
    deliver(window, keeper, [key_down(oe.K_a), button(MOUSEBUTTONDOWN, 10, 10, 3)])
    assert not manager.isKeyPressed(oe.K_a) and oe.BUTTON_RIGHT not in manager.mouseButtons


BAD_KEYS = [
    ("a", TypeError, None),
    (1.0, TypeError, None),
    (None, TypeError, None),
    (1 << 64, TypeError, None),
    (-1, ValueError, "isKeyPressed(): -1 is not an SDL keycode"),
    (0x110000, ValueError, "isKeyPressed(): 1114112 is not an SDL keycode"),
    ((1 << 30) | 512, ValueError, "isKeyPressed(): 1073742336 is not an SDL keycode"),
    ((1 << 31) | 4, ValueError, "isKeyPressed(): 2147483652 is not an SDL keycode"),
    (-(1 << 63), ValueError, "isKeyPressed(): -9223372036854775808 is not an SDL keycode"),
]
KEYCODE_RULE = " (a character code from 0 to 0x10FFFF, or a scancode with bit 30 set)"


@pytest.mark.parametrize("key, error, message", BAD_KEYS, ids=[repr(k[0]) for k in BAD_KEYS])
def test_is_key_pressed_refuses_what_is_no_keycode(window, key, error, message):
    manager = window.create(oe.EventManager)
    before = (manager.maxDistanceForClick, manager.longClickTimeout, manager.modifiers, manager.mouseButtons)
    if message is None:
        pattern = "^" + re.escape("isKeyPressed(): incompatible function arguments.")
    else:
        pattern = "^" + re.escape(message + KEYCODE_RULE) + "$"
    with pytest.raises(error, match=pattern):
        manager.isKeyPressed(key)
    assert (manager.maxDistanceForClick, manager.longClickTimeout, manager.modifiers, manager.mouseButtons) == before
    assert manager.isKeyPressed(oe.K_a) is False


@pytest.mark.parametrize("key", [0, 0x10FFFF, 0xE9, (1 << 30) | 511, (1 << 30)])
def test_keycodes_without_a_key_on_this_keyboard_are_not_held(window, key):
    assert window.create(oe.EventManager).isKeyPressed(key) is False


@pytest.mark.parametrize("name", ["modifiers", "mousePosition", "mouseButtons"])
def test_state_properties_are_read_only(window, name):
    manager = window.create(oe.EventManager)
    before = getattr(manager, name)
    with pytest.raises(AttributeError, match="^property of 'EventManager' object has no setter$"):
        setattr(manager, name, before)
    assert getattr(manager, name) == before


# --- Listener mistakes ---

def misnamed_class(name):
    def handleEvent(self, window, event):
        return True

    return type(name, (oe.EventListener_,), {"handleEvent": handleEvent})


def warned_class_names(window, classes):
    manager = window.create(oe.EventManager)
    for listener_class in classes:
        manager.create(listener_class)
    keeper = manager.create(Keeper)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        deliver(window, keeper, [motion(1, 1), motion(2, 2)])
    return [str(w.message) for w in caught if issubclass(w.category, UserWarning)]


def misnamed_message(name):
    return (f"{name} defines handleEvent, which the engine never calls: define handleEvent_(self, window, event) "
            "to receive events")


def test_handle_event_without_underscore_warns_once_per_class(window):
    first, second = misnamed_class("FirstMisnamed"), misnamed_class("SecondMisnamed")
    # Newest listener first: the second class is offered the first event before the first class.
    assert warned_class_names(window, [first, first, second]) == [misnamed_message("SecondMisnamed"),
                                                                  misnamed_message("FirstMisnamed")]


def test_a_class_told_once_is_not_told_again(window):
    told = misnamed_class("ToldMisnamed")
    assert warned_class_names(window, [told]) == [misnamed_message("ToldMisnamed")]
    assert warned_class_names(oe.Window_(SMALL), [told]) == []


def test_handle_event_with_underscore_is_no_mistake(window):
    both = type("Both", (oe.EventListener_,), {"handleEvent": lambda self, w, e: False,
                                               "handleEvent_": lambda self, w, e: False})
    subclass = type("UnderscoreInSubclass", (misnamed_class("MisnamedBase"),), {"handleEvent_": lambda self, w, e: False})
    assert warned_class_names(window, [both, subclass]) == []


def test_misnamed_handler_still_handles_nothing(window):
    manager = window.create(oe.EventManager)
    older = manager.create(Keeper)
    manager.create(misnamed_class("NeverCalled"))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        deliver(window, older, [motion(3, 4)])
    assert any(event_type(e) == oe.MOUSEMOTION for e in older.events)


class NoTruth:
    pass


@pytest.mark.parametrize("result, type_text, qualname", [
    ("yes", "<class 'str'>", "str"),
    ([], "<class 'list'>", "list"),
    ({}, "<class 'dict'>", "dict"),
    (object(), "<class 'object'>", "object"),
    (NoTruth(), f"<class '{__name__}.NoTruth'>", "NoTruth"),
])
def test_result_without_truth_value_names_handle_event_and_the_type(window, result, type_text, qualname):
    manager = window.create(oe.EventManager)
    keeper = manager.create(Keeper)
    answering = type("Answering", (oe.EventListener_,), {"handleEvent_": lambda self, w, e: result})
    manager.create(answering)
    message = (f"handleEvent_ must return True, False, None or a number, not {qualname}. "
               f"Unable to cast Python instance of type {type_text} to C++ type 'bool'")
    with pytest.raises(TypeError, match="^" + re.escape(message) + "$") as caught:
        deliver(window, keeper, [motion(1, 1)])
    # Scripts that caught the binding layer's RuntimeError go on catching it.
    assert isinstance(caught.value, RuntimeError)
    with pytest.raises(RuntimeError, match="^This window is closed"):
        window.getSDLWindow()
