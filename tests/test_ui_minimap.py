"""The minimap: the terrain's colours, the fog and the units as dots in their type's colour read
back from the window, the camera's footprint, clicks that aim the camera (real X pointer input)
and right clicks that reach the script; its settings' bad values."""
import math
import subprocess

import pytest

import omraengine as oe
from input_driver import Park, Recorder, Scenario
from terrain_view import near, pixel
from ui_support import ui  # noqa: F401  (fixture, asked for after the scene)
from unit_world import World, placeholder

SCOUT, ENEMY, TREE = 1, 2, 3
GROUND = (64, 135, 45, 255)
SIZE = 100


class Xdo:
    """One xdotool command on the real pointer, done a few frames after it returned."""

    def __init__(self, *args):
        self.args = [str(a) for a in args]

    def start(self, run):
        command = [self.args[0], "--sync", "--window", str(run.x_window), *self.args[1:]] if self.args[0] == "mousemove" else self.args
        self.process = subprocess.Popen(["xdotool", *command])
        self.frames = 0

    def done(self, run):
        self.frames += 1
        return self.process.poll() is not None and self.frames > 3


class MapWorld:
    """A 20 x 20 terrain seen by an orbiting camera, a few units, and a 100 x 100 minimap in the
    bottom-right corner of the 320 x 240 window. The interface comes after the scene's components,
    which draw in their order."""

    def __init__(self, window, make_ui):
        self.window = window
        self.world = World(window)
        ui = make_ui()
        self.units = self.world.units
        self.units.baseUnitSizeFactor = 0.1
        self.camera = oe.HeightmapCamera(self.world.terrain)
        self.camera.aim2DPosition = oe.Vec2(10, 10)
        window.camera = self.camera
        self.minimap = ui.create(oe.Minimap)
        self.minimap.unitManager = self.units
        self.minimap.size = oe.iVec2(SIZE, SIZE)
        self.minimap.dotSize = 3
        self.minimap.unitColors = {SCOUT: oe.Color(0, 0, 255), ENEMY: oe.Color(255, 0, 0)}

    def unit(self, type_, x, y, sight=0.0):
        unit = self.world.unit(placeholder(), x, y)
        unit.type, unit.lineOfSight = type_, sight
        return unit

    def window_pixel(self, world_x, world_y):
        """The window pixel showing a world point on the minimap."""
        p = self.minimap.pixelAt(oe.Vec2(world_x, world_y))
        size = self.window.windowSize
        return int(size.x - SIZE + p.x), int(size.y - SIZE + p.y)

    def frame(self, steps=3):
        self.window.advance(steps)
        return self.window.captureFrame()


@pytest.fixture
def map_world(window, request):
    return MapWorld(window, lambda: request.getfixturevalue("ui"))


def test_dots_take_their_types_colour_over_the_terrains_colours(map_world):
    scout = map_world.unit(SCOUT, 4.5, 15.5)
    enemy = map_world.unit(ENEMY, 15.5, 16.5)
    map_world.unit(TREE, 10.5, 10.5)
    map_world.world.terrain.setColor(oe.iVec2(4, 4), oe.Color(250, 250, 0))
    frame = map_world.frame()
    assert near(pixel(frame, *map_world.window_pixel(scout.position.x, scout.position.y)), (0, 0, 255, 255))
    assert near(pixel(frame, *map_world.window_pixel(enemy.position.x, enemy.position.y)), (255, 0, 0, 255))
    # A type without a colour gets no dot; the ground shows the terrain's colours.
    assert near(pixel(frame, *map_world.window_pixel(10.5, 10.5)), GROUND)
    assert near(pixel(frame, *map_world.window_pixel(4.0, 4.0)), (250, 250, 0, 255))
    # The map's corner: world (0, 20) at its top-left, (20, 0) at its bottom-right.
    assert map_world.window_pixel(0, 20) == (220, 140) and map_world.window_pixel(20, 0) == (320, 240)


def test_the_fog_hides_enemy_dots_and_darkens_the_map(map_world):
    map_world.unit(SCOUT, 4.5, 4.5, sight=2.0)
    hidden = map_world.unit(ENEMY, 15.5, 15.5)
    fog = map_world.window.create(oe.FogOfWar, map_world.units, [SCOUT])
    fog_pixel = map_world.window_pixel(12.5, 12.5)
    frame = map_world.frame()
    assert near(pixel(frame, *map_world.window_pixel(hidden.position.x, hidden.position.y)), (0, 0, 0, 255))
    assert near(pixel(frame, *fog_pixel), (0, 0, 0, 255))
    assert near(pixel(frame, *map_world.window_pixel(5.5, 4.5)), GROUND)
    fog.reveal()
    frame = map_world.frame()
    dimmed = pixel(frame, *fog_pixel)
    assert all(abs(d - round(g * 110 / 255)) <= 4 for d, g in zip(dimmed[:3], GROUND[:3])), dimmed


