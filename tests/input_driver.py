"""Input for the event manager tests: SDL events pushed into SDL's own queue, and real X pointer
input through xdotool, sequenced frame by frame inside a running window."""
import ctypes
import os
import struct
import subprocess

import omraengine as oe

SDL = ctypes.CDLL("libSDL2-2.0.so.0")
SDL.SDL_PushEvent.argtypes = [ctypes.c_char_p]
SDL.SDL_FlushEvents.argtypes = [ctypes.c_uint32, ctypes.c_uint32]
SDL.SDL_GetWindowID.argtypes = [ctypes.c_void_p]
SDL.SDL_GetWindowID.restype = ctypes.c_uint32
SDL.SDL_GetTicks.restype = ctypes.c_uint32
SDL.SDL_GetWindowWMInfo.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
SDL.SDL_RegisterEvents.restype = ctypes.c_uint32
SDL.SDL_GetError.restype = ctypes.c_char_p

QUIT = 0x100
WINDOWEVENT = 0x200
KEYDOWN = 0x300
MOUSEMOTION = 0x400
MOUSEBUTTONDOWN = 0x401
MOUSEBUTTONUP = 0x402
FINGERDOWN = 0x700
WINDOWEVENT_RESIZED = 5
ESCAPE = 27
TOUCH_MOUSE_ID = 0xFFFFFFFF
EVENT_SIZE = 56

ENGINE_EVENTS = {getattr(oe, name): name[len("EVENT_"):] for name in (
    "EVENT_CLICK", "EVENT_LONG_CLICK_BEGIN", "EVENT_LONG_CLICK_MOTION", "EVENT_LONG_CLICK_END",
    "EVENT_DRAG_BEGIN", "EVENT_DRAG_MOTION", "EVENT_DRAG_END")}


def _event(type_, fields):
    """A zero-filled 56-byte event with `fields` given as (struct format, offset, value)."""
    data = bytearray(EVENT_SIZE)
    struct.pack_into("<I", data, 0, type_)
    for fmt, offset, value in fields:
        struct.pack_into("<" + fmt, data, offset, value)
    return bytes(data)


def button(type_, x, y, which_button=1):
    return _event(type_, [("B", 16, which_button), ("B", 17, int(type_ == MOUSEBUTTONDOWN)), ("B", 18, 1),
                          ("i", 20, x), ("i", 24, y)])


def motion(x, y, xrel=0, yrel=0, which=0):
    return _event(MOUSEMOTION, [("I", 12, which), ("i", 20, x), ("i", 24, y), ("i", 28, xrel), ("i", 32, yrel)])


def key_down(sym):
    return _event(KEYDOWN, [("B", 12, 1), ("i", 20, sym)])


def quit_request():
    return _event(QUIT, [])


def resized(window_id, width, height):
    return _event(WINDOWEVENT, [("I", 8, window_id), ("B", 12, WINDOWEVENT_RESIZED), ("i", 16, width),
                                ("i", 20, height)])


def finger_down(touch_id):
    return _event(FINGERDOWN, [("q", 8, touch_id)])


def push(data):
    assert len(data) == EVENT_SIZE
    SDL.SDL_PushEvent(ctypes.create_string_buffer(data, EVENT_SIZE))


def flush_queue():
    SDL.SDL_FlushEvents(0, 0xFFFFFFFF)


def event_type(data):
    return struct.unpack_from("<I", data, 0)[0]


def position(data):
    """The pointer position of mouse and engine events."""
    return struct.unpack_from("<ii", data, 20)


def window_id(window):
    return SDL.SDL_GetWindowID(window.getSDLWindow())


def x11_window(window):
    """The X window id of an engine window, from SDL's window information."""
    class Version(ctypes.Structure):
        _fields_ = [("major", ctypes.c_uint8), ("minor", ctypes.c_uint8), ("patch", ctypes.c_uint8)]

    class WMInfo(ctypes.Structure):
        _fields_ = [("version", Version), ("subsystem", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("padding", ctypes.c_uint8 * 64)]

    info = WMInfo()
    SDL.SDL_GetVersion(ctypes.byref(info.version))
    assert SDL.SDL_GetWindowWMInfo(window.getSDLWindow(), ctypes.byref(info)) == 1, SDL.SDL_GetError()
    return info.window


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_uint8)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


