"""Helpers for the user-interface tests: a UI manager that is gone after each test, and UI
elements whose buildFrame runs a function of the test."""
import gc
import os
import subprocess
import sys

import pytest

import omraengine as oe
from support import run_frames

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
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


def run_script(script):
    """Runs `script` in a fresh interpreter (process-wide state starts anew) and returns its output."""
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=dict(os.environ))
    assert result.returncode == 0, result.stderr
    return result.stdout


__all__ = ["FONT", "BOLD_FONT", "RED", "ui", "Builder", "red_window", "run_frames", "run_script"]
