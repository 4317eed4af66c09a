"""Window_.advance: a loop the script steps. Each call runs its steps as a fast-forward run does
(none dropped, frames every `renderEvery` steps and after the last) and returns with the window
open; the match it plays is the one a single run plays; a close request, a refused argument or
an exception from script code ends only the call; screen queries between calls answer for the
state as it is; a stop signal that ends a call reaches the script after it."""
import os
import pathlib
import re
import signal
import subprocess
import sys
import textwrap

import pytest

import input_driver as drv
import omraengine as oe
from skirmish_support import skirmish
from support import SMALL
from terrain_view import pixel
from ui_support import RED, Builder, red_window, ui  # noqa: F401  (fixture)
from unit_world import sheet_asset

STEPS = 120
UNITS = 100
CLOSED = "This window is closed: its main loop has ended and its SDL window no longer exists"


def match_window(seed, windowless=False):
    context = oe.Context(seed)
    window = oe.Window_.createWindowless() if windowless else oe.Window_(SMALL)
    window.minFPSForAcceleratedSim = 0
    window.simulationSpeedFactor = 50
    return context, window, skirmish.Skirmish(window, UNITS)


def hashes_by_run(render_every):
    context, window, match = match_window(5)
    hashes = skirmish.hashes_at(window, match, list(range(1, STEPS + 1)), render_every)
    del context
    return [hashes[s] for s in range(1, STEPS + 1)]


def hashes_by_advance(chunk, render_every, windowless=False):
    """The state after every step of a match played by advance(chunk, render_every) calls, and
    the window's step after each call."""
    context, window, match = match_window(5, windowless)
    hashes = []
    window.create(oe.TimerManager).addTimer(lambda: hashes.append(match.state_hash()), 0, True)
    ends = []
    while window.simulationStep < STEPS:
        assert window.advance(min(chunk, STEPS - window.simulationStep), render_every) > 0
        ends.append(window.simulationStep)
    del context
    return hashes, ends


@pytest.fixture(scope="module")
def one_run():
    return hashes_by_run(0)


@pytest.mark.parametrize("chunk, render_every, windowless",
                         [(1, 1, False), (1, 0, False), (7, 3, False), (STEPS, 0, False), (1, 0, True), (13, 1, True)])
def test_advancing_plays_the_match_one_run_plays(one_run, chunk, render_every, windowless):
    hashes, ends = hashes_by_advance(chunk, render_every, windowless)
    assert hashes == one_run
    assert ends == list(range(chunk, STEPS, chunk)) + [STEPS]


def test_advancing_plays_the_match_a_real_time_run_plays(one_run):
    assert hashes_by_run(None) == one_run


@pytest.mark.parametrize("render_every, frames", [
    (0, [12, 24]),
    (5, [5, 10, 12, 17, 22, 24]),
    (1, list(range(1, 25))),
    (12, [12, 24]),
    (20, [12, 24]),
])
def test_frames_come_every_render_every_steps_of_a_call_and_after_its_last(window, render_every, frames):
    seen = []
    window.create(oe.TimerManager).addAbsoluteTimer(lambda: seen.append(window.simulationStep), 0, True)
    assert window.advance(12, render_every) == 12
    assert window.advance(12, render_every) == 12
    assert seen == frames


def test_advance_0_runs_no_step_and_renders_the_state_as_it_is(window):
    seen = []
    window.create(oe.TimerManager).addAbsoluteTimer(lambda: seen.append(window.simulationStep), 0, True)
    window.advance(3, 0)
    assert window.advance(0) == 0
    assert window.advance(0, 0) == 0
    assert seen == [3, 3, 3]
    assert window.simulationStep == 3


