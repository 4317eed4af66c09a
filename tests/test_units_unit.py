"""Units: orientation, the three target and direction setters, movement to targets, following,
wrapping, the animation clock, and the values scripts may not give."""
import gc
import math
import os
import re

import pytest
from PIL import Image

import omraengine as oe
from support import run_frames
from unit_world import World, placeholder, sheet_asset


@pytest.fixture
def world(window):
    return World(window)


def approx_vec(v, x, y, tol=1e-4):
    return v.x == pytest.approx(x, abs=tol) and v.y == pytest.approx(y, abs=tol)


class TestOrientation:
    @pytest.mark.parametrize("written, read", [(-30, 330), (725, 5), (-360, 360), (0, 0), (360, 0), (-720, 360), (359.5, 359.5)])
    def test_writes_are_normalised(self, world, written, read):
        unit = world.unit(placeholder(), 1, 1)
        unit._orientation = written
        assert unit._orientation == pytest.approx(read)

    def test_initial_orientation_is_in_range(self, world):
        orientations = {world.unit(placeholder(), 1, 1)._orientation for _ in range(20)}
        assert all(0 <= o < 360 for o in orientations)
        assert len(orientations) > 1

    # The default camera looks along +x: its angle is 180. The other looks north and down.
    @pytest.mark.parametrize("camera_direction, angle", [((1, 0, 0), 180), ((0, -0.7071068, -0.7071068), 90)])
    @pytest.mark.parametrize("direction, world_angle", [((1, 0), 0), ((1, 1), 45), ((0, 1), 90), ((-1, 0), 180), ((0, -1), 270), ((3, -3), 315)])
    def test_moving_units_face_their_direction_relative_to_the_camera(self, tmp_path, world, camera_direction, angle,
                                                                       direction, world_angle):
        world.window.camera.targetDirection = oe.Vec3(*camera_direction)
        unit = world.unit(sheet_asset(tmp_path, [5 * 3]), 5, 5)  # 3 steps in 8 orientations
        unit.direction = oe.Vec2(*direction)
        run_frames(world.window, 2)
        expected = (world_angle - angle) % 360
        assert unit._orientation == pytest.approx(expected, abs=1e-3)
        group = (8 - int(round(expected / 45) + 0.5)) % 8
        assert unit.currentAnimationOrientation == group
        assert unit.currentSprite == group * 3 + unit.currentAnimFrame

    # Halfway between two of the 45-degree groups an orientation goes to the farther multiple,
    # as C++'s round does (Python's round would go to the even one).
    @pytest.mark.parametrize("orientation, group", [
        (0, 0), (22.49, 0), (22.5, 7), (67.5, 6), (157.5, 4), (202.5, 3), (337.5, 0), (359.9, 0),
    ])
    def test_orientation_groups_round_halfway_away_from_zero(self, tmp_path, world, orientation, group):
        unit = world.unit(sheet_asset(tmp_path, [5 * 3]), 5, 5)

        def each_frame(frame):
            # After the first frame has turned the unit to the camera's angle, which then stays.
            if frame == 0:
                unit._orientation = orientation

        run_frames(world.window, 2, each_frame)
        assert unit._orientation == pytest.approx(orientation)
        assert unit.currentAnimationOrientation == group

    # The units turn before the timers tick. First update at angle 180 (from 0): 100 - 180 -> 280.
    # Then a camera looking along -y has angle 90: 280 + 180 - 90 -> 10. One looking straight
    # down has no angle: the units keep their facing.
    @pytest.mark.parametrize("new_direction, seen_orientations", [
        ((0, -1, 0), [280, 10, 10]),
        ((0, 0, -1), [280, 280, 280]),
    ], ids=["turning camera", "camera looking straight down"])
    def test_standing_unit_keeps_its_world_facing(self, world, new_direction, seen_orientations):
        unit = world.unit(placeholder(), 5, 5)
        unit._orientation = 100
        camera = world.window.camera
        seen = []

        def each_frame(frame):
            seen.append(unit._orientation)
            camera.targetDirection = oe.Vec3(*new_direction)

        run_frames(world.window, 3, each_frame)
        assert seen == pytest.approx(seen_orientations)


