"""Session-wide test setup: a display, the resource root, and the engine module on the path."""
import importlib.util
import os
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
from virtual_display import virtual_display  # noqa: E402

os.environ.setdefault("OMRA_SOURCE_PATH", str(ROOT))
# Real input goes through X: a silent fall-back to another video driver would only show up as
# missing events, so ask for X11 outright and fail loudly when it is not there.
os.environ.setdefault("SDL_VIDEODRIVER", "x11")
if importlib.util.find_spec("omraengine") is None and (ROOT / "build").is_dir():
    sys.path.insert(0, str(ROOT / "build"))


@pytest.fixture(scope="session", autouse=True)
def display():
    with virtual_display() as name:
        yield name


@pytest.fixture
def context():
    import omraengine

    return omraengine.Context()


@pytest.fixture
def window(context):
    import omraengine
    from support import SMALL

    return omraengine.Window_(SMALL)
