"""Helpers for the user-interface tests: a UI manager that is gone after each test, and UI
elements whose buildFrame runs a function of the test."""
import gc
import os
import pathlib
import subprocess
import sys

import pytest

import omraengine as oe
from input_driver import x11_window
from support import run_frames

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
# The fonts of tools/font_writer.py: a square for every printable ASCII character, and fonts
# Dear ImGui's builder cannot take.
FONT_DATA = pathlib.Path(__file__).resolve().parent / "data" / "fonts"
SQUARE_FONT = str(FONT_DATA / "square.ttf")
RED = oe.Color(255, 0, 0, 255)


@pytest.fixture
def ui(window):
    """The window's UI manager. Only one may exist at a time, so it is deleted and released at
    the end of the test."""
    gc.collect()
    manager = window.create(oe.UIManager_)
    yield manager
    manager.delete()
    del manager
    gc.collect()


class Builder(oe.UIElement):
    """Calls `body(self)` in each buildFrame and counts its frames."""

    def __init__(self, manager, body=lambda element: None):
        super().__init__(manager)
        self.body = body
        self.frames = 0

    def buildFrame(self):
        self.body(self)
        self.frames += 1


def red_window(name, size=oe.Vec2(80, 60)):
    """A body that draws an opaque red window of `size` wherever its element places it."""
    def body(element):
        oe.imgui.set_next_window_size(size)
        oe.imgui.push_style_color(oe.imgui.COL_WINDOW_BG, RED)
        oe.imgui.begin(name, flags=oe.imgui.WINDOW_NO_TITLE_BAR)
        element.window_pos = oe.imgui.get_window_pos()
        oe.imgui.end()
        oe.imgui.pop_style_color()
    return body


def run_script(script, timeout=120):
    """Runs `script` in a fresh interpreter (process-wide state starts anew, and a crash or a hang,
    killed after `timeout` seconds, fails the test that called it) and returns its output."""
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=dict(os.environ),
                            timeout=timeout)
    assert result.returncode == 0, result.stderr
    return result.stdout


def drive(window, actions, settle=4, limit=600):
    """Runs `window` while the X commands of `actions` run one after the other, each `settle`
    frames after the previous one finished. An action is a list of xdotool arguments, where
    "WIN" stands for the window's X id, or a function called inside the loop."""
    x_window = str(x11_window(window))
    state = {"index": -1, "process": None, "settled": settle}

    def each_frame(frame):
        process = state["process"]
        if process is not None and process.poll() is None:
            return
        if state["settled"] < settle:
            state["settled"] += 1
            return
        state["index"] += 1
        if state["index"] == len(actions):
            window.close()
            return
        action = actions[state["index"]]
        state["settled"] = 0
        if callable(action):
            state["process"] = None
            action()
        else:
            state["process"] = subprocess.Popen(["xdotool", *[x_window if a == "WIN" else str(a) for a in action]])

    try:
        run_frames(window, limit, each_frame)
    finally:
        subprocess.run(["xdotool", "mouseup", "1"], stderr=subprocess.DEVNULL)
    assert state["index"] == len(actions), "the actions did not finish in time"


def focus_and_move(x, y):
    # The SDL2 backend of Dear ImGui reads the pointer only while the window has the keyboard
    # focus, as it has under a window manager.
    return [["windowfocus", "--sync", "WIN"], ["mousemove", "--sync", "--window", "WIN", 5, 5],
            ["mousemove", "--sync", "--window", "WIN", x, y]]


__all__ = ["FONT", "BOLD_FONT", "RED", "ui", "Builder", "red_window", "run_frames", "run_script", "drive", "focus_and_move"]