SETTERS = {
    "point": (lambda unit, other: unit.setTarget(oe.Vec2(8, 5)), True),
    "unit": (lambda unit, other: unit.setTarget(other), False),
    "no unit": (lambda unit, other: unit.setTarget(None), False),
    "direction": (lambda unit, other: setattr(unit, "direction", oe.Vec2(0, 3)), False),
}


class TestTargetsAndDirections:
    @pytest.mark.parametrize("form", SETTERS)
    @pytest.mark.parametrize("speed, broadcasts", [(0, 1), (2, 0)])
    def test_only_a_standing_unit_is_told(self, world, form, speed, broadcasts):
        setter, stops_on_reach = SETTERS[form]
        unit, other = world.unit(placeholder(), 5, 5), world.unit(placeholder(), 5, 9)
        unit.stopOnReachTarget = not stops_on_reach
        unit.speed = speed
        calls = []
        unit.onTargetOrDirectionSet.bind(lambda: calls.append(1))
        setter(unit, other)
        assert len(calls) == broadcasts
        assert unit.stopOnReachTarget is stops_on_reach

    @pytest.mark.parametrize("form, direction, target", [
        ("point", (1, 0), (8, 5)), ("unit", (0, 1), (5, 9)), ("direction", (0, 1), None),
    ("no unit", (-math.sqrt(0.5), -math.sqrt(0.5)), None)])  # no unit: the direction stays
    def test_direction_and_target(self, world, form, direction, target):
        unit, other = world.unit(placeholder(), 5, 5), world.unit(placeholder(), 5, 9)
        unit.setTarget(oe.Vec2(1, 1))
        SETTERS[form][0](unit, other)
        assert approx_vec(unit.direction, *direction)
        if target is None:
            with pytest.raises(RuntimeError, match="^No valid target$"):
                unit.getTargetPosition()
        else:
            assert approx_vec(unit.getTargetPosition(), *target)

    def test_target_at_the_unit_itself_gives_no_direction(self, world):
        unit = world.unit(placeholder(), 5, 5)
        unit.setTarget(oe.Vec2(5, 5))
        assert unit.direction == oe.Vec2(0, 0)
        assert unit.hasReachedTarget()

    def test_huge_directions_are_normalised(self, world):
        unit = world.unit(placeholder(), 5, 5)
        unit.direction = oe.Vec2(3e38, 3e38)
        assert approx_vec(unit.direction, math.sqrt(0.5), math.sqrt(0.5))
        unit.setTarget(oe.Vec2(-3e38, 5))
        assert approx_vec(unit.direction, -1, 0)

    def test_arrival_stepping_100_ms(self, world):
        unit = world.unit(placeholder(), 1, 5)
        unit.speed = 2
        unit.setTarget(oe.Vec2(4, 5))
        stops, trace = [], []
        unit.onStoppedMoving.bind(lambda: stops.append(unit.position.x))
        world.run_steps(16, lambda n: trace.append((n, unit.speed, unit.position.x)))
        # 0.2 per step: step 14 starts 0.4 from the target, stops, and still moves during it.
        first_stop = next(n for n, speed, _ in trace if speed == 0)
        assert first_stop == 14
        assert trace[12][2] == pytest.approx(3.6, abs=1e-4)
        assert trace[13][2] == pytest.approx(3.8, abs=1e-4)
        assert trace[15][2] == pytest.approx(3.8, abs=1e-4)
        assert len(stops) == 1
        assert unit.hasReachedTarget() and not unit.stopOnReachTarget
        assert approx_vec(unit.getTargetPosition(), 4, 5)

    # Every step here covers at least the acceptance radius: the step that would reach or pass
    # the target ends on it, and the next one stops the unit there, whichever order sent it.
    @pytest.mark.parametrize("order", ["setTarget", "moveTo"])
    @pytest.mark.parametrize("step_ms", [16, 50, 100])
    @pytest.mark.parametrize("speed", [50, 199, 400, 1000, 1e6])
    def test_a_fast_unit_stops_exactly_on_its_target(self, window, order, step_ms, speed):
        world = World(window, cells=(32, 32), step_ms=step_ms)
        unit = world.unit(placeholder(), 5, 5)
        unit.speed = speed
        stops, trace = [], []
        unit.onStoppedMoving.bind(lambda: stops.append(unit.speed))
        getattr(unit, order)(oe.Vec2(20, 20))
        steps_to_cover = math.ceil(math.dist((5, 5), (20, 20)) / (speed * step_ms / 1000))
        world.run_steps(steps_to_cover + 4, lambda n: trace.append((unit.position.x, unit.position.y)))
        assert trace[steps_to_cover - 1:] == [(20, 20)] * 5
        assert all(x == y and 5 < x <= 20 for x, y in trace), "straight at the target, never past it"
        assert stops == [0] and unit.speed == 0

    def test_follower_catches_up_and_slows_to_its_still_target(self, world):
        leader, follower = world.unit(placeholder(), 10, 5), world.unit(placeholder(), 5, 5)
        follower.speed = 2
        follower.setTarget(leader)
        world.run_steps(40)
        assert follower.position.x == pytest.approx(9.6, abs=1e-3)  # stops once inside 0.5
        assert follower.speed == 2 and not follower.stopOnReachTarget

    def test_follower_loses_a_deleted_target(self, world):
        leader, follower = world.unit(placeholder(), 10, 5), world.unit(placeholder(), 5, 5)
        follower.speed = 1
        follower.setTarget(leader)
        stops, trace = [], []
        follower.onStoppedMoving.bind(lambda: stops.append(1))

        def after(n):
            trace.append((follower.speed, follower.position.x))
            if n == 2:
                leader.delete()

        world.run_steps(4, after)
        assert trace[1] == (1, pytest.approx(5.2))
        # The step that finds the target gone still moves at the speed it started with.
        assert trace[2] == (0, pytest.approx(5.3)) and trace[3] == (0, pytest.approx(5.3))
        assert len(stops) == 1
        with pytest.raises(RuntimeError, match="^No valid target$"):
            follower.getTargetPosition()

    def test_stop_moving_keeps_the_target(self, world):
        unit = world.unit(placeholder(), 1, 5)
        unit.speed = 3
        unit.setTarget(oe.Vec2(4, 5))
        calls = []
        unit.onStoppedMoving.bind(lambda: calls.append(1))
        unit.stopMoving()
        assert unit.speed == 0 and calls == [1]
        assert approx_vec(unit.getTargetPosition(), 4, 5)


