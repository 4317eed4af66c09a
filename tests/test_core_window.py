"""Window and main loop: construction, fixed-step arithmetic, pause, step counts, closing, errors."""
import os
import re
import subprocess
import sys
import types

import pytest

import omraengine as oe
from support import NON_REGULAR_FILES, NUL_PATH_FORMS, SMALL, WRITE_PATH_FORMS, assert_reads_sdl_ticks, run_frames

CLOSED = "This window is closed: its main loop has ended and its SDL window no longer exists"
LOOP_ENDED = ("Trying to access OpenGL functions after the window's main loop has ended: its OpenGL context is gone. "
              "Please create a new Window.")


def owed_steps_model(frame_times, step, speed=1.0, owed=0.0):
    """Simulation time after each frame, for a loop that never drops steps."""
    times, simulated = [], 0
    for frame_time in frame_times:
        owed += frame_time * speed
        steps = int(owed / step)
        owed -= steps * step
        simulated += steps * step
        times.append(simulated)
    return times


class TestConstruction:
    def test_window_without_context_is_refused(self):
        script = ("import omraengine as oe\n"
                  "try:\n    oe.Window_(oe.iVec2(64, 64))\nexcept RuntimeError as e:\n    print(e)\n")
        out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True).stdout
        assert out.strip() == ("Trying to create a window without having initialized Omra, please create a Context "
                               "object in the same scope as the window")

    @pytest.mark.parametrize("version, outcome", [
        # Compared as numbers: a byte-wise comparison would refuse a two-digit major version.
        ("10.0", "created"),
        ("4.5", "created"),
        # A driver that cannot give 3.3 fails the context creation, with SDL's error text.
        ("3.2", "Could not create GL context"),
    ])
    def test_opengl_version_check(self, version, outcome):
        script = ("import omraengine as oe\nc = oe.Context()\n"
                  "try:\n    oe.Window_(oe.iVec2(64, 64))\n    print('created')\n"
                  "except RuntimeError as e:\n    print(e)\n")
        env = dict(os.environ, MESA_GL_VERSION_OVERRIDE=version)
        out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env, check=True).stdout
        assert out.startswith(outcome)

    def test_defaults(self, window):
        assert window.windowSize == SMALL
        assert (window.simulationStepTime, window.simulationTime, window.frameTime) == (16, 0, 0)
        assert (window.simulationSpeedFactor, window.minFPSForAcceleratedSim, window.paused) == (1.0, 30.0, False)
        assert window.dpiZoom == 1.0
        assert isinstance(window.camera, oe.Camera)
        assert window.getSDLWindow() != 0

    def test_absolute_time_is_sdls_tick_count(self, window):
        assert_reads_sdl_ticks(lambda: window.absoluteTime)

    # Past 2^31 and 2^32 ms (24.8 and 49.7 days): the whole 64-bit count, never a wrapped one.
    @pytest.mark.parametrize("ms", [2**31 + 7, 2**32 + 5, 2**40 + 3])
    def test_absolute_time_is_not_cut_to_32_bits(self, window, manual_clock, ms):
        manual_clock.advance(ms - manual_clock.now)
        assert window.absoluteTime == oe.Clock.getAbsoluteTime() == ms

    def test_rectangle_form_and_keywords(self, context):
        window = oe.Window_(windowScreenRect=oe.iVec4(10, 20, 200, 100), windowFlags=0)
        assert window.windowSize == oe.iVec2(200, 100)

    def test_default_rectangle_is_1024_by_768(self, context):
        assert oe.Window_().windowSize == oe.iVec2(1024, 768)

    @pytest.mark.parametrize("make, size", [
        (lambda: oe.Window_(oe.iVec2(0, 0)), "0x0"),
        (lambda: oe.Window_(oe.iVec2(0, 240)), "0x240"),
        (lambda: oe.Window_(oe.iVec2(-1, 0)), "-1x0"),
        (lambda: oe.Window_(oe.iVec4(10, 20, 320, 0)), "320x0"),
    ], ids=["both", "width", "height, default width", "rectangle form"])
    def test_a_side_of_zero_is_refused(self, context, make, size):
        with pytest.raises(ValueError) as raised:
            make()
        assert str(raised.value) == (
            f"Window width and height must not be 0 (a negative one means the default 1024 or 768): got {size}")
        # Nothing was left half made: the next window is whole.
        assert oe.Window_(SMALL).windowSize == SMALL

    @pytest.mark.parametrize("given, size", [((-1, 240), (1024, 240)), ((320, -5), (320, 768))])
    def test_a_negative_side_takes_its_default(self, context, given, size):
        assert oe.Window_(oe.iVec2(*given)).windowSize == oe.iVec2(*size)

    def test_the_default_rectangle_reads_as_code_giving_its_value(self):
        # SDL_WINDOWPOS_UNDEFINED is 0x1FFF0000.
        assert oe.Window_.undefinedPosition == 0x1FFF0000
        shown = re.search(r"windowScreenRect: omraengine\.iVec4 = (.*?), windowFlags", oe.Window_.__init__.__doc__).group(1)
        assert "536805376" not in shown
        assert eval(shown, vars(oe)) == oe.iVec4(0x1FFF0000, 0x1FFF0000, -1, -1)

    def test_component_reaches_its_window(self, window):
        timers = window.create(oe.TimerManager)
        assert timers.window is window
        assert window.getElements() == [timers]

    @pytest.mark.parametrize("value", [0, -16])
    def test_step_time_must_be_positive(self, window, value):
        with pytest.raises(ValueError, match=re.escape("The simulation step time must be a positive number of milliseconds")):
            window.simulationStepTime = value
        assert window.simulationStepTime == 16

    def test_camera_none_is_refused(self, window):
        with pytest.raises(ValueError, match="^Invalid Camera object$"):
            window.camera = None

    def test_camera_can_be_replaced(self, window):
        camera = oe.Camera()
        window.camera = camera
        assert window.camera is camera
        assert camera.getViewportSize == SMALL


