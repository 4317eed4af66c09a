"""What every step of the getting-started tutorial shares: its two options, a display when the
machine has none and the path of the engine's resources.

Every step runs in a window until it is closed (Escape or the close button). With --frames N it
runs N simulation steps without waiting for real time, drawing each, and closes, so that the same
run always ends on the same picture; with --screenshot PATH it saves that last frame there.
"""
import argparse
import contextlib
import importlib
import os
import pathlib
import sys
from collections.abc import Callable, Iterator

import omraengine as oe

import checkout

ROOT = pathlib.Path(__file__).resolve().parent.parent
checkout.use_checkout_resources()


def parse_options(description: str | None) -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--frames", type=int, default=0, help="run this many simulation steps, drawing each, then close")
    parser.add_argument("--screenshot", help="save the last frame to this PNG file")
    return parser.parse_args()


def resource(*parts: str) -> str:
    """A file of the engine's resources (res/, shaders/): under OMRA_SOURCE_PATH when it is set,
    else among those installed with the package."""
    return os.path.join(oe.resourceRoot(), *parts)


@contextlib.contextmanager
def display() -> Iterator[None]:
    """The X display to open windows on: the one the session has, or a private Xvfb started for
    the run when DISPLAY is unset (a server, a CI machine)."""
    if os.environ.get("DISPLAY"):
        yield
        return
    sys.path.insert(0, str(ROOT / "tools"))
    # The graphics driver may keep its own connection to the server after the engine shut down:
    # the server is left to end with this process, which it does.
    with importlib.import_module("virtual_display").virtual_display(still_in_use=lambda: True):
        yield


def main(description: str | None, build: Callable[[oe.Window_, argparse.Namespace], None]) -> None:
    """Start the engine, open a window of 480 x 320 pixels, let `build` create what the window
    shows, run it, and shut the engine down."""
    options = parse_options(description)
    with display():
        # A seed makes the engine's own random draws (the units' first facing, for instance)
        # repeat from run to run.
        context = oe.Context(seed=1)
        window = oe.Window_(oe.iVec2(480, 320))
        build(window, options)
        run(window, options)
        # Dear ImGui's context is process-wide: end it before the engine.
        for component in window.getElements():
            if isinstance(component, oe.UIManager_):
                component.delete()
        del context


def run(window: oe.Window_, options: argparse.Namespace) -> None:
    """Run the window's loop as the options say, then save the screenshot they ask for."""
    if options.frames > 0:
        # Fast-forward: steps follow each other without waiting for the clock, and every step is
        # drawn, so the last frame does not depend on the machine's speed.
        window.run(options.frames, renderEvery=1)
    else:
        window.run()
    if options.screenshot:
        window.saveScreenshot(options.screenshot)
        print(options.screenshot)