def anonymous_resident_mib():
    """Heap and driver memory: unlike the whole resident size, no library page the kernel may
    drop and read again is counted."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("RssAnon:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no RssAnon line")


class TestLifetime:
    # The C++ test of the same leak, which counts textures rather than memory, runs under the
    # sanitizer too.
    @pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                        reason="the address sanitizer keeps freed memory resident in its quarantine")
    def test_units_that_fought_each_other_let_go_of_their_asset_when_deleted(self, tmp_path, world):
        """Rounds of a new asset with a 512 x 512 texture, two of its units going for each other,
        both deleted: each round's asset and texture, some 1.3 MiB, must go with its units."""
        image = tmp_path / "large.png"
        Image.frombytes("RGBA", (512, 512), bytes((90, 120, 30, 255)) * (512 * 512)).save(image)

        def fight():
            asset = oe.UnitAsset(str(image))
            a, b = world.unit(asset, 2, 2), world.unit(asset, 3, 3)
            a.setTarget(b)
            b.setTarget(a)
            a.delete()
            b.delete()

        for _ in range(3):
            fight()
        gc.collect()
        before = anonymous_resident_mib()
        for _ in range(40):
            fight()
        # The loop makes the context current: names that waited for it are deleted.
        world.run_steps(1)
        gc.collect()
        assert world.units.getElements() == []
        assert anonymous_resident_mib() - before < 20