class TestLoop:
    # Real milliseconds each frame takes, set by hand: owed time below a step, exactly a step,
    # a slow frame of several steps with a remainder, and remainders that add up to a step.
    FRAME_TIMES = [5, 16, 50, 7, 33, 9, 10, 1]

    def test_steps_follow_the_owed_time_of_each_frame(self, window, manual_clock):
        window.minFPSForAcceleratedSim = 0
        records = []

        def each_frame(index):
            records.append((window.frameTime, window.simulationTime))
            manual_clock.advance(self.FRAME_TIMES[index])

        run_frames(window, 8, each_frame)
        frame_times = [frame_time for frame_time, _ in records]
        # The first frame starts as the loop does; each later one sees the time the one before took.
        assert frame_times == [0] + self.FRAME_TIMES[:7]
        assert [sim for _, sim in records] == owed_steps_model(frame_times, 16)

    def test_speed_factor_multiplies_owed_time(self, window):
        window.minFPSForAcceleratedSim = 0
        window.simulationSpeedFactor = 2.5
        records = []
        run_frames(window, 6, lambda i: records.append((window.frameTime, window.simulationTime)))
        assert [sim for _, sim in records] == owed_steps_model([f for f, _ in records], 16, speed=2.5)

    def test_pause_stops_simulated_time_but_frames_still_update(self, window, manual_clock):
        window.paused = True
        frames = []
        run_frames(window, 5, lambda i: (frames.append(i), manual_clock.advance(20)))
        assert frames == list(range(5))
        assert window.frameTime == 20
        assert window.simulationTime == 0

    @pytest.mark.parametrize("steps", [1, 3])
    def test_run_with_a_step_count_runs_exactly_that_many(self, window, steps):
        window.minFPSForAcceleratedSim = 0
        window.run(steps)
        assert window.simulationTime == 16 * steps
        size, pixels = window.captureFrame()
        assert size == SMALL and len(pixels) == 320 * 240 * 4

    def test_run_zero_renders_nothing_and_closes(self, window):
        updates = []
        window.create(oe.TimerManager).addAbsoluteTimer(lambda: updates.append(1), 0, True)
        window.run(0)
        assert updates == []
        with pytest.raises(RuntimeError, match=re.escape(CLOSED)):
            window.windowSize
        with pytest.raises(RuntimeError, match=re.escape("No frame to capture: this window has not rendered a frame yet")):
            window.captureFrame()

    def test_close_before_run_renders_no_frame(self, window):
        updates = []
        window.create(oe.TimerManager).addAbsoluteTimer(lambda: updates.append(1), 0, True)
        window.close()
        window.run()
        assert updates == []

    def test_closed_window_refuses_what_needs_its_sdl_window(self, window):
        window.run(0)
        for action in (lambda: window.run(), lambda: window.windowSize, lambda: window.getSDLWindow(),
                       lambda: setattr(window, "windowSize", SMALL)):
            with pytest.raises(RuntimeError, match=re.escape(CLOSED)):
                action()

    def test_nested_run_is_refused(self, window):
        caught = []

        def nested():
            try:
                window.run()
            except RuntimeError as error:
                caught.append(str(error))
            window.close()

        window.create(oe.TimerManager).addAbsoluteTimer(nested, 0, False)
        window.run()
        assert caught == ["Cannot call Window::run while the window is already running. Try using a Timer instead"]

    # The second frame owes 100 ms, six steps and 4 ms; the change in its first step ends them
    # there. Dropped, not deferred: the third frame owes its own 16 ms at the new speed and the 4.
    @pytest.mark.parametrize("new_speed, third_frame_steps", [(1.5, 1), (0.5, 0)])
    def test_speed_change_during_steps_drops_the_rest_of_the_frame(self, window, manual_clock, new_speed,
                                                                    third_frame_steps):
        window.minFPSForAcceleratedSim = 0
        frame_times = []  # of each frame, as its components' update sees it
        steps_by_frame = {}
        timers = window.create(oe.TimerManager)

        def step():
            frame = len(frame_times)
            steps_by_frame[frame] = steps_by_frame.get(frame, 0) + 1
            if frame == 1 and steps_by_frame[1] == 1:
                window.simulationSpeedFactor = new_speed

        def next_frame():
            frame_times.append(window.frameTime)
            manual_clock.advance(100 if len(frame_times) == 1 else 16)

        timers.addTimer(step, 0, True)
        timers.addAbsoluteTimer(next_frame, 0, True)
        window.run(12)
        assert frame_times[:3] == [0, 100, 16]
        assert steps_by_frame[1] == 1
        assert steps_by_frame.get(2, 0) == third_frame_steps

    # Every frame owes many steps of 20 ms. The time each frame's update takes, set by hand, counts
    # as its render time in the estimate: with 10 ms it is 30 ms after the first step, within the
    # 1000/30 ms of the default floor, and 90 after the second; with 15 ms, 35 after the first.
    @pytest.mark.parametrize("update_ms, steps", [(10, 2), (15, 1)])
    def test_slow_steps_are_dropped_under_the_frame_rate_floor(self, window, manual_clock, update_ms, steps):
        window.simulationSpeedFactor = 4.0
        sim_per_frame = []
        timers = window.create(oe.TimerManager)
        timers.addTimer(lambda: manual_clock.advance(20), 0, True)
        run_frames(window, 6, lambda i: (sim_per_frame.append(window.simulationTime), manual_clock.advance(update_ms)))
        deltas = [b - a for a, b in zip(sim_per_frame, sim_per_frame[1:])]
        assert deltas == [steps * 16] * 5

    # Each step costs STEP_COST ms of real time, set by hand, and nothing else moves the clock: the
    # floor's estimate of the frame's steps is then exact. After the (i + 1)-th step it is the time
    # so far scaled by (i + 1) / i: 1, 4, 4.5, 5.33, 6.25 and 7.2 step costs after steps 1 to 6.
    # The budgets lie far from every estimate: the render time the estimate adds is real, but
    # milliseconds against these thousands.
    STEP_COST = 10_000

    @pytest.mark.parametrize("budget, steps", [(0.5, 1), (2.5, 2), (5.0, 4), (7.0, 6)])
    def test_frame_rate_floor_drops_the_steps_its_estimate_puts_past_the_budget(self, window, manual_clock, budget,
                                                                                  steps):
        window.minFPSForAcceleratedSim = 1000 / (budget * self.STEP_COST)
        steps_by_frame = [0]
        timers = window.create(oe.TimerManager)

        def step():
            steps_by_frame[-1] += 1
            manual_clock.advance(self.STEP_COST)

        def next_frame(index):
            steps_by_frame.append(0)
            # Ten steps owed by the next frame, and many more by those after it.
            manual_clock.advance(10 * 16)

        timers.addTimer(step, 0, True)
        run_frames(window, 4, next_frame)
        # The first frame owes nothing: no time passed since the loop started.
        assert steps_by_frame[:4] == [0, steps, steps, steps]

    def test_floor_of_zero_keeps_every_step(self, window, manual_clock):
        window.simulationSpeedFactor = 4.0
        window.minFPSForAcceleratedSim = 0
        records = []
        timers = window.create(oe.TimerManager)
        # Steps of 10 ms estimate past 1000/30 ms after the second step of a frame.
        timers.addTimer(lambda: manual_clock.advance(10), 0, True)
        run_frames(window, 5, lambda i: (records.append((window.frameTime, window.simulationTime)),
                                         manual_clock.advance(16)))
        assert [sim for _, sim in records] == owed_steps_model([f for f, _ in records], 16, speed=4.0)
        assert records[-1][1] > 100 * 16

    def test_exception_in_the_loop_closes_the_window_and_reaches_the_caller(self, window):
        def fail():
            raise LookupError("from a timer")

        window.create(oe.TimerManager).addAbsoluteTimer(fail, 0, False)
        with pytest.raises(LookupError, match="^from a timer$"):
            window.run()
        with pytest.raises(RuntimeError, match=re.escape(CLOSED)):
            window.windowSize
        with pytest.raises(RuntimeError, match=f"^{re.escape(LOOP_ENDED)}$"):
            oe.Camera().getViewportSize = oe.iVec2(8, 8)


