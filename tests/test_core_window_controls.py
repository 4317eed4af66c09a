"""Window controls through real SDL windows under X: the title (read back from the X server),
fullscreen and the scene's frame buffers, cursor visibility and SDL's system cursors."""
import ctypes
import re
import subprocess
import sys

import pytest

import omraengine as oe
from input_driver import SDL, x11_window
from support import SMALL

SDL.SDL_GetCursor.restype = ctypes.c_void_p
SDL.SDL_GetDefaultCursor.restype = ctypes.c_void_p
SDL.SDL_SetCursor.argtypes = [ctypes.c_void_p]
SDL.SDL_ShowCursor.argtypes = [ctypes.c_int]

CLOSED = "This window is closed: its main loop has ended and its SDL window no longer exists"
NO_SCREEN = "{} needs a screen, and a windowless window has none"
QUERY = -1
CURSOR_NAMES = ["ARROW", "IBEAM", "WAIT", "CROSSHAIR", "WAITARROW", "SIZENWSE", "SIZENESW", "SIZEWE", "SIZENS",
                "SIZEALL", "NO", "HAND"]


def x_title(window):
    """The window's name as the X server holds it."""
    return subprocess.run(["xdotool", "getwindowname", str(x11_window(window))], capture_output=True, text=True,
                          check=True).stdout.rstrip("\n")


@pytest.fixture
def cursor_restored(window):
    """The cursor is the process's: a test that changes it gives the next one SDL's usual cursor."""
    yield window
    SDL.SDL_ShowCursor(1)
    window.setCursor(oe.CURSOR_ARROW)


def windowed_state(window):
    return (window.title, window.fullscreen, window.windowSize, window.camera.getViewportSize, window.cursorVisible,
            window.cursor, SDL.SDL_GetCursor(), SDL.SDL_ShowCursor(QUERY), x_title(window))


class TestTitle:
    def test_a_new_window_is_titled_omra_engine(self, window):
        assert window.title == "Omra Engine"
        assert x_title(window) == "Omra Engine"

    @pytest.mark.parametrize("title", ["Skirmish", "Île ☃ 战", "", " spaces kept "])
    def test_the_title_set_is_the_one_x_shows(self, window, title):
        window.title = title
        assert window.title == title
        assert x_title(window) == title

    def test_a_closed_window_still_reads_its_title_and_refuses_a_new_one(self, window):
        window.title = "Before"
        window.run(1, renderEvery=1)
        assert window.title == "Before"
        with pytest.raises(RuntimeError, match="^" + re.escape(CLOSED) + "$"):
            window.title = "After"
        assert window.title == "Before"

    def test_a_windowless_window_keeps_its_title_as_a_value(self, context):
        window = oe.Window_.createWindowless()
        assert window.title == "Omra Engine"
        window.title = "Server"
        assert window.title == "Server"

    BAD_TITLES = [
        ("NUL character", "a\0b", ValueError, "The window title must not hold a NUL byte"),
        ("lone surrogate", "\ud800", UnicodeEncodeError,
         "'utf-8' codec can't encode character '\\ud800' in position 0: surrogates not allowed"),
        ("bytes", b"Skirmish", TypeError, None),
        ("None", None, TypeError, None),
        ("number", 5, TypeError, None),
    ]

    @pytest.mark.parametrize("name, value, error, message", BAD_TITLES, ids=[row[0] for row in BAD_TITLES])
    def test_bad_titles_are_refused_and_change_nothing(self, window, name, value, error, message):
        window.title = "Kept"
        before = windowed_state(window)
        with pytest.raises(error) as raised:
            window.title = value
        if message is not None:
            assert str(raised.value) == message
        assert windowed_state(window) == before