class TestMovement:
    @pytest.mark.parametrize("wrap", [True, False])
    def test_leaving_the_terrain(self, window, wrap):
        world = World(window, cells=(10, 10))
        world.units.unitsCanWrapAroundWorld = wrap
        unit = world.unit(placeholder(), 9.95, 5)
        unit.speed = 1
        unit.direction = oe.Vec2(1, 0)
        teleports, stops = [], []
        unit.onTeleported.bind(lambda p: teleports.append((p.x, p.y)))
        unit.onStoppedMoving.bind(lambda: stops.append(1))
        world.run_steps(1)
        if wrap:
            assert approx_vec(unit.position, 0.05, 5)
            assert teleports == [(pytest.approx(10.05), 5)]
            assert stops == [] and unit.speed == 1
        else:
            assert approx_vec(unit.position, 9.95, 5)
            assert teleports == [] and stops == [1] and unit.speed == 0

    def test_a_non_navigable_cell_stops_the_unit(self, world):
        world.terrain.setIsNavigable(oe.iVec2(6, 5), False)
        unit = world.unit(placeholder(), 5.5, 5.5)
        unit.speed = 4
        unit.direction = oe.Vec2(1, 0)
        world.run_steps(3)
        assert approx_vec(unit.position, 5.9, 5.5) and unit.speed == 0

    def test_height_follows_the_terrain(self, world):
        world.terrain.setHeight(oe.iVec2(3, 3), 2.0)
        unit = world.unit(placeholder(), 2, 3)
        unit.speed = 10
        unit.setTarget(oe.Vec2(3, 3))
        heights = []
        world.run_steps(1, lambda n: heights.append(world.terrain.getHeight(unit.position)))
        assert approx_vec(unit.position, 3, 3)
        assert heights == [pytest.approx(2.0)]