class TestContexts:
    def test_second_window_reuses_the_context(self, context):
        first = oe.Window_(SMALL)
        second = oe.Window_(oe.iVec2(160, 120))
        run_frames(second, 2)
        assert second.captureFrame()[0] == oe.iVec2(160, 120)
        del first

    def test_new_window_after_a_loop_ended_gets_a_fresh_context(self, context):
        first = oe.Window_(SMALL)
        first.run(1)
        second = oe.Window_(SMALL)
        run_frames(second, 2)
        assert second.captureFrame()[0] == SMALL

    def test_context_log_lines(self):
        script = ("import omraengine as oe\n"
                  "c = oe.Context()\nw = oe.Window_(oe.iVec2(64, 64))\nw.close()\nw.run()\n")
        err = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True).stderr
        lines = [line for line in err.splitlines() if line.startswith("INFO: ")]
        assert lines == ["INFO: Initializing Omra Engine", "INFO: Creating window", "INFO: Requested close",
                         "INFO: Running", "INFO: Closing window", "INFO: Shutting down Omra Engine"]


class TestAfterTheLoopEnded:
    # Each makes what needs an OpenGL context, from parts made while the window was open.
    @pytest.mark.parametrize("make", [
        lambda world: oe.Texture(),
        lambda world: world.units.create(oe.Unit, world.asset, oe.Vec2(2, 2)),
        lambda world: world.terrain.loadTexture("anything.png"),
    ], ids=["texture", "unit", "terrain texture"])
    def test_opengl_objects_say_that_the_loop_ended(self, window, make):
        world = types.SimpleNamespace(terrain=window.create(oe.Heightmap, oe.iVec2(4, 4)), asset=oe.UnitAsset())
        world.units = window.create(oe.UnitManager, world.terrain)
        window.run(0)
        with pytest.raises(RuntimeError) as raised:
            make(world)
        assert str(raised.value) == LOOP_ENDED

    @pytest.mark.parametrize("create", [
        lambda window, terrain: window.create(oe.TimerManager),
        lambda window, terrain: window.create(oe.EventManager),
        lambda window, terrain: window.create(oe.Heightmap, oe.iVec2(2, 2)),
        lambda window, terrain: window.createAt(oe.UnitManager, 0, terrain),
        lambda window, terrain: window.create(oe.UIManager_),
        lambda window, terrain: oe.Heightmap(window, oe.iVec2(2, 2)),
    ], ids=["timers", "events", "terrain", "units at an index", "interface", "terrain made directly"])
    def test_components_are_refused_on_a_closed_window(self, window, create):
        terrain = window.create(oe.Heightmap, oe.iVec2(2, 2))
        window.run(0)
        with pytest.raises(RuntimeError) as raised:
            create(window, terrain)
        assert str(raised.value) == CLOSED
        assert window.getElements() == [terrain]