def test_the_window_stays_open_until_a_run_ends_it(window):
    window.advance(4)
    window.advance(2, 0)
    assert window.windowSize == SMALL
    size, pixels = window.captureFrame()
    assert size == SMALL and len(pixels) == SMALL.x * SMALL.y * 4
    fired = []
    window.create(oe.TimerManager).addTimer(lambda: fired.append(window.simulationStep), 0, True)
    window.advance(3)
    assert fired == [7, 8, 9]
    window.run(2, 0)
    assert window.simulationStep == 11
    with pytest.raises(RuntimeError, match=re.escape(CLOSED)):
        window.advance(1)
    with pytest.raises(RuntimeError, match=re.escape(CLOSED)):
        window.advance(0)
    assert window.simulationStep == 11


@pytest.mark.parametrize("steps, render_every, message", [
    (-1, 1, "nbSteps must be 0 or a positive number of steps"),
    (-100, 0, "nbSteps must be 0 or a positive number of steps"),
    (3, -1, "renderEvery must be 0 (render after the last step only) or a positive number of steps"),
])
def test_a_negative_argument_is_refused_and_nothing_changes(window, steps, render_every, message):
    window.advance(2)
    frame = window.captureFrame()
    with pytest.raises(ValueError, match=re.escape(message)):
        window.advance(steps, render_every)
    assert window.simulationStep == 2 and window.captureFrame() == frame
    assert window.advance(3) == 3


@pytest.mark.parametrize("nested, name", [(lambda w: w.advance(1), "advance"), (lambda w: w.run(1, 0), "run")])
def test_a_loop_cannot_start_from_inside_an_advance(window, nested, name):
    timers = window.create(oe.TimerManager)
    timers.addTimer(lambda: window.simulationStep == 1 and nested(window), 0, True)
    message = f"Cannot call Window::{name} while the window is already running. Try using a Timer instead"
    with pytest.raises(RuntimeError, match=re.escape(message)):
        window.advance(5)
    assert window.simulationStep == 1
    assert window.advance(5) == 5


def test_an_exception_from_script_code_ends_the_call_and_the_window_advances_after(window):
    timers = window.create(oe.TimerManager)

    def fail():
        if window.simulationStep == 3:
            raise KeyError("from a timer")

    timers.addTimer(fail, 0, True)
    with pytest.raises(KeyError, match="from a timer"):
        window.advance(10, 0)
    assert window.simulationStep == 3
    assert window.advance(10, 0) == 10
    assert window.captureFrame()[0] == SMALL


def test_an_exception_from_the_interface_closes_its_frame_and_the_window_advances_after(window, ui):
    """The failing element leaves an ImGui window open; the next call builds and shows the
    interface again."""
    failing = [True]

    def body(element):
        if failing[0]:
            failing[0] = False
            oe.imgui.begin("half built")
            raise KeyError("from buildFrame")
        red_window("shown")(element)

    ui.create(Builder, body).position = oe.Vec2(10, 10)
    with pytest.raises(KeyError, match="from buildFrame"):
        window.advance(5)
    assert window.simulationStep == 1
    with pytest.raises(RuntimeError, match=re.escape("imgui.text() can only be called while a UI frame is being built")):
        oe.imgui.text("late")
    assert window.advance(5, 0) == 5
    assert pixel(window.captureFrame(), 40, 40)[:3] == (RED.r, RED.g, RED.b)


@pytest.mark.parametrize("request_close", [lambda w: w.close(), lambda w: drv.push(drv.quit_request())],
                         ids=["close", "quit event"])
def test_a_close_request_ends_the_call_only(window, request_close):
    window.create(oe.EventManager)
    timers = window.create(oe.TimerManager)
    timers.addTimer(lambda: window.simulationStep == 4 and request_close(window), 0, True)
    assert window.advance(10) == 4
    assert window.windowSize == SMALL
    assert window.advance(10) == 10
    window.close()
    assert window.advance(5) == 0
    assert window.advance(5) == 5