class TestAnimation:
    def test_ten_steps_with_a_replay_delay(self, tmp_path, world):
        unit = world.unit(sheet_asset(tmp_path, [5 * 10], [1.0], [0.25]), 5, 5)
        calls = []
        trace = []
        unit.startAnimation(0, lambda: calls.append(unit.currentAnimFrame))
        world.run_steps(12, lambda n: trace.append((unit.currentAnimFrame, len(calls))))
        assert trace[:9] == [(n, 0) for n in range(1, 10)]
        assert trace[9] == (9, 0) and trace[10] == (9, 0)
        assert trace[11] == (0, 1)
        assert calls == [9]  # the callback runs before the clock wraps

    # The last step is reached after step 9; a delay of whole steps then runs out exactly at a
    # step's end, and that step restarts the animation rather than hold the last step once more.
    @pytest.mark.parametrize("delay, restart_step", [(0.1, 10), (0.2, 11), (0.3, 12)])
    def test_the_step_that_ends_the_replay_delay_restarts_the_animation(self, tmp_path, world, delay, restart_step):
        asset = sheet_asset(tmp_path, [5 * 10], [1.0], [delay])
        assert asset.getReplayDelay(0) == (restart_step - 9) * 100
        unit = world.unit(asset, 5, 5)
        calls = []
        trace = []
        unit.startAnimation(0, lambda: calls.append(len(trace) + 1))
        world.run_steps(restart_step + 1, lambda n: trace.append((unit.currentAnimFrame, len(calls))))
        assert trace[8:] == [(9, 0)] * (restart_step - 9) + [(0, 1), (1, 1)]
        assert calls == [restart_step]

    # Ten steps of 100 ms and a delay of 250 ms, a cycle of 1250 ms, in simulation steps that do
    # not divide it: the time past the delay's end carries into the restarted animation, and a
    # step as long as the animation without its delay, or as the whole cycle, lands where a cycle
    # that includes the delay puts it. Each row: (frame, callbacks so far) after each step.
    @pytest.mark.parametrize("step_ms, trace", [
        # Step 8 ends 50 ms past the delay: the restart is 50 ms into its first step.
        (150, [(1, 0), (3, 0), (4, 0), (6, 0), (7, 0), (9, 0), (9, 0), (0, 1), (2, 1)]),
        # 1000 ms: the last step held, 100 ms into the delay; then 850 ms past the delay's end.
        (1000, [(9, 0), (8, 1), (7, 2)]),
        # A whole cycle brings the animation back where it was.
        (1250, [(0, 0), (0, 0), (0, 0)]),
    ], ids=["150 ms", "1000 ms", "1250 ms"])
    def test_the_delay_belongs_to_the_cycle_in_steps_of_any_length(self, tmp_path, window, step_ms, trace):
        world = World(window, step_ms=step_ms)
        unit = world.unit(sheet_asset(tmp_path, [5 * 10], [1.0], [0.25]), 5, 5)
        calls = []
        unit.startAnimation(0, lambda: calls.append(1))
        seen = []
        world.run_steps(len(trace), lambda n: seen.append((unit.currentAnimFrame, len(calls))))
        assert seen == trace

    def test_replay_delay_ms_is_kept_while_the_last_step_is_held(self, tmp_path, world):
        unit = world.unit(sheet_asset(tmp_path, [5 * 10], [1.0], [0.25]), 5, 5)
        assert unit.currentAnimFrame == 0
        frames = []
        world.run_steps(12, lambda n: frames.append(unit.currentAnimFrame))
        assert frames[-3:] == [9, 9, 0]

    def test_speed_factor_and_pause(self, tmp_path, world):
        unit = world.unit(sheet_asset(tmp_path, [5 * 10], [1.0], [0.0]), 5, 5)
        unit.startAnimation(0, 2)  # an integer second argument is a speed factor
        frames = []

        def after(n):
            frames.append(unit.currentAnimFrame)
            if n == 2:
                unit.animPaused = True

        world.run_steps(4, after)
        assert frames == [2, 4, 4, 4]

    def test_callback_may_restart_the_animation(self, tmp_path, world):
        unit = world.unit(sheet_asset(tmp_path, [5 * 2, 5 * 4], [0.2, 0.4]), 5, 5)
        unit.startAnimation(0, lambda: unit.startAnimation(1))
        layers = []
        world.run_steps(3, lambda n: layers.append((unit.currentTexture, unit.currentAnimFrame)))
        assert layers == [(0, 1), (1, 0), (1, 1)]

    def test_callback_exception_ends_the_loop(self, tmp_path, world):
        unit = world.unit(sheet_asset(tmp_path, [5 * 2], [0.2]), 5, 5)

        def fail():
            raise KeyError("boom")

        unit.startAnimation(0, fail)
        with pytest.raises(KeyError, match="boom"):
            world.run_steps(5)

    @pytest.mark.parametrize("durations, factor", [([0.0], 1.0), ([1.0], 1e30), ([float("nan")], 1.0)])
    def test_an_animation_too_short_to_time_runs_one_step_per_millisecond(self, tmp_path, window, durations, factor):
        world = World(window, step_ms=3)
        unit = world.unit(sheet_asset(tmp_path, [5 * 10], durations, [0.0]), 5, 5)
        calls = []
        unit.startAnimation(0, factor, lambda: calls.append(1))
        frames = []
        world.run_steps(4, lambda n: frames.append(unit.currentAnimFrame))
        assert frames == [3, 6, 9, 3]
        assert calls == [1]

    def test_a_layer_without_steps_holds_its_frame(self, tmp_path, world):
        # Layer 1 is a single sprite beside layers of 8 orientations: it has no steps.
        unit = world.unit(sheet_asset(tmp_path, [5 * 2, 1], [0.2, 1.0]), 5, 5)
        unit.startAnimation(1)
        frames = []
        world.run_steps(3, lambda n: frames.append((unit.currentAnimFrame, unit.currentSprite)))
        assert frames == [(0, 0)] * 3

    def test_zero_speed_factor_stops_the_clock(self, tmp_path, world):
        unit = world.unit(sheet_asset(tmp_path, [5 * 10], [1.0]), 5, 5)
        unit.startAnimation(0, 0)
        frames = []
        world.run_steps(2, lambda n: frames.append(unit.currentAnimFrame))
        assert frames == [0, 0]

    def test_is_animation_loaded(self, tmp_path, world):
        asset = sheet_asset(tmp_path, [5, 5])
        asset.assetPaths = asset.assetPaths + [""]
        unit = world.unit(asset, 5, 5)
        assert [unit.isAnimationLoaded(i) for i in (-1, 0, 1, 2, 3)] == [False, True, True, False, False]
        assert not world.unit(placeholder(), 1, 1).isAnimationLoaded(0)

    @pytest.mark.parametrize("anim", [3, -1, 2])
    def test_start_animation_outside_the_asset(self, tmp_path, world, anim):
        asset = sheet_asset(tmp_path, [5, 5])
        asset.assetPaths = asset.assetPaths + [""]  # layer 2 is a placeholder: no animation
        unit = world.unit(asset, 5, 5)
        with pytest.raises(IndexError, match="^Trying to start an animation whose asset hasn't been loaded$"):
            unit.startAnimation(anim)

    def test_start_animation_on_a_still_asset(self, world):
        with pytest.raises(RuntimeError, match="^No animation asset has been specified$"):
            world.unit(placeholder(), 1, 1).startAnimation(0)

    def test_start_animation_on_a_deleted_unit_is_ignored(self, tmp_path, world):
        unit = world.unit(sheet_asset(tmp_path, [5, 5]), 5, 5)
        unit.delete()
        unit.startAnimation(1)
        assert unit.currentTexture == 0

    def test_starting_an_animation_shows_the_first_step_of_the_facing(self, tmp_path, world):
        unit = world.unit(sheet_asset(tmp_path, [5 * 2, 5 * 3]), 5, 5)
        unit._orientation = 90  # group 6
        unit.startAnimation(1)
        assert (unit.currentTexture, unit.currentSprite, unit.currentAnimFrame) == (1, 18, 0)


