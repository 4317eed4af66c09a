"""The strategy camera: its first pose, clamping of the aim point, panning in screen directions,
riding the terrain's height, following a unit, and its copies."""
import gc
import math
import re

import pytest

import omraengine as oe
from support import run_frames
from unit_world import World, placeholder


def terrain(window, cells=(10, 20)):
    return window.create(oe.Heightmap, oe.iVec2(*cells))


def close(v, *expected, tol=1e-3):
    return all(abs(a - b) <= tol for a, b in zip((v.x, v.y, getattr(v, "z", 0.0)), expected + (0.0,) * (3 - len(expected))))


class TestPose:
    def test_first_pose_on_a_10_by_20_terrain(self, window):
        camera = oe.HeightmapCamera(terrain(window))
        assert close(camera.aim2DPosition, 5, 10)
        assert (camera.radius, camera.theta, camera.phi, camera.additionalHeight) == (15, -90, 60, 0)
        assert camera.followTerrainHeight is False and camera.lockedOnUnit is None
        window.camera = camera  # installing a camera updates it once
        position = camera.currentPosition
        assert close(position, 5, 10 - 15 * math.sin(math.radians(60)), 7.5)
        to_aim = (0, 10 - position.y, -position.z)
        length = math.hypot(*to_aim)
        assert close(camera.currentDirection, *(c / length for c in to_aim))
        up = camera.currentUpVector
        # The up vector leans toward the aim point and keeps the view upright.
        assert up.z > 0 and up.y > 0 and abs(up.x) < 1e-6

    @pytest.mark.parametrize("phi", [0.0, 180.0, 90.0])
    def test_extreme_polar_angles_still_give_a_usable_view(self, window, phi):
        camera = oe.HeightmapCamera(terrain(window))
        camera.phi = phi
        window.camera = camera
        for v in (camera.currentPosition, camera.currentDirection, camera.currentUpVector):
            assert all(math.isfinite(c) for c in (v.x, v.y, v.z))
        assert abs(camera.currentUpVector.z) + abs(camera.currentUpVector.y) > 0.1

    def test_a_zero_radius_keeps_the_last_direction(self, window):
        camera = oe.HeightmapCamera(terrain(window))
        window.camera = camera
        before = camera.currentDirection
        camera.radius = 0
        run_frames(window, 1)
        assert camera.currentDirection == before
        assert close(camera.currentPosition, 5, 10, 0)

    def test_none_terrain_is_refused(self):
        with pytest.raises(ValueError, match="^Invalid Heightmap object$"):
            oe.HeightmapCamera(None)

    def test_copies_share_the_terrain_and_the_locked_unit(self, window):
        world = World(window)
        unit = world.unit(placeholder(), 3, 4)
        camera = oe.HeightmapCamera(world.terrain)
        camera.radius, camera.theta, camera.phi, camera.additionalHeight = 7, 12, 30, 2
        camera.lockedOnUnit = unit
        copy = oe.HeightmapCamera(camera)
        assert (copy.radius, copy.theta, copy.phi, copy.additionalHeight) == (7, 12, 30, 2)
        assert copy.lockedOnUnit is unit
        copy.radius = 1
        assert camera.radius == 7


def set_to(name):
    return lambda camera, value: setattr(camera, name, value)


# Every orbit value a script can set, with its message: a non-finite one puts the camera nowhere
# and every frame comes out empty, without an error.
ORBIT_SETTERS = {
    "radius": (set_to("radius"), "Camera radius must be a finite number"),
    "theta": (set_to("theta"), "Camera theta must be a finite number"),
    "phi": (set_to("phi"), "Camera phi must be a finite number"),
    "additionalHeight": (set_to("additionalHeight"), "Camera additional height must be a finite number"),
    "aim x": (lambda camera, value: setattr(camera, "aim2DPosition", oe.Vec2(value, 3)),
              "Camera aim point must have finite coordinates"),
    "aim y": (lambda camera, value: setattr(camera, "aim2DPosition", oe.Vec2(3, value)),
              "Camera aim point must have finite coordinates"),
    "pan dx": (lambda camera, value: camera.translateInCameraCoordinates(value, 1), "Camera pan must have finite coordinates"),
    "pan dy": (lambda camera, value: camera.translateInCameraCoordinates(1, value), "Camera pan must have finite coordinates"),
}


def orbit(camera):
    aim = camera.aim2DPosition
    return camera.radius, camera.theta, camera.phi, camera.additionalHeight, aim.x, aim.y