def walker_field(tmp_path, window):
    terrain = window.create(oe.Heightmap, oe.iVec2(32, 32))
    units = window.create(oe.UnitManager, terrain)
    units.baseUnitSizeFactor = 0.05
    selector = window.create(oe.UnitSelector, units)
    camera = oe.HeightmapCamera(terrain)
    camera.aim2DPosition = oe.Vec2(16, 16)
    camera.radius, camera.phi, camera.theta = 20.0, 50.0, -90.0
    window.camera = camera
    unit = units.create(oe.Unit, sheet_asset(tmp_path, [8]), oe.Vec2(14, 16))
    unit.direction = oe.Vec2(1, 0)
    unit.speed = 0.5
    return camera, selector, unit


def rect(r):
    return (r.x, r.y, r.z, r.w)


def centre(r):
    return oe.iVec2(int(r.x + r.z / 2), int(r.y + r.w / 2))


def test_screen_queries_between_calls_answer_for_the_state_as_it_is(tmp_path, window):
    """After the last frame of a call the script turns the camera: the answers follow it, as the
    next frame would show it."""
    camera, selector, unit = walker_field(tmp_path, window)
    window.advance(1, 0)
    before = rect(unit.screenRect)
    window.advance(30, 0)
    walked = rect(unit.screenRect)
    assert walked[0] > before[0]
    assert selector.getSelectableUnit(centre(unit.screenRect), 3.0) == unit
    camera.aim2DPosition = oe.Vec2(20, 14)
    camera.theta = -60.0
    asked = rect(unit.screenRect)
    picked = selector.getSelectableUnit(centre(unit.screenRect), 3.0)
    world = camera.screenToWorldPos(oe.iVec2(SMALL.x // 2, SMALL.y // 2))
    window.advance(0)
    assert asked != walked
    assert asked == rect(unit.screenRect)
    assert picked == unit
    assert round(world.x, 3) == round(camera.screenToWorldPos(oe.iVec2(SMALL.x // 2, SMALL.y // 2)).x, 3)


def test_screen_queries_after_a_call_cut_short_answer_for_its_last_step(tmp_path, window):
    """A call that renders every 100 steps turns the camera at its step 20 and ends at step 30
    on an exception: the last frame shows step 1, the answers step 31."""
    camera, _, unit = walker_field(tmp_path, window)
    window.advance(1, 0)
    shown = rect(unit.screenRect)

    def script():
        if window.simulationStep == 21:
            camera.aim2DPosition = oe.Vec2(20, 14)
            camera.theta = -60.0
        if window.simulationStep == 31:
            raise KeyError("stop")

    window.create(oe.TimerManager).addTimer(script, 0, True)
    with pytest.raises(KeyError):
        window.advance(100, 100)
    asked = rect(unit.screenRect)
    window.advance(0)
    assert asked == rect(unit.screenRect) != shown


def run_child(body):
    tests = str(pathlib.Path(__file__).resolve().parent)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [tests, os.environ.get("PYTHONPATH")])))
    prelude = "import os, signal\nimport omraengine as oe\nfrom support import SMALL\ncontext = oe.Context()\n"
    return subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(body)], capture_output=True, text=True,
                          timeout=60, env=env, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))


@pytest.mark.parametrize("make", ["oe.Window_(SMALL)", "oe.Window_.createWindowless()"])
def test_a_stop_signal_ends_the_call_and_then_reaches_the_script(make):
    """A script that steps in a loop of its own stays stoppable with Ctrl+C."""
    child = run_child(f"""
        window = {make}
        timers = window.create(oe.TimerManager)
        timers.addTimer(lambda: window.simulationStep == 5 and os.kill(os.getpid(), signal.SIGINT), 0, True)
        try:
            while window.simulationStep < 1000:
                window.advance(10, 0)
            print("not interrupted", flush=True)
        except KeyboardInterrupt:
            print("interrupted at", window.simulationStep, flush=True)
        print("after", window.advance(3), flush=True)
    """)
    assert child.stdout.split() == ["interrupted", "at", "5", "after", "3"], child.stderr