class TestDeletion:
    def test_delete_closes_the_delegates_and_drops_the_callback(self, tmp_path, world):
        unit = world.unit(sheet_asset(tmp_path, [5]), 5, 5)
        marker = []

        class Callback:
            def __call__(self):
                pass

            def __del__(self):
                marker.append("released")

        unit.startAnimation(0, Callback())
        calls = []
        unit.onStoppedMoving.bind(lambda: calls.append(1))
        unit.delete()
        gc.collect()
        assert marker == ["released"]
        unit.onStoppedMoving.bind(lambda: calls.append(2))
        unit.stopMoving()
        assert calls == []
        assert unit.isDeleted()


FINITE_ERRORS = [
    ("position", lambda u: setattr(u, "position", oe.Vec2(float("nan"), 1)), "Unit position must have finite coordinates"),
    ("position inf", lambda u: setattr(u, "position", oe.Vec2(1, float("inf"))), "Unit position must have finite coordinates"),
    ("direction", lambda u: setattr(u, "direction", oe.Vec2(float("inf"), 0)), "Direction must have finite coordinates"),
    ("target", lambda u: u.setTarget(oe.Vec2(0, float("nan"))), "Target position must have finite coordinates"),
    ("orientation", lambda u: setattr(u, "_orientation", float("nan")), "Orientation must be a finite number"),
    ("size factor", lambda u: setattr(u, "sizeFactor", float("inf")), "Size factor must be a finite number"),
    ("line of sight", lambda u: setattr(u, "lineOfSight", float("nan")), "Line of sight must be a finite number"),
    ("speed", lambda u: setattr(u, "speed", float("-inf")), "Speed must be a finite number"),
    ("animation speed", lambda u: u.startAnimation(1, float("nan")), "Animation speed factor must be a finite, non-negative number"),
    ("negative animation speed", lambda u: u.startAnimation(1, -1.0), "Animation speed factor must be a finite, non-negative number"),
]

INDEX_ERRORS = [
    ("sprite", lambda u: setattr(u, "currentSprite", 16), "Sprite 16 does not exist in layer 0"),
    ("negative sprite", lambda u: setattr(u, "currentSprite", -1), "Sprite -1 does not exist in layer 0"),
    ("layer", lambda u: setattr(u, "currentTexture", 3), "Layer 3 does not exist in the unit asset"),
    ("negative layer", lambda u: setattr(u, "currentTexture", -1), "Layer -1 does not exist in the unit asset"),
    ("empty layer", lambda u: setattr(u, "currentTexture", 2), "Layer 2 of the unit asset holds no sprite"),
    ("frame", lambda u: setattr(u, "currentAnimFrame", 2), "Animation frame 2 does not exist in animation 0"),
    ("negative frame", lambda u: setattr(u, "currentAnimFrame", -1), "Animation frame -1 does not exist in animation 0"),
]


def state(unit):
    return (unit.position, unit.direction, unit._orientation, unit.sizeFactor, unit.lineOfSight, unit.speed,
            unit.currentSprite, unit.currentTexture, unit.currentAnimFrame, unit.stopOnReachTarget, unit.screenRect)


