"""Windowless windows: the simulation (terrain, units, timers on simulation time, paths,
visibility) created and stepped with no SDL video and no OpenGL, the same match as in a window,
and clear refusals of everything that needs a screen."""
import os
import re
import subprocess
import sys
import textwrap

import pytest

import omraengine as oe
from skirmish_support import EXAMPLES, skirmish
from support import SMALL

NO_SCREEN = "{} needs a screen, and a windowless window has none"
CLOSED = "This window is closed: its main loop has ended and its SDL window no longer exists"

# A child with no display and a video driver that does not exist: any start of SDL video would
# fail, and the child reports whether video started and which OpenGL libraries it loaded.
WORLD = textwrap.dedent("""
    import ctypes, os, sys
    import omraengine as oe
    context = oe.Context(5)
    window = oe.Window_.createWindowless()
    window.simulationStepTime = 50
    terrain = window.create(oe.Heightmap, oe.iVec2(24, 24))
    for y in range(0, 20):
        terrain.setIsNavigable(oe.iVec2(10, y), False)   # a wall across x = 10, open at the top
    units = window.create(oe.UnitManager, terrain)
    units.setVisibleTypes(0, [1], 4.0)
    timers = window.create(oe.TimerManager)
    walker = units.create(oe.Unit, oe.UnitAsset(), oe.Vec2(3.5, 3.5))
    watcher = units.create(oe.Unit, oe.UnitAsset(), oe.Vec2(20.5, 3.5))
    walker.type, watcher.type = 0, 1
    walker.speed = 4.0
    units.moveUnitsTo([walker], oe.Vec2(18.5, 3.5))
    fired = []
    timers.addTimer(lambda: fired.append(window.simulationTime), 0.5, True)
    window.run(400)
    sdl = ctypes.CDLL("libSDL2-2.0.so.0")
    video = sdl.SDL_WasInit(0x20)
    maps = open("/proc/self/maps").read()
    gl = sorted({name for name in ("libGLX_mesa", "libEGL_mesa", "swrast_dri", "libgallium", "libGL.so")
                 if name in maps})
    p = walker.position
    seen = [u is watcher for u in walker.getVisibleUnits()]
    print(f"steps={window.simulationStep} time={window.simulationTime} video={video} gl={gl}")
    print(f"walker={p.x:.3f},{p.y:.3f} sees={seen} timers={fired[:3]} count={len(fired)}")
""")


def bare_environment():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["SDL_VIDEODRIVER"] = "no-such-driver"
    return env


@pytest.mark.no_display
def test_the_simulation_runs_with_no_video_and_no_opengl(tmp_path):
    script = tmp_path / "world.py"
    script.write_text(WORLD)
    out = subprocess.run([sys.executable, str(script)], env=bare_environment(), capture_output=True, text=True,
                         timeout=120)
    assert out.returncode == 0, out.stderr
    state, units = out.stdout.splitlines()
    assert state == "steps=400 time=20000 video=0 gl=[]"
    position, sees, timers = re.match(r"walker=(\S+) sees=(\S+) timers=(.*)", units).groups()
    x, y = (float(v) for v in position.split(","))
    # Round the wall and to the goal: the path planner ran, and the walker arrived.
    assert abs(x - 18.5) < 0.6 and abs(y - 3.5) < 0.6, units
    assert sees == "[True]"
    assert timers == "[550, 1050, 1550] count=39"


def play(window, seed_context, steps):
    window.minFPSForAcceleratedSim = 0
    window.simulationSpeedFactor = 50
    match = skirmish.Skirmish(window, 200)
    return skirmish.hashes_at(window, match, steps, 0)


def test_a_windowless_match_ends_as_in_a_window():
    steps = [50, 400]
    context = oe.Context(11)
    in_a_window = play(oe.Window_(SMALL), context, steps)
    del context
    context = oe.Context(11)
    windowless = play(oe.Window_.createWindowless(), context, steps)
    del context
    assert windowless == in_a_window


@pytest.mark.no_display
def test_the_example_plays_windowless_without_a_video_driver():
    args = [sys.executable, str(EXAMPLES / "skirmish.py"), "--seed", "4", "--steps", "200", "--units", "60", "--windowless"]
    out = subprocess.run(args, env=bare_environment(), capture_output=True, text=True, timeout=120)
    assert out.returncode == 0, out.stderr
    assert re.fullmatch(r"seed=4 steps=200 blue=\d+ red=\d+ hash=[0-9a-f]{64}\n", out.stdout)


@pytest.fixture
def windowless(context):
    return oe.Window_.createWindowless()


def set_window_size(window):
    window.windowSize = oe.iVec2(64, 64)


def set_camera(window):
    window.camera = oe.Camera()


@pytest.mark.parametrize("call, message", [
    (lambda w: w.windowSize, NO_SCREEN.format("The window size")),
    (set_window_size, NO_SCREEN.format("The window size")),
    (set_camera, NO_SCREEN.format("A camera")),
    (lambda w: w.getSDLWindow(), NO_SCREEN.format("An SDL window")),
    (lambda w: w.create(oe.UIManager_), NO_SCREEN.format("A UIManager_")),
    (lambda w: w.captureFrame(), "No frame to capture: this window has not rendered a frame yet"),
], ids=["size", "resize", "camera", "SDL window", "interface", "capture"])
def test_what_needs_a_screen_is_refused_and_the_window_still_runs(windowless, call, message):
    with pytest.raises(RuntimeError, match=re.escape(message)):
        call(windowless)
    assert windowless.windowless and windowless.camera is None
    windowless.run(3)
    assert windowless.simulationStep == 3


def test_a_windowless_window_runs_once(windowless):
    windowless.run(2)
    for again in (lambda: windowless.run(1), lambda: windowless.create(oe.TimerManager)):
        with pytest.raises(RuntimeError, match=re.escape(CLOSED)):
            again()
    assert windowless.simulationStep == 2


def test_paused_it_runs_no_step_and_returns(windowless):
    windowless.paused = True
    windowless.run()
    assert windowless.simulationStep == 0


def test_it_runs_until_closed_from_a_timer_and_frame_timers_never_fire(windowless):
    timers = windowless.create(oe.TimerManager)
    frames = []
    timers.addAbsoluteTimer(lambda: frames.append(1), 0, True)
    timers.addTimer(windowless.close, 1.0, False)
    windowless.run()
    assert windowless.simulationStep == 63 and frames == []


@pytest.mark.no_display
def test_it_needs_a_context():
    out = subprocess.run([sys.executable, "-c", "import omraengine as oe\ntry:\n    oe.Window_.createWindowless()\n"
                          "except RuntimeError as e:\n    print(e)"], env=bare_environment(), capture_output=True,
                         text=True, timeout=60)
    assert out.stdout.strip() == ("Trying to create a window without having initialized Omra, please create a "
                                  "Context object in the same scope as the window")