def test_the_ground_image_is_built_again_only_when_the_colours_change(map_world):
    map_world.frame()
    built = map_world.minimap.groundRebuilds
    map_world.unit(SCOUT, 3.5, 3.5).setTarget(oe.Vec2(15, 15))
    map_world.frame(10)
    assert map_world.minimap.groundRebuilds == built
    map_world.world.terrain.setColor(oe.iVec2(2, 2), oe.Color(1, 2, 3))
    map_world.frame(2)
    assert map_world.minimap.groundRebuilds == built + 1


def footprint_centre(frame, x0, y0):
    """The mean of the whitish pixels (the footprint's anti-aliased outline) in the minimap's square."""
    points = [(x, y) for x in range(x0, x0 + SIZE) for y in range(y0, y0 + SIZE)
              if all(c >= 140 for c in pixel(frame, x, y)[:3])]
    assert points
    return sum(p[0] for p in points) / len(points), sum(p[1] for p in points) / len(points)


def test_the_camera_footprint_follows_the_aim(map_world):
    map_world.camera.phi = 0.0
    map_world.camera.radius = 6.0
    map_world.camera.lerpTimeMs = 0
    frame = map_world.frame()
    centre = footprint_centre(frame, 220, 140)
    expected = map_world.window_pixel(10, 10)
    assert math.dist(centre, expected) < 3, (centre, expected)
    map_world.camera.aim2DPosition = oe.Vec2(5, 14)
    frame = map_world.frame()
    centre = footprint_centre(frame, 220, 140)
    assert math.dist(centre, map_world.window_pixel(5, 14)) < 3


def test_a_left_click_aims_the_camera_and_a_right_click_reaches_the_script(map_world):
    manager = map_world.window.create(oe.EventManager)
    recorder = manager.create(Recorder)
    clicks = []
    map_world.minimap.onRightClick = clicks.append
    map_world.window.advance(2)
    x, y = map_world.window_pixel(4.0, 15.0)
    rx, ry = map_world.window_pixel(16.0, 3.0)
    Scenario(map_world.window, recorder, [Park(5, 5), Xdo("mousemove", x, y), Xdo("mousedown", 1), Xdo("mouseup", 1),
                                          Xdo("mousemove", rx, ry), Xdo("mousedown", 3), Xdo("mouseup", 3)]).run()
    aim = map_world.camera.aim2DPosition
    expected = map_world.minimap.worldAt(oe.Vec2(x - 220 + 0.0, y - 140 + 0.0))
    assert math.dist((aim.x, aim.y), (expected.x, expected.y)) < 1e-4
    assert math.dist((aim.x, aim.y), (4.0, 15.0)) < 0.25
    assert len(clicks) == 1 and math.dist((clicks[0].x, clicks[0].y), (16.0, 3.0)) < 0.25


@pytest.mark.parametrize("name, value, message", [
    ("size", oe.iVec2(7, 100), "Minimap.size must be from 8 to 4096 pixels on each side"),
    ("size", oe.iVec2(100, 4097), "Minimap.size must be from 8 to 4096 pixels on each side"),
    ("corner", "middle", "Minimap.corner must be one of topLeft, topRight, bottomLeft, bottomRight, not 'middle'"),
    ("dotSize", 0, "Minimap.dotSize must be from 1 to 64 pixels"),
    ("dotSize", 65, "Minimap.dotSize must be from 1 to 64 pixels"),
])
def test_bad_settings_are_refused_and_change_nothing(map_world, name, value, message):
    mm = map_world.minimap
    before = (mm.size, mm.corner, mm.dotSize, mm.unitColors)
    with pytest.raises(ValueError) as raised:
        setattr(mm, name, value)
    assert str(raised.value) == message
    assert (mm.size, mm.corner, mm.dotSize, mm.unitColors) == before


@pytest.mark.parametrize("name, value", [("unitColors", {"a": oe.Color(1, 2, 3)}), ("unitColors", {1: 3}),
                                         ("onRightClick", 3), ("unitManager", 5)])
def test_values_of_the_wrong_type_are_refused(map_world, name, value):
    before = getattr(map_world.minimap, name)
    with pytest.raises(TypeError):
        setattr(map_world.minimap, name, value)
    assert getattr(map_world.minimap, name) == before


def test_the_settings_read_back(map_world):
    mm = map_world.minimap
    mm.corner = "topLeft"
    mm.setUnitColor(TREE, oe.Color(1, 2, 3))
    mm.setUnitColor(SCOUT, oe.Color(9, 9, 9))
    assert mm.corner == "topLeft"
    assert mm.unitColors == {SCOUT: oe.Color(9, 9, 9), ENEMY: oe.Color(255, 0, 0), TREE: oe.Color(1, 2, 3)}
    assert mm.unitManager is map_world.units
    mm.onRightClick = print
    assert mm.onRightClick is print
    mm.onRightClick = None
    assert mm.onRightClick is None
    with pytest.raises(ValueError, match="Position must have finite coordinates"):
        mm.pixelAt(oe.Vec2(math.nan, 0))