class TestRefusedValues:
    @pytest.fixture
    def unit(self, tmp_path, world):
        # Layer 0: 2 steps in 8 orientations; layer 1 likewise; layer 2 has too few sprites
        # for 8 orientations, so loading leaves it empty.
        unit = world.unit(sheet_asset(tmp_path, [10, 10, 3]), 5, 5)
        unit.speed = 1
        unit.setTarget(oe.Vec2(7, 7))
        return unit

    @pytest.mark.parametrize("name, change, message", FINITE_ERRORS, ids=[e[0] for e in FINITE_ERRORS])
    def test_non_finite_values_are_value_errors(self, unit, name, change, message):
        before = state(unit)
        with pytest.raises(ValueError, match=re.escape(message)):
            change(unit)
        assert state(unit) == before
        assert approx_vec(unit.getTargetPosition(), 7, 7)

    @pytest.mark.parametrize("name, change, message", INDEX_ERRORS, ids=[e[0] for e in INDEX_ERRORS])
    def test_indices_outside_the_asset_are_index_errors(self, unit, name, change, message):
        before = state(unit)
        with pytest.raises(IndexError, match=re.escape(message)):
            change(unit)
        assert state(unit) == before

    def test_start_animation_of_an_empty_layer(self, tmp_path, world):
        asset = sheet_asset(tmp_path, [10, 3])
        unit = world.unit(asset, 5, 5)
        asset.assetPaths  # layer 1 holds 3 sprites: too few for 8 orientations
        with pytest.raises(IndexError, match="^Layer 1 of the unit asset holds no sprite$"):
            unit.startAnimation(1)
        assert unit.currentTexture == 0

    def test_an_asset_without_sprite_in_layer_0_is_refused(self, tmp_path, world):
        with pytest.raises(ValueError, match="^The unit asset holds no sprite in layer 0$"):
            world.unit(sheet_asset(tmp_path, [3]), 5, 5)
        assert world.units.getElements() == []

    def test_an_asset_whose_description_cannot_be_opened_says_which_file(self, tmp_path, world):
        image = tmp_path / "grass.png"
        Image.frombytes("RGBA", (4, 4), bytes((200, 40, 30, 255)) * 16).save(image)
        missing = tmp_path / "nope.txt"
        asset = oe.UnitAsset(f"{image}:{missing}")
        # Loading keeps the layer as one whole-image sprite; a unit needs a sprite list.
        asset.load()
        message = (f"The unit asset holds no sprite in layer 0: its sprite-sheet description {missing} could not be "
                   "opened: No such file or directory")
        with pytest.raises(ValueError, match="^" + re.escape(message) + "$"):
            world.unit(asset, 5, 5)
        assert world.units.getElements() == []

    def test_non_finite_start_position_is_refused(self, world):
        with pytest.raises(ValueError, match="^Unit position must have finite coordinates$"):
            world.unit(placeholder(), float("nan"), 1)


class TestSpritesAndLayers:
    def test_layer_change_shows_on_the_next_sprite_write(self, tmp_path, world):
        Image.frombytes("RGBA", (40, 10), bytes((0, 0, 255, 255)) * 400).save(tmp_path / "wide.png")
        Image.frombytes("RGBA", (20, 30), bytes((0, 255, 0, 255)) * 600).save(tmp_path / "tall.png")
        asset = oe.UnitAsset([str(tmp_path / "tall.png"), str(tmp_path / "wide.png")])
        world.units.baseUnitSizeFactor = 0.05
        camera = oe.HeightmapCamera(world.terrain)
        world.window.camera = camera
        unit = world.unit(asset, 10, 10)
        rects = []

        def each_frame(frame):
            r = unit.screenRect
            rects.append((r.x, r.y, r.z, r.w))
            if frame == 1:
                unit.currentTexture = 1
            if frame == 3:
                unit.currentSprite = 0
            if frame == 5:
                unit.sizeFactor = 0.1

        run_frames(world.window, 7, each_frame)
        tall, wide, big = rects[1], rects[4], rects[6]
        assert rects[2] == tall and rects[3] == tall
        assert wide[2] == pytest.approx(2 * tall[2], abs=2) and wide[3] == pytest.approx(tall[3] / 3, abs=2)
        assert big[2] == pytest.approx(2 * wide[2], abs=2)
        assert (unit.numSprites, unit.numTextures) == (1, 2)


