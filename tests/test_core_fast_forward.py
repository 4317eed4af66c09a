"""Fast-forward runs: steps follow each other without real time, none is dropped, timers fire
as in a real-time run, frames come every `renderEvery` steps and after the last one, the match
ends as it does in a rendered run; and with no display the engine renders offscreen."""
import os
import re
import subprocess
import sys

import pytest

import omraengine as oe
from skirmish_support import EXAMPLES, skirmish
from support import SMALL
from terrain_view import View, pixel


def play(seed, steps, render_every, units=300):
    context = oe.Context(seed)
    window = oe.Window_(SMALL)
    window.minFPSForAcceleratedSim = 0
    window.simulationSpeedFactor = 50
    match = skirmish.Skirmish(window, units)
    hashes = skirmish.hashes_at(window, match, steps, render_every)
    del context
    return [hashes[s] for s in steps]


def test_fast_forward_ends_the_match_a_rendered_run_ends():
    steps = [100, 1000]
    rendered = play(21, steps, None)
    assert play(21, steps, 0) == rendered
    assert play(21, steps, 7) == rendered


def frames_and_timers(window, steps, render_every):
    """(simulationStep at each rendered frame, simulationTime at each firing of a 0.1 s timer)."""
    frames, firings = [], []
    timers = window.create(oe.TimerManager)
    timers.addTimer(lambda: firings.append(window.simulationTime), 0.1, True)
    timers.addAbsoluteTimer(lambda: frames.append(window.simulationStep), 0, True)
    window.run(steps, render_every)
    return frames, firings


@pytest.mark.parametrize("render_every, frames", [(0, [35]), (10, [10, 20, 30, 35]), (35, [35]), (1, list(range(1, 36)))])
def test_frames_come_every_render_every_steps_and_after_the_last(window, render_every, frames):
    seen, _ = frames_and_timers(window, 35, render_every)
    assert seen == frames
    assert window.simulationTime == 35 * 16


def test_timers_fire_as_in_a_real_time_run(context):
    fast = frames_and_timers(oe.Window_(SMALL), 100, 0)[1]
    real = oe.Window_(SMALL)
    real.minFPSForAcceleratedSim = 0
    real.simulationSpeedFactor = 50
    assert frames_and_timers(real, 100, None)[1] == fast
    assert len(fast) > 10


def test_no_step_is_dropped_by_the_frame_rate_floor_or_the_speed(window, manual_clock):
    """Each step takes longer than a 30 fps frame allows: a real-time run would drop steps."""
    steps = []
    window.simulationSpeedFactor = 0.0
    timers = window.create(oe.TimerManager)
    timers.addTimer(lambda: (steps.append(window.simulationStep), manual_clock.advance(40)), 0, True)
    window.run(12, 0)
    assert steps == list(range(1, 13))
    assert window.simulationTime == 12 * 16


def test_the_frame_after_the_run_shows_the_current_state(window):
    terrain = window.create(oe.Heightmap, oe.iVec2(4, 4))
    View.top_down(window, 2.0, 2.0, 6.0)
    blue = [oe.Color(20, 40, 230, 255)] * 25
    timers = window.create(oe.TimerManager)
    timers.addTimer(lambda: terrain.setColors(blue), 0.5, False)
    window.run(40, 0)
    r, g, b, _ = pixel(window.captureFrame(), SMALL.x // 2, SMALL.y // 2)
    assert b > 100 and b > 2 * r and b > 2 * g


def test_paused_fast_forward_renders_without_steps_until_resumed(window):
    frames = []
    timers = window.create(oe.TimerManager)

    def frame():
        frames.append(window.simulationStep)
        if len(frames) == 3:
            window.paused = False

    timers.addAbsoluteTimer(frame, 0, True)
    window.paused = True
    window.run(5, 0)
    assert frames == [0, 0, 0, 5]


@pytest.mark.parametrize("render_every", [-1, -100])
def test_a_negative_render_every_is_refused_and_the_window_still_runs(window, render_every):
    message = "renderEvery must be 0 (render after the last step only) or a positive number of steps"
    with pytest.raises(ValueError, match=re.escape(message)):
        window.run(3, render_every)
    window.run(3, 0)
    assert window.simulationStep == 3


@pytest.mark.no_display
def test_a_headless_run_needs_no_display(tmp_path):
    """With DISPLAY unset and no video driver asked for, the engine renders offscreen, and the
    match ends as it does on the X display of the session."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
    shot = tmp_path / "headless.png"
    args = [sys.executable, str(EXAMPLES / "skirmish.py"), "--seed", "3", "--steps", "300", "--units", "100"]
    headless = subprocess.run(args + ["--render-every", "0", "--screenshot", str(shot)], env=env,
                              capture_output=True, text=True, timeout=300, check=True)
    assert "No display: rendering offscreen" in headless.stderr + headless.stdout
    assert shot.stat().st_size > 1000
    hash_line = [line for line in headless.stdout.splitlines() if line.startswith("seed=")]
    assert len(hash_line) == 1


def test_the_headless_match_ends_as_on_the_display(tmp_path):
    args = [sys.executable, str(EXAMPLES / "skirmish.py"), "--seed", "3", "--steps", "300", "--units", "100"]
    headless_env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
    runs = [subprocess.run(args + extra, env=env, capture_output=True, text=True, timeout=300, check=True).stdout
            for extra, env in ((["--render-every", "0"], headless_env), ([], dict(os.environ)))]
    finals = [[line for line in out.splitlines() if line.startswith("seed=")] for out in runs]
    assert len(finals[0]) == 1 and finals[0] == finals[1]
