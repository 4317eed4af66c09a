"""Window setters: refused values leave the window as it was and working, and no value a script
can set freezes the loop or wraps its time."""
import math
import re

import pytest

import omraengine as oe
from support import SMALL, run_frames

CLOSED = "This window is closed: its main loop has ended and its SDL window no longer exists"
NO_CONTEXT = ("This window has no OpenGL context: the main loop of another window ended and released it. "
              "Please create a new Window")


def outside_gl_limits(what, width, height):
    return (re.escape(f"{what} size {width}x{height} is outside 1..") + r"[0-9]+" +
            re.escape(", the sides OpenGL can draw into") + "$")


class TestWindowSize:
    @pytest.mark.parametrize("width, height", [(60000, 60000), (20000, 300), (300, 20000), (0, 100), (100, -1)])
    def test_size_opengl_cannot_draw_into_is_refused_and_changes_nothing(self, window, width, height):
        camera = window.camera
        with pytest.raises(ValueError, match=outside_gl_limits("Window", width, height)):
            window.windowSize = oe.iVec2(width, height)
        assert window.windowSize == SMALL
        assert window.camera is camera and camera.getViewportSize == SMALL
        # The loop still swaps buffers and shows the scene at the old size.
        window.run(1)
        assert window.captureFrame()[0] == SMALL

    def test_camera_installed_after_a_refused_size_works(self, window):
        with pytest.raises(ValueError):
            window.windowSize = oe.iVec2(20000, 300)
        window.camera = oe.Camera()
        window.run(1)
        assert window.camera.getViewportSize == SMALL
        assert window.captureFrame()[0] == SMALL


def close_by_running(window, context):
    window.run(0)


def release_by_another_loop(window, context):
    oe.Window_(oe.iVec2(64, 48)).run(0)


class TestCamera:
    @pytest.mark.parametrize("setup, exception, message", [
        (close_by_running, RuntimeError, CLOSED),
        (release_by_another_loop, RuntimeError, NO_CONTEXT),
    ], ids=["window closed", "context released"])
    def test_refused_camera_leaves_the_previous_one_installed(self, window, context, setup, exception, message):
        previous = window.camera
        setup(window, context)
        with pytest.raises(exception, match=re.escape(message)):
            window.camera = oe.Camera()
        assert window.camera is previous
        assert previous.getViewportSize == SMALL

    def test_camera_follows_a_resize(self, window):
        window.windowSize = oe.iVec2(200, 100)
        window.camera = oe.Camera()
        assert window.camera.getViewportSize == oe.iVec2(200, 100)
        window.run(1)
        assert window.captureFrame()[0] == oe.iVec2(200, 100)


FINITE_NOT_NEGATIVE = "{} must be a finite number, not negative"


class TestTimeProperties:
    @pytest.mark.parametrize("name, label, default", [
        ("simulationSpeedFactor", "The simulation speed factor", 1.0),
        ("minFPSForAcceleratedSim", "The minimum frame rate for accelerated simulation", 30.0),
    ])
    @pytest.mark.parametrize("value", [math.nan, math.inf, -math.inf, -1.0, 1e39])
    def test_non_finite_and_negative_values_are_refused(self, window, name, label, default, value):
        with pytest.raises(ValueError, match="^" + re.escape(FINITE_NOT_NEGATIVE.format(label)) + "$"):
            setattr(window, name, value)
        assert getattr(window, name) == default

    @pytest.mark.parametrize("name", ["simulationSpeedFactor", "minFPSForAcceleratedSim"])
    def test_zero_is_accepted(self, window, name):
        setattr(window, name, 0.0)
        assert getattr(window, name) == 0.0

    def test_huge_speed_runs_at_most_the_frame_cap_of_steps(self, window):
        window.simulationSpeedFactor = 1e12
        window.minFPSForAcceleratedSim = 0
        times = []

        def each_frame(frame):
            times.append(window.simulationTime)
            # Any frame that took a millisecond owes far more than the cap: one is enough.
            if window.simulationTime > 0:
                window.close()

        run_frames(window, 1000, each_frame)
        assert window.simulationTime > 0
        steps_per_frame = [(later - earlier) // 16 for earlier, later in zip([0] + times, times + [window.simulationTime])]
        assert max(steps_per_frame) == oe.Window_.maxStepsPerFrame

    def test_simulation_time_does_not_wrap_at_32_bits(self, window):
        longest = 2 ** 31 - 1
        window.simulationStepTime = longest
        window.simulationSpeedFactor = 1e10
        window.run(2)
        assert window.simulationTime == 2 * longest