class TestCapture:
    def test_capture_inside_the_loop_and_after(self, window, tmp_path):
        inside = []
        run_frames(window, 3, lambda i: inside.append(window.captureFrame()) if i == 2 else None)
        size, pixels = inside[0]
        assert size == SMALL and len(pixels) == 320 * 240 * 4
        assert pixels[3::4] == b"\xff" * (320 * 240), "the screen is opaque"
        assert window.captureFrame()[0] == SMALL
        path = tmp_path / "shot.png"
        window.saveScreenshot(str(path))
        assert path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"

    def test_capture_before_any_frame_is_refused(self, window):
        with pytest.raises(RuntimeError, match=re.escape("No frame to capture: this window has not rendered a frame yet")):
            window.captureFrame()

    def test_resize_keeps_the_screen_showing_the_live_scene(self, window):
        # A red field under a top-down camera turns blue after the resize: the screen must show
        # the live scene at the new size, not the scene texture it showed before.
        field = window.create(oe.Heightmap, oe.iVec2(40, 40))
        field.setColors([oe.Color(200, 40, 30, 255)] * (41 * 41))
        camera = window.camera
        camera.targetPosition = oe.Vec3(20, 20, 10)
        camera.targetUpVector = oe.Vec3(0, 1, 0)
        camera.targetDirection = oe.Vec3(0, 0, -1)

        def each_frame(index):
            if index == 1:
                window.windowSize = oe.iVec2(200, 150)
            if index == 2:
                field.setColors([oe.Color(30, 60, 210, 255)] * (41 * 41))

        run_frames(window, 5, each_frame)
        size, pixels = window.captureFrame()
        assert size == oe.iVec2(200, 150) and len(pixels) == 200 * 150 * 4
        assert window.camera.getViewportSize == oe.iVec2(200, 150)
        for x, y in [(5, 5), (100, 75), (194, 144)]:
            r, g, b, a = pixels[(y * 200 + x) * 4:(y * 200 + x) * 4 + 4]
            assert r < 50 and abs(b - 210) <= 15 and a == 255, (x, y, (r, g, b, a))

    def test_screenshot_to_a_bad_path_raises(self, window, tmp_path):
        window.run(1)
        path = tmp_path / "missing" / "shot.png"
        with pytest.raises(RuntimeError, match="^" + re.escape(f"Unable to save screenshot to {path}: No such file or directory") + "$"):
            window.saveScreenshot(str(path))

    @pytest.mark.parametrize("form", WRITE_PATH_FORMS)
    def test_screenshot_paths_take_every_form_of_path(self, window, tmp_path, form):
        window.run(1)
        path = WRITE_PATH_FORMS[form](tmp_path, "shot.png")
        window.saveScreenshot(path)
        with open(path, "rb") as written:
            assert written.read(8) == b"\x89PNG\r\n\x1a\n"

    @pytest.mark.parametrize("form", NUL_PATH_FORMS)
    def test_screenshot_path_holding_a_nul_byte_is_refused(self, window, tmp_path, form):
        window.run(1)
        with pytest.raises(ValueError, match="^embedded null byte$"):
            window.saveScreenshot(NUL_PATH_FORMS[form](tmp_path / "shot.png"))
        assert list(tmp_path.iterdir()) == []

    @pytest.mark.parametrize("kind", NON_REGULAR_FILES)
    def test_screenshot_onto_what_is_not_a_regular_file_is_refused(self, window, tmp_path, kind):
        window.run(1)
        path = NON_REGULAR_FILES[kind](tmp_path)
        with pytest.raises(RuntimeError, match="^" + re.escape(f"Unable to save screenshot to {path}: not a regular file") + "$"):
            window.saveScreenshot(path)

    @pytest.mark.parametrize("value", [5, None, ["shot.png"]])
    def test_screenshot_path_of_another_type_is_a_type_error(self, window, value):
        window.run(1)
        with pytest.raises(TypeError, match=re.escape("saveScreenshot(): incompatible function arguments")):
            window.saveScreenshot(value)