NO_MANAGER = "^This unit's manager no longer exists$"

# What cannot be done without the unit's manager: its planner, its grids, its window, its group
# orders and its list of units.
NEEDS_THE_MANAGER = {
    "moveTo": lambda manager, unit: unit.moveTo(oe.Vec2(8, 8)),
    "getVisibleUnits": lambda manager, unit: unit.getVisibleUnits(),
    "window": lambda manager, unit: unit.window,
    "moveUnitsTo": lambda manager, unit: manager.moveUnitsTo([unit], oe.Vec2(8, 8)),
    "create": lambda manager, unit: manager.create(oe.Unit, unit.asset, oe.Vec2(2, 2)),
}
# A manager that is gone leaves no object to ask for group orders or units.
ASKED_OF_THE_UNIT = ["moveTo", "getVisibleUnits", "window"]


def orphan(world, when, operation=None):
    """A unit of type 1, which sees its own type, whose manager is deleted `when`; with an
    operation, runs it at that moment and returns what it raised."""
    world.units.setVisibleTypes(1, [1], 2.0)
    unit = world.unit(placeholder(), 3, 3)
    unit.type = 1
    raised = []

    def attempt():
        try:
            NEEDS_THE_MANAGER[operation](world.units, unit)
        except Exception as error:  # noqa: BLE001 - the test looks at what it is
            raised.append(error)
        else:
            raised.append(None)

    if when == "in a unit's callback":
        # The manager is deleted while it steps its units, and lives on until the step ends.
        unit.speed = 1
        unit.setTarget(oe.Vec2(3, 3))
        unit.onStoppedMoving.bind(lambda: (world.units.delete(), operation and attempt()))
        world.run_steps(2)
    else:
        world.units.delete()
        if when == "gone":
            world.units = None
            world.window.run(1)
            gc.collect()
            assert unit.manager is None
        if operation:
            attempt()
    return unit, raised


class TestWithoutManager:
    @pytest.mark.parametrize("when, operation", [
        *[(when, operation) for when in ("in a unit's callback", "deleted") for operation in NEEDS_THE_MANAGER],
        *[("gone", operation) for operation in ASKED_OF_THE_UNIT],
    ])
    def test_what_needs_the_manager_is_refused_once_it_is_deleted_or_gone(self, world, when, operation):
        unit, raised = orphan(world, when, operation)
        assert len(raised) == 1 and isinstance(raised[0], RuntimeError), raised
        assert re.match(NO_MANAGER, str(raised[0]))
        assert unit.path == [] and not unit.waitingForPath
        if unit.manager is not None:
            assert unit.manager.getElements() == [unit]

    @pytest.mark.parametrize("when", ["in a unit's callback", "deleted", "gone"])
    def test_a_deleted_manager_counts_as_gone_for_position_and_type(self, world, when):
        unit, _ = orphan(world, when)
        unit.lineOfSight = 0.5
        unit.position = oe.Vec2(4, 4)
        unit.type = 1
        assert (unit.position, unit.type, unit.lineOfSight) == (oe.Vec2(4, 4), 1, 0.5)
        assert unit.screenRect == oe.iVec4(0, 0, 0, 0)

    def test_a_unit_outliving_its_manager(self, context):
        window = oe.Window_(oe.iVec2(320, 240))
        world = World(window)
        world.terrain.setHeight(oe.iVec2(3, 3), 4.0)
        unit = world.unit(placeholder(), 3, 3)
        world.units.setVisibleTypes(1, [1], 2.0)
        world.units.delete()
        world.units = None
        window.run(1)
        gc.collect()
        assert unit.manager is None
        unit.position = oe.Vec2(3, 3)
        unit.type = 1
        assert (unit.position, unit.type, unit.lineOfSight) == (oe.Vec2(3, 3), 1, 0.0)
        assert unit.screenRect == oe.iVec4(0, 0, 0, 0)
        with pytest.raises(RuntimeError, match="^This unit's manager no longer exists$"):
            unit.getVisibleUnits()

    def test_screen_rect_after_the_window_closed(self, world):
        unit = world.unit(placeholder(), 3, 3)
        world.run_steps(1)
        assert unit.screenRect == oe.iVec4(0, 0, 0, 0)