def displayed_pixels(window):
    """What the X server shows in an engine window, as (r, g, b) rows top to bottom: the pixels a
    player sees, read from the server rather than from the engine."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    assert display, "no X display"
    try:
        size = window.windowSize
        all_planes, z_pixmap = ctypes.c_ulong(-1).value, 2
        image = x11.XGetImage(display, x11_window(window), 0, 0, size.x, size.y, all_planes, z_pixmap)
        assert image, "XGetImage failed"
        try:
            info = image.contents
            assert info.bits_per_pixel == 32, f"{info.bits_per_pixel} bits per pixel"
            raw = ctypes.string_at(info.data, info.bytes_per_line * info.height)
            shifts = [(mask & -mask).bit_length() - 1 for mask in (info.red_mask, info.green_mask, info.blue_mask)]
            rows = []
            for y in range(info.height):
                words = struct.unpack_from(f"<{info.width}I", raw, y * info.bytes_per_line)
                rows.append([tuple((word >> shift) & 0xFF for shift in shifts) for word in words])
            return rows
        finally:
            x11.XDestroyImage(image)
    finally:
        x11.XCloseDisplay(display)


class Recorder(oe.EventListener_):
    """Records the bytes of every event it is offered; consumes those `consume` accepts."""

    def __init__(self, manager, consume=lambda data: False):
        super().__init__(manager)
        self.events = []
        self.consume = consume

    def handleEvent_(self, window, event):
        data = bytes(memoryview(event))
        self.events.append(data)
        return self.consume(data)


# Steps of a scenario. Each starts once the previous one is done; `done` is checked once per frame,
# after the event manager has handled that frame's events.

class Push:
    def __init__(self, data):
        self.data = data

    def start(self, run):
        push(self.data)

    def done(self, run):
        return any(event == self.data[:4] + event[4:8] + self.data[8:] for event in run.seen())


class Call:
    """Runs a function of the test between two steps, inside the loop."""

    def __init__(self, function):
        self.function = function

    def start(self, run):
        self.function()

    def done(self, run):
        return True


class Pointer:
    """One xdotool command on the window, done when the raw event it causes has been handled."""

    def __init__(self, kind, x=None, y=None):
        self.kind, self.x, self.y = kind, x, y

    def start(self, run):
        if self.kind == "down":
            args, run.expected = ["mousedown", "1"], MOUSEBUTTONDOWN
        elif self.kind == "up":
            args, run.expected = ["mouseup", "1"], MOUSEBUTTONUP
        else:
            args, run.expected = ["mousemove", "--window", str(run.x_window), str(self.x), str(self.y)], MOUSEMOTION
        self.process = subprocess.Popen(["xdotool", *args], env=dict(os.environ))

    def done(self, run):
        if self.process.poll() is None:
            return False
        return any(event_type(event) == run.expected and (self.x is None or position(event) == (self.x, self.y))
                   for event in run.seen())


class WaitFor:
    def __init__(self, engine_event):
        self.engine_event = engine_event

    def start(self, run):
        pass

    def done(self, run):
        return any(event_type(event) == self.engine_event for event in run.seen())


class Park:
    """Moves the real pointer to a spot without waiting for an event (it may already be there)."""

    def __init__(self, x, y):
        self.x, self.y = x, y

    def start(self, run):
        self.process = subprocess.Popen(["xdotool", "mousemove", "--sync", "--window", str(run.x_window),
                                         str(self.x), str(self.y)])
        self.frames = 0

    def done(self, run):
        self.frames += 1
        return self.process.poll() is not None and self.frames > 3


def press(x, y):
    return [Park(5, 5), Pointer("move", x, y), Pointer("down")]


def release():
    return [Pointer("up")]


class Scenario:
    """Runs `window` until every step is done and a few frames more, so that the engine events
    pushed while handling the last step reach the listeners."""

    def __init__(self, window, recorder, steps, settle_frames=5, limit_ms=10000):
        self.window, self.recorder, self.steps = window, recorder, list(steps)
        self.settle_frames, self.limit_ms = settle_frames, limit_ms
        self.x_window = x11_window(window) if any(isinstance(s, (Pointer, Park)) for s in steps) else None
        self.mark = 0
        self.expected = None
        self.frames = 0
        # Whether the scenario itself ended the loop, rather than the engine closing the window.
        self.finished = False

    def seen(self):
        return self.recorder.events[self.mark:]

    def run(self):
        flush_queue()
        timers = self.window.create(oe.TimerManager)
        started = SDL.SDL_GetTicks()
        state = {"index": -1, "settled": 0}

        def tick():
            self.frames += 1
            if SDL.SDL_GetTicks() - started > self.limit_ms:
                raise AssertionError(f"scenario stuck at step {state['index']}: {self.steps[state['index']]}")
            index = state["index"]
            if index >= 0 and index < len(self.steps) and not self.steps[index].done(self):
                return
            if index + 1 < len(self.steps):
                state["index"] = index + 1
                self.mark = len(self.recorder.events)
                self.steps[index + 1].start(self)
                return
            state["index"] = len(self.steps)
            state["settled"] += 1
            if state["settled"] > self.settle_frames:
                self.finished = True
                self.window.close()

        timers.addAbsoluteTimer(tick, 0, True)
        try:
            self.window.run()
        except BaseException:
            # A failed scenario must not leave the real button held for the tests that follow.
            if self.x_window is not None:
                subprocess.run(["xdotool", "mouseup", "1"], stderr=subprocess.DEVNULL)
            raise
        return self.recorder.events


def deliver(window, recorder, events, settle_frames=5):
    """Pushes `events` one after the other, each once the previous one was handled."""
    scenario = Scenario(window, recorder, [Push(event) for event in events], settle_frames)
    scenario.run()
    return scenario


def engine_events(events):
    """(name, x, y) of each engine event, with the displacement added to a drag begin."""
    described = []
    for data in events:
        name = ENGINE_EVENTS.get(event_type(data))
        if name is None:
            continue
        entry = (name, *position(data))
        if name == "DRAG_BEGIN":
            entry += struct.unpack_from("<ii", data, 28)
        described.append(entry)
    return described
