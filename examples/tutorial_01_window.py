"""Step 1 of the tutorial: a first window.

A Context starts the engine, a Window_ opens an OpenGL window, and the window's components do the
work: an EventManager closes the window on Escape or its close button, and a UIManager_ draws a
small Dear ImGui window whose text counts the frames. window.run() runs the main loop.
"""
import argparse

import omraengine as oe
from omraengine import imgui

import tutorial_run


class Greeting(oe.UIElement):
    """A user-interface element: the UIManager_ calls its buildFrame once per frame."""

    def __init__(self, manager: oe.UIManager_) -> None:
        super().__init__(manager)
        self.frames = 0

    def buildFrame(self) -> None:
        self.frames += 1
        imgui.set_next_window_pos(oe.Vec2(20, 20))
        expanded, _ = imgui.begin("Hello", flags=imgui.WINDOW_ALWAYS_AUTO_RESIZE)
        if expanded:
            imgui.text("Hello from omraengine!")
            # The window is None only once it is gone, which never happens inside its own frame.
            if self.window is not None:
                imgui.text(f"Frame {self.frames}, {self.window.simulationTime} ms simulated")
        imgui.end()


def build(window: oe.Window_, options: argparse.Namespace) -> None:
    """What the window holds: its components, created through it, which it runs in order."""
    window.create(oe.EventManager)
    ui = window.create(oe.UIManager_)
    ui.create(Greeting)


if __name__ == "__main__":
    tutorial_run.main(__doc__, build)