class TestOrbitValues:
    @pytest.mark.parametrize("setter", ORBIT_SETTERS)
    @pytest.mark.parametrize("value", [math.nan, math.inf, -math.inf], ids=["nan", "inf", "-inf"])
    def test_non_finite_values_are_refused_and_change_nothing(self, window, setter, value):
        camera = oe.HeightmapCamera(terrain(window))
        camera.radius, camera.theta, camera.phi, camera.additionalHeight = 7, 12, 30, 2
        camera.aim2DPosition = oe.Vec2(4.5, 7.25)
        before = orbit(camera)
        change, message = ORBIT_SETTERS[setter]
        with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
            change(camera, value)
        assert orbit(camera) == before
        window.camera = camera
        for v in (camera.currentPosition, camera.currentDirection, camera.currentUpVector):
            assert all(math.isfinite(c) for c in (v.x, v.y, v.z))

    @pytest.mark.parametrize("name", ["radius", "theta", "phi", "additionalHeight"])
    @pytest.mark.parametrize("value", [1e30, -1e30, 7200.0])
    def test_finite_values_have_no_limits(self, window, name, value):
        camera = oe.HeightmapCamera(terrain(window))
        setattr(camera, name, value)
        assert getattr(camera, name) == pytest.approx(value)


class TestAimPoint:
    @pytest.mark.parametrize("written, stored", [((-3, 25), (0, 20)), ((4.5, 7.25), (4.5, 7.25)), ((11, -1), (10, 0))])
    def test_writes_are_clamped_into_the_terrain(self, window, written, stored):
        camera = oe.HeightmapCamera(terrain(window))
        camera.aim2DPosition = oe.Vec2(*written)
        assert close(camera.aim2DPosition, *stored)

    @pytest.mark.parametrize("theta, dx, dy, moved", [
        (0, 1, 0, (0, 1)), (0, 0, 1, (1, 0)), (-90, 1, 0, (1, 0)), (-90, 0, 1, (0, -1)), (90, 2, 0, (-2, 0))])
    def test_panning_in_screen_directions(self, window, theta, dx, dy, moved):
        camera = oe.HeightmapCamera(terrain(window))
        camera.theta = theta
        camera.translateInCameraCoordinates(dx, dy)
        assert close(camera.aim2DPosition, 5 + moved[0], 10 + moved[1])

    def test_panning_stops_at_the_edge(self, window):
        camera = oe.HeightmapCamera(terrain(window))
        camera.translateInCameraCoordinates(-100, 100)
        assert close(camera.aim2DPosition, 0, 0)

    def test_follow_terrain_height(self, window):
        hm = terrain(window)
        camera = oe.HeightmapCamera(hm)
        window.camera = camera
        camera.additionalHeight = 1
        heights = []

        def each_frame(frame):
            heights.append(camera.currentPosition.z - 7.5)
            if frame == 0:
                hm.setHeight(oe.iVec2(5, 10), 4.0)
            if frame == 2:
                camera.followTerrainHeight = True
            if frame == 4:
                camera.followTerrainHeight = False
                hm.setHeight(oe.iVec2(5, 10), 8.0)

        run_frames(window, 7, each_frame)
        # Kept until switched on, picked up at the next update, kept again once switched off.
        assert heights == pytest.approx([1, 1, 1, 5, 5, 5, 5], abs=1e-4)


class TestLockedOnUnit:
    def test_the_aim_follows_the_unit_and_stays_clamped(self, window):
        world = World(window, cells=(10, 20))
        unit = world.unit(placeholder(), 4.2, 7.9)
        camera = oe.HeightmapCamera(world.terrain)
        window.camera = camera
        camera.lockedOnUnit = unit
        assert close(camera.aim2DPosition, 5, 10)  # not before the next update
        aims = []

        def each_frame(frame):
            aims.append((camera.aim2DPosition.x, camera.aim2DPosition.y))
            if frame == 0:
                unit.position = oe.Vec2(-4, 30)

        run_frames(window, 3, each_frame)
        assert aims[0] == pytest.approx((4.2, 7.9))
        assert aims[1] == pytest.approx((0, 20))

    def test_a_destroyed_unit_is_no_longer_followed(self, window):
        world = World(window)
        unit = world.unit(placeholder(), 4, 4)
        camera = oe.HeightmapCamera(world.terrain)
        camera.lockedOnUnit = unit
        unit.delete()
        world.units.getElements()  # the manager lets it go
        del unit
        gc.collect()
        assert camera.lockedOnUnit is None
        window.camera = camera
        assert close(camera.aim2DPosition, 10, 10)

    def test_none_stops_following(self, window):
        world = World(window)
        camera = oe.HeightmapCamera(world.terrain)
        camera.lockedOnUnit = world.unit(placeholder(), 4, 4)
        camera.lockedOnUnit = None
        window.camera = camera
        assert camera.lockedOnUnit is None and close(camera.aim2DPosition, 10, 10)

    def test_interpolates_from_another_camera(self, window):
        hm = terrain(window)
        camera = oe.HeightmapCamera(hm)
        window.camera = camera
        target = camera.currentPosition
        other = oe.Camera()
        camera.interpolateFrom(other, 10000)
        assert camera.currentPosition == oe.Vec3(0, 0, 0)
        run_frames(window, 2)
        p = camera.currentPosition
        assert 0 < p.x < target.x  # on its way, not there yet