class TestFullscreen:
    def test_the_scene_follows_the_window_into_fullscreen_and_back(self, window):
        display = oe.Context.getDisplayRect(0)
        assert not window.fullscreen
        window.fullscreen = True
        assert window.fullscreen
        assert window.windowSize == oe.iVec2(display.z, display.w)
        assert window.camera.getViewportSize == window.windowSize
        window.advance(0)
        assert window.captureFrame()[0] == window.windowSize

        window.fullscreen = False
        assert not window.fullscreen
        assert window.windowSize == SMALL
        assert window.camera.getViewportSize == SMALL
        window.advance(0)
        assert window.captureFrame()[0] == SMALL

    def test_the_events_of_the_change_leave_the_sizes_as_set(self, window):
        # SDL reports entering fullscreen as a resize, which the event manager follows.
        window.create(oe.EventManager)
        window.fullscreen = True
        window.advance(3)
        display = oe.Context.getDisplayRect(0)
        assert window.captureFrame()[0] == oe.iVec2(display.z, display.w)
        window.fullscreen = False
        window.advance(3)
        assert window.windowSize == SMALL
        assert window.captureFrame()[0] == SMALL

    def test_setting_the_same_value_changes_nothing(self, window):
        window.fullscreen = False
        assert window.windowSize == SMALL
        window.fullscreen = True
        size = window.windowSize
        window.fullscreen = True
        assert window.windowSize == size
        window.fullscreen = False
        assert window.windowSize == SMALL

    def test_a_camera_installed_while_fullscreen_gets_the_screen_size(self, window):
        window.fullscreen = True
        camera = oe.Camera()
        window.camera = camera
        assert camera.getViewportSize == window.windowSize
        window.fullscreen = False
        assert camera.getViewportSize == SMALL

    def test_the_window_size_cannot_be_set_while_fullscreen(self, window):
        window.fullscreen = True
        size = window.windowSize
        with pytest.raises(RuntimeError, match="^The window size cannot be set while the window is fullscreen: "
                                               "leave fullscreen first$"):
            window.windowSize = oe.iVec2(200, 100)
        assert window.windowSize == size and window.camera.getViewportSize == size
        window.fullscreen = False
        assert window.windowSize == SMALL

    @pytest.mark.parametrize("value", [None, 1, 0, "yes", 1.0], ids=repr)
    def test_values_other_than_bool_are_type_errors_and_change_nothing(self, window, value):
        for state in (False, True):
            window.fullscreen = state
            before = windowed_state(window)
            with pytest.raises(TypeError):
                window.fullscreen = value
            assert windowed_state(window) == before
        window.fullscreen = False

    def test_a_closed_window_refuses(self, window):
        window.run(1, renderEvery=1)
        for action in (lambda: window.fullscreen, lambda: setattr(window, "fullscreen", True)):
            with pytest.raises(RuntimeError, match="^" + re.escape(CLOSED) + "$"):
                action()


def current_cursor():
    return SDL.SDL_GetCursor()


