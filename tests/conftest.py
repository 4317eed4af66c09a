"""Session-wide test setup: a display, the resource root, and the engine module on the path."""
import ctypes
import gc
import importlib.util
import os
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
from virtual_display import virtual_display  # noqa: E402

SDL_INIT_VIDEO = 0x20

os.environ.setdefault("OMRA_SOURCE_PATH", str(ROOT))
# Real input goes through X: a silent fall-back to another video driver would only show up as
# missing events, so ask for X11 outright and fail loudly when it is not there.
os.environ.setdefault("SDL_VIDEODRIVER", "x11")
if importlib.util.find_spec("omraengine") is None and (ROOT / "build").is_dir():
    sys.path.insert(0, str(ROOT / "build"))


def _engine_holds_the_display():
    """Whether SDL, loaded by the engine in this process, still has its video (and X connection) open."""
    # Contexts kept only by reference cycles or old tracebacks shut the engine down now.
    gc.collect()
    try:
        sdl = ctypes.CDLL("libSDL2-2.0.so.0", mode=os.RTLD_NOLOAD)
    except OSError:
        return False
    sdl.SDL_WasInit.restype = ctypes.c_uint32
    return bool(sdl.SDL_WasInit(SDL_INIT_VIDEO))


@pytest.fixture(scope="session")
def display():
    with virtual_display(still_in_use=_engine_holds_the_display) as name:
        yield name


@pytest.fixture(autouse=True)
def _display_unless_marked(request):
    """Every test gets the display, but those marked `no_display`: they need none, and a module of
    them alone starts no server."""
    if request.node.get_closest_marker("no_display") is None:
        request.getfixturevalue("display")


@pytest.fixture
def context():
    import omraengine

    return omraengine.Context()


@pytest.fixture
def window(context):
    import omraengine
    from support import SMALL

    return omraengine.Window_(SMALL)


@pytest.fixture
def manual_clock():
    """The engine's real time moved only by the test; SDL's tick count again afterwards."""
    import omraengine
    from support import ManualClock

    yield ManualClock()
    omraengine.Clock._setManualTime(None)