class TestCursor:
    def test_the_constants_are_sdls_system_cursors(self):
        assert [getattr(oe, "CURSOR_" + name) for name in CURSOR_NAMES] == list(range(len(CURSOR_NAMES)))

    def test_visibility_reads_and_sets_sdls_cursor_state(self, cursor_restored):
        window = cursor_restored
        assert window.cursorVisible
        window.cursorVisible = False
        assert not window.cursorVisible
        assert SDL.SDL_ShowCursor(QUERY) == 0
        window.cursorVisible = True
        assert SDL.SDL_ShowCursor(QUERY) == 1

    @pytest.mark.parametrize("value", [None, 0, "no"], ids=repr)
    def test_visibility_refuses_values_other_than_bool(self, cursor_restored, value):
        window = cursor_restored
        before = windowed_state(window)
        with pytest.raises(TypeError):
            window.cursorVisible = value
        assert windowed_state(window) == before

    @pytest.mark.parametrize("name", CURSOR_NAMES)
    def test_each_system_cursor_becomes_sdls_cursor(self, cursor_restored, name):
        window = cursor_restored
        window.setCursor(getattr(oe, "CURSOR_" + name))
        assert window.cursor == getattr(oe, "CURSOR_" + name)
        assert current_cursor() not in (None, SDL.SDL_GetDefaultCursor())

    def test_a_replaced_cursor_is_freed(self, cursor_restored):
        window = cursor_restored
        window.setCursor(oe.CURSOR_HAND)
        hand = current_cursor()
        window.setCursor(oe.CURSOR_CROSSHAIR)
        crosshair = current_cursor()
        assert crosshair != hand
        # SDL shows only cursors it still holds: one freed is refused, and the cursor stays.
        SDL.SDL_SetCursor(hand)
        assert current_cursor() == crosshair

    BAD_CURSORS = [
        ("negative", -1, ValueError, "Unknown system cursor -1: expected one of the CURSOR_ constants (0 to 11)"),
        ("one past the last", 12, ValueError, "Unknown system cursor 12: expected one of the CURSOR_ constants (0 to 11)"),
        ("beyond 32 bits", 2 ** 40, TypeError, None),
        ("None", None, TypeError, None),
        ("name", "hand", TypeError, None),
        ("float", 1.0, TypeError, None),
    ]

    @pytest.mark.parametrize("name, value, error, message", BAD_CURSORS, ids=[row[0] for row in BAD_CURSORS])
    def test_bad_cursors_are_refused_and_change_nothing(self, cursor_restored, name, value, error, message):
        window = cursor_restored
        window.setCursor(oe.CURSOR_HAND)
        before = windowed_state(window)
        with pytest.raises(error) as raised:
            window.setCursor(value)
        if message is not None:
            assert str(raised.value) == message
        assert windowed_state(window) == before

    def test_a_closed_window_refuses_to_change_the_cursor(self, window):
        window.run(1, renderEvery=1)
        for action in (lambda: window.cursorVisible, lambda: setattr(window, "cursorVisible", False),
                       lambda: window.setCursor(oe.CURSOR_HAND)):
            with pytest.raises(RuntimeError, match="^" + re.escape(CLOSED) + "$"):
                action()
        assert window.cursor == oe.CURSOR_ARROW

    def test_the_cursor_is_freed_when_the_engine_shuts_down(self):
        # In a process of its own: SDL shuts down between the two contexts. A cursor kept past
        # SDL_Quit would be freed again by the next setCursor, taking the new cursor with it.
        script = (
            "import ctypes, omraengine as oe\n"
            "sdl = ctypes.CDLL('libSDL2-2.0.so.0')\n"
            "sdl.SDL_GetCursor.restype = sdl.SDL_GetDefaultCursor.restype = ctypes.c_void_p\n"
            "context = oe.Context(); window = oe.Window_(oe.iVec2(64, 64)); window.setCursor(oe.CURSOR_HAND)\n"
            "del window, context\n"
            "context = oe.Context(); window = oe.Window_(oe.iVec2(64, 64))\n"
            "print(window.cursor == oe.CURSOR_ARROW)\n"
            "window.setCursor(oe.CURSOR_CROSSHAIR)\n"
            "print(window.cursor == oe.CURSOR_CROSSHAIR, sdl.SDL_GetCursor() != sdl.SDL_GetDefaultCursor())\n"
            "del window, context\n")
        result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
        assert result.returncode == 0, result.stderr
        assert result.stdout.split() == ["True", "True", "True"]


class TestWindowless:
    ANSWERS = [("title", "Omra Engine"), ("fullscreen", False), ("cursorVisible", False), ("cursor", 0)]

    @pytest.mark.parametrize("name, answer", ANSWERS, ids=[row[0] for row in ANSWERS])
    def test_reads_are_answered(self, context, name, answer):
        assert getattr(oe.Window_.createWindowless(), name) == answer

    REFUSALS = [
        ("fullscreen on", lambda w: setattr(w, "fullscreen", True), "Fullscreen"),
        ("fullscreen off", lambda w: setattr(w, "fullscreen", False), "Fullscreen"),
        ("cursor hidden", lambda w: setattr(w, "cursorVisible", False), "The cursor"),
        ("cursor shown", lambda w: setattr(w, "cursorVisible", True), "The cursor"),
        ("system cursor", lambda w: w.setCursor(oe.CURSOR_HAND), "The cursor"),
    ]

    @pytest.mark.parametrize("name, change, what", REFUSALS, ids=[row[0] for row in REFUSALS])
    def test_what_needs_a_screen_is_refused(self, context, name, change, what):
        window = oe.Window_.createWindowless()
        before = [getattr(window, answer) for answer, _ in self.ANSWERS]
        with pytest.raises(RuntimeError, match="^" + re.escape(NO_SCREEN.format(what)) + "$"):
            change(window)
        assert [getattr(window, answer) for answer, _ in self.ANSWERS] == before
