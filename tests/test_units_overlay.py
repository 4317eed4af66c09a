"""The world overlay, read back from the window: every shape kind where it should be, on the
ground under a top-down camera; a ring that follows a unit around its screen rectangle; a hill
that hides a ring; shapes that fade over their lifetime of simulated time and then go; the
interface drawn over the overlay; and every call refusing its bad values with nothing changed."""
import math

import pytest

import omraengine as oe
from terrain_view import View, near, pixel
from ui_support import Builder, SQUARE_FONT, red_window, ui  # noqa: F401  (ui is a fixture)

GREEN = (64, 135, 45, 255)
RED = (255, 0, 0, 255)
BLUE = (0, 0, 255, 255)
CELLS = 20


def heights(ridge=None):
    """Vertex heights of the test terrain: flat, or with a ridge of height 6 across y in `ridge`."""
    n = CELLS + 1
    return [6.0 if ridge and ridge[0] <= y <= ridge[1] else 0.0 for x in range(n) for y in range(n)]


@pytest.fixture
def scene(window):
    """A flat terrain, a unit manager, and the overlay created after them."""
    window.simulationStepTime = 100
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS))
    units = window.create(oe.UnitManager, terrain)
    units.baseUnitSizeFactor = 0.1
    overlay = window.create(oe.WorldOverlay, terrain)
    return window, terrain, units, overlay


def top_down(window):
    return View.top_down(window, 10.0, 10.0, 20.0)


def frame(window, steps=0):
    window.advance(steps)
    return window.captureFrame()


def ground(view, x, y):
    return view.pixel_of((x, y, 0.0))


# (name, how to add the shape, ground points drawn in its colour, ground points left as terrain)
GROUND_SHAPES = [
    ("line", lambda o, c: o.addLine(oe.Vec2(4, 10), oe.Vec2(16, 10), c, 0.6),
     [(5, 10), (10, 10), (15, 10)], [(10, 11), (3, 10), (17, 10)]),
    ("polyline", lambda o, c: o.addPolyline([oe.Vec2(4, 4), oe.Vec2(16, 4), oe.Vec2(16, 16)], c, 0.6),
     [(10, 4), (16, 10)], [(10, 10), (4, 10)]),
    ("closed polyline", lambda o, c: o.addPolyline([oe.Vec2(4, 4), oe.Vec2(16, 4), oe.Vec2(16, 16)], c, 0.6, closed=True),
     [(10, 4), (16, 10), (10, 10)], [(6, 10), (13, 6.5)]),
    ("circle", lambda o, c: o.addCircle(oe.Vec2(10, 10), 2.0, c),
     [(10, 10), (11.5, 10), (10, 8.5)], [(10, 12.5), (12.5, 10)]),
    ("ring", lambda o, c: o.addRing(oe.Vec2(10, 10), 1.5, 2.5, c),
     [(12, 10), (8, 10), (10, 12)], [(10, 10), (10, 13)]),
    ("marker", lambda o, c: o.addMarker(oe.Vec2(10, 10), c, 16.0),
     [(10, 10)], [(11.5, 10), (10, 8.5)]),
]


@pytest.mark.parametrize("name, add, inside, outside", GROUND_SHAPES, ids=[s[0] for s in GROUND_SHAPES])
def test_a_ground_shape_is_drawn_where_it_lies(scene, name, add, inside, outside):
    window, _, _, overlay = scene
    view = top_down(window)
    add(overlay, oe.Color(*RED))
    capture = frame(window)
    for x, y in inside:
        assert near(pixel(capture, *ground(view, x, y)), RED), (name, x, y)
    for x, y in outside:
        assert near(pixel(capture, *ground(view, x, y)), GREEN), (name, x, y)


def test_a_marker_keeps_its_size_in_pixels(scene):
    window, _, _, overlay = scene
    overlay.addMarker(oe.Vec2(10, 10), oe.Color(*RED), 20.0)
    for height in (15.0, 40.0):
        view = View.top_down(window, 10.0, 10.0, height)
        capture = frame(window)
        cx, cy = ground(view, 10, 10)
        # A diamond 20 pixels across: 8 pixels from its centre along an axis is inside, 12 outside.
        assert near(pixel(capture, cx + 8, cy), RED) and near(pixel(capture, cx, cy - 8), RED), height
        assert near(pixel(capture, cx + 12, cy), GREEN) and near(pixel(capture, cx, cy + 12), GREEN), height


@pytest.mark.parametrize("filled", [True, False])
def test_a_screen_rectangle_covers_its_pixels(scene, filled):
    window, _, _, overlay = scene
    top_down(window)
    overlay.addScreenRect(oe.iVec4(40, 30, 100, 60), oe.Color(*BLUE), filled, 4.0)
    capture = frame(window)
    for column, row in [(40, 30), (139, 89), (41, 60), (90, 32)]:
        assert pixel(capture, column, row) == BLUE, (column, row)
    for column, row in [(39, 30), (140, 60), (90, 29), (90, 90)]:
        assert near(pixel(capture, column, row), GREEN), (column, row)
    assert near(pixel(capture, 90, 60), BLUE if filled else GREEN)


def test_screen_shapes_lie_over_ground_shapes_and_later_shapes_over_earlier(scene):
    window, _, _, overlay = scene
    view = top_down(window)
    overlay.addScreenRect(oe.iVec4(0, 0, 320, 240), oe.Color(*BLUE))
    overlay.addCircle(oe.Vec2(10, 10), 3.0, oe.Color(*RED))
    overlay.addCircle(oe.Vec2(12, 10), 3.0, oe.Color(255, 255, 0, 255))
    capture = frame(window)
    assert pixel(capture, *ground(view, 10, 10)) == BLUE
    overlay.clear()
    overlay.addCircle(oe.Vec2(10, 10), 3.0, oe.Color(*RED))
    overlay.addCircle(oe.Vec2(12, 10), 3.0, oe.Color(255, 255, 0, 255))
    capture = frame(window)
    assert near(pixel(capture, *ground(view, 11, 10)), (255, 255, 0, 255))
    assert near(pixel(capture, *ground(view, 8, 10)), RED)


def red_box(capture):
    """The smallest (left, top, right, bottom) holding every pure red pixel, or None."""
    size, data = capture
    columns, rows = [], []
    for row in range(size.y):
        for column in range(size.x):
            offset = (row * size.x + column) * 4
            r, g, b = data[offset], data[offset + 1], data[offset + 2]
            if r > 200 and g < 60 and b < 60:
                columns.append(column)
                rows.append(row)
    return (min(columns), min(rows), max(columns), max(rows)) if columns else None


@pytest.mark.parametrize("theta", [-90.0, 30.0])
def test_a_ring_that_follows_a_unit_is_around_its_screen_rectangle(scene, theta):
    window, terrain, units, overlay = scene
    camera = oe.HeightmapCamera(terrain)
    camera.aim2DPosition, camera.radius, camera.phi, camera.theta = oe.Vec2(10, 10), 14.0, 50.0, theta
    window.camera = camera
    unit = units.create(oe.Unit, oe.UnitAsset(oe.Color(*BLUE), oe.iVec2(20, 30)), oe.Vec2(8, 9))
    unit.canBeSelected = True
    window.create(oe.UnitSelector, units)
    # Wider than the unit's quad (2 world units), so that the quad hides no end of it.
    overlay.addRing(unit, 2.0, 2.4, oe.Color(*RED))
    for position in (oe.Vec2(8, 9), oe.Vec2(12, 11)):
        unit.position = position
        capture = frame(window, 1)
        rect = unit.screenRect
        c = window.camera
        view = View(window, xyz(c.currentPosition), xyz(c.currentDirection), xyz(c.currentUpVector))
        box = red_box(capture)
        assert box is not None, position
        left, top, right, bottom = box
        # Around the unit's rectangle, wider than it, its bottom edge (the feet) inside the ring...
        assert left < rect.x and rect.x + rect.z < right, (position, box, rect)
        assert top < rect.y + rect.w < bottom, (position, box, rect)
        # ...and centred on the unit's position as the camera projects it.
        feet = view.project((position.x, position.y, 0.0))
        assert abs((left + right) / 2 - feet[0]) <= 2, (position, box, feet)


def xyz(v):
    return (v.x, v.y, v.z)


def test_a_following_ring_goes_with_its_unit(scene):
    window, _, units, overlay = scene
    top_down(window)
    unit = units.create(oe.Unit, oe.UnitAsset(oe.Color(*BLUE), oe.iVec2(20, 30)), oe.Vec2(10, 10))
    ring = overlay.addRing(unit, 1.5, 2.0, oe.Color(*RED))
    assert red_box(frame(window)) is not None
    unit.delete()
    assert red_box(frame(window)) is None
    assert not overlay.contains(ring) and overlay.shapeCount == 0


@pytest.mark.parametrize("ridge, hidden", [(None, False), ((8, 11), True)])
def test_a_hill_hides_a_ring_behind_it(window, ridge, hidden):
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS), heights(ridge))
    overlay = window.create(oe.WorldOverlay, terrain)
    # From the south, low: the ridge across y = 8..11 stands between the camera and y = 15.
    view = View(window, (10.0, -6.0, 3.0), (0.0, 1.0, -0.05))
    overlay.addRing(oe.Vec2(10, 15), 0.0, 1.5, oe.Color(*RED))
    capture = frame(window)
    at = pixel(capture, *view.pixel_of((10.0, 15.0, 0.0)))
    assert near(at, RED) != hidden, at


def test_a_line_follows_the_ground_up_a_hill(window):
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS), heights((9, 11)))
    overlay = window.create(oe.WorldOverlay, terrain)
    view = View(window, (10.0, -4.0, 12.0), (0.0, 1.0, -0.8))
    overlay.addLine(oe.Vec2(10, 2), oe.Vec2(10, 18), oe.Color(*RED), 0.4)
    capture = frame(window)
    for y in (4.0, 10.0, 16.0):
        assert near(pixel(capture, *view.pixel_of((10.0, y, terrain.getHeight(oe.Vec2(10, y))))), RED), y


def test_a_ring_across_a_slope_follows_the_ground(window):
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS), heights((8, 11)))
    overlay = window.create(oe.WorldOverlay, terrain)
    view = View(window, (10.0, -4.0, 12.0), (0.0, 1.0, -0.8))
    # From the flat ground at y = 5.5 up the slope to the ridge's top at y = 9.5.
    overlay.addRing(oe.Vec2(10, 7.5), 1.5, 2.5, oe.Color(*RED))
    capture = frame(window)

    def at(x, y):
        return pixel(capture, *view.pixel_of((x, y, terrain.getHeight(oe.Vec2(x, y)))))
    for x, y in [(10, 5.5), (12, 7.5), (8, 7.5), (10, 9.5)]:
        assert near(at(x, y), RED), (x, y)
    for x, y in [(10, 7.5), (10, 10.5), (13, 7.5)]:
        assert not near(at(x, y), RED), (x, y)


def test_a_disc_on_creased_ground_is_never_under_it(window):
    # Every cell a ridge along its drawn diagonal: ground that sampling at points would cut into.
    n = CELLS + 1
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS),
                            [0.6 if (x + y) % 2 else 0.0 for x in range(n) for y in range(n)])
    overlay = window.create(oe.WorldOverlay, terrain)
    # Steeper than any slope of the ground: no part of it hides another.
    view = View(window, (10.3, 5.0, 14.0), (0.0, 0.35, -1.0))
    overlay.addCircle(oe.Vec2(10.3, 9.8), 3.0, oe.Color(*RED))
    capture = frame(window)
    missing = []
    for i in range(12):
        for radius in (0.0, 1.1, 2.2):
            x, y = 10.3 + radius * math.cos(i * math.pi / 6), 9.8 + radius * math.sin(i * math.pi / 6)
            if not near(pixel(capture, *view.pixel_of((x, y, terrain.getHeight(oe.Vec2(x, y))))), RED):
                missing.append((round(x, 2), round(y, 2)))
    assert not missing


# (name, how to add the shape, ground points in its colour, ground points left as terrain)
LONG_SHAPES = [
    ("long line", lambda o, c: o.addLine(oe.Vec2(0.5, 3), oe.Vec2(19.5, 17), c, 0.5),
     [(0.5 + 19 * t, 3 + 14 * t) for t in (0.02, 0.2, 0.4, 0.5, 0.6, 0.8, 0.98)], [(10, 12), (10, 8), (19.5, 14)]),
    ("line off the terrain", lambda o, c: o.addLine(oe.Vec2(-3, 10), oe.Vec2(5, 10), c, 0.6),
     [(-1.5, 10), (0, 10), (4, 10)], [(6, 10), (2, 11)]),
    ("wide thin ring", lambda o, c: o.addRing(oe.Vec2(10, 10), 6.0, 7.0, c),
     [(10 + 6.5 * math.cos(a * math.pi / 6), 10 + 6.5 * math.sin(a * math.pi / 6)) for a in range(12)],
     [(10 + r * math.cos(a * math.pi / 4), 10 + r * math.sin(a * math.pi / 4)) for a in range(8) for r in (5.4, 7.6)]),
]


@pytest.mark.parametrize("name, add, inside, outside", LONG_SHAPES, ids=[s[0] for s in LONG_SHAPES])
def test_a_long_shape_on_flat_ground_is_drawn_whole(scene, name, add, inside, outside):
    window, _, _, overlay = scene
    view = View.top_down(window, 10.0, 10.0, 26.0)
    add(overlay, oe.Color(*RED))
    capture = frame(window)
    for x, y in inside:
        assert near(pixel(capture, *ground(view, x, y)), RED), (name, x, y)
    for x, y in outside:
        assert not near(pixel(capture, *ground(view, x, y)), RED), (name, x, y)


def test_an_edit_of_the_terrain_lifts_the_shapes_on_it(window):
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS))
    overlay = window.create(oe.WorldOverlay, terrain)
    view = View(window, (10.0, -4.0, 12.0), (0.0, 1.0, -0.8))
    overlay.addCircle(oe.Vec2(10, 10), 1.0, oe.Color(*RED))
    assert near(pixel(frame(window), *view.pixel_of((10.0, 10.0, 0.0))), RED)
    terrain.setHeights(heights((0, CELLS)))
    capture = frame(window)
    assert near(pixel(capture, *view.pixel_of((10.0, 10.0, 6.0))), RED)
    assert not near(pixel(capture, *view.pixel_of((10.0, 10.0, 0.0))), RED)


def test_an_edit_of_the_terrain_lifts_the_ring_of_a_unit_standing_on_it(window):
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS))
    units = window.create(oe.UnitManager, terrain)
    units.baseUnitSizeFactor = 0.1
    overlay = window.create(oe.WorldOverlay, terrain)
    view = View(window, (10.0, -4.0, 12.0), (0.0, 1.0, -0.8))
    unit = units.create(oe.Unit, oe.UnitAsset(oe.Color(*BLUE), oe.iVec2(2, 2)), oe.Vec2(10, 10))
    overlay.addRing(unit, 1.0, 2.0, oe.Color(*RED))
    assert near(pixel(frame(window), *view.pixel_of((10.0, 8.5, 0.0))), RED)
    # The unit has not moved: its ring is laid again for the new ground all the same.
    terrain.setHeights(heights((0, CELLS)))
    capture = frame(window)
    assert near(pixel(capture, *view.pixel_of((10.0, 8.5, 6.0))), RED)
    assert not near(pixel(capture, *view.pixel_of((10.0, 8.5, 0.0))), RED)


def blend(colour, alpha, under=GREEN):
    return tuple(round(c * alpha + u * (1 - alpha)) for c, u in zip(colour[:3], under[:3])) + (255,)


@pytest.mark.parametrize("add", [
    lambda o, life: o.addMarker(oe.Vec2(10, 10), oe.Color(*RED), 24.0, life),
    lambda o, life: o.addCircle(oe.Vec2(10, 10), 2.0, oe.Color(*RED), life),
    lambda o, life: o.addScreenRect(oe.iVec4(150, 110, 20, 20), oe.Color(*RED), lifetime=life),
], ids=["marker", "circle", "screen rectangle"])
def test_a_shape_fades_over_its_lifetime_then_goes(scene, add):
    window, _, _, overlay = scene
    view = top_down(window)
    at = ground(view, 10, 10)
    assert abs(at[0] - 160) <= 1 and abs(at[1] - 120) <= 1
    shape = add(overlay, 1.0)
    assert near(pixel(frame(window), *at), RED)
    # Steps of 100 ms of simulated time: half the lifetime, then a quarter of it left.
    assert near(pixel(frame(window, 5), *at), blend(RED, 0.5))
    assert near(pixel(frame(window, 2), *at), blend(RED, 0.3))
    assert overlay.contains(shape)
    assert near(pixel(frame(window, 3), *at), GREEN)
    assert not overlay.contains(shape) and not overlay.remove(shape) and overlay.shapeCount == 0


def test_a_paused_window_keeps_its_fading_shapes_as_they_are(scene):
    window, _, _, overlay = scene
    at = ground(top_down(window), 10, 10)
    overlay.addMarker(oe.Vec2(10, 10), oe.Color(*RED), 24.0, 1.0)
    half = pixel(frame(window, 5), *at)
    window.paused = True
    for _ in range(3):
        assert pixel(frame(window), *at) == half
    assert overlay.shapeCount == 1


def test_the_interface_is_drawn_over_the_overlay(scene, ui):  # noqa: F811
    window, _, _, overlay = scene
    top_down(window)
    # The overlay was created before the interface, so the interface comes after it.
    element = ui.create(Builder, red_window("over", oe.Vec2(80, 60)))
    element.position, element.pivot = oe.Vec2(100, 100), oe.Vec2(0, 0)
    overlay.addScreenRect(oe.iVec4(0, 0, 320, 240), oe.Color(*BLUE))
    capture = frame(window)
    capture = frame(window)
    assert near(pixel(capture, 140, 130), RED)
    assert pixel(capture, 20, 20) == BLUE


def colour_count(capture, rgb, box):
    left, top, right, bottom = box
    return sum(1 for row in range(top, bottom) for column in range(left, right)
               if near(pixel(capture, column, row)[:3], rgb, 8))


def test_text_takes_its_colour_size_and_place(scene, ui):  # noqa: F811
    window, _, _, overlay = scene
    view = top_down(window)
    ui.setDefaultFont(SQUARE_FONT, 10)
    overlay.addScreenText(oe.iVec2(20, 20), "W", oe.Color(255, 0, 255), 40.0)
    overlay.addScreenText(oe.iVec2(200, 20), "W", oe.Color(255, 0, 255), 20.0)
    overlay.addText(oe.Vec2(14, 10), "W", oe.Color(0, 255, 255), 20.0)
    capture = frame(window)
    capture = frame(window)
    # The square font draws a glyph as a filled square, its side in proportion to the size.
    large = colour_count(capture, (255, 0, 255), (0, 0, 120, 120))
    small = colour_count(capture, (255, 0, 255), (180, 0, 300, 120))
    assert small > 50 and 3.0 < large / small < 5.0, (large, small)
    assert colour_count(capture, (255, 0, 255), (0, 0, 19, 240)) == 0
    assert colour_count(capture, (255, 0, 255), (0, 0, 320, 19)) == 0
    cx, cy = ground(view, 14, 10)
    cyan = colour_count(capture, (0, 255, 255), (cx - 30, cy - 40, cx + 30, cy + 2))
    assert abs(cyan - small) < small / 4, (cyan, small)
    # Above the point, not below it.
    assert colour_count(capture, (0, 255, 255), (cx - 30, cy + 3, cx + 30, cy + 40)) == 0


def test_text_fades_and_goes(scene, ui):  # noqa: F811
    window, _, _, overlay = scene
    top_down(window)
    ui.setDefaultFont(SQUARE_FONT, 10)
    text = overlay.addScreenText(oe.iVec2(20, 20), "W", oe.Color(255, 0, 255), 40.0, 1.0)
    frame(window)
    full = colour_count(frame(window), (255, 0, 255), (0, 0, 120, 120))
    assert full > 200
    # Half way: as many pixels, half the colour over the terrain.
    half = frame(window, 5)
    assert colour_count(half, (255, 0, 255), (0, 0, 120, 120)) == 0
    assert colour_count(half, blend((255, 0, 255), 0.5)[:3], (0, 0, 120, 120)) == full
    frame(window, 5)
    assert not overlay.contains(text)
    assert colour_count(frame(window), (255, 0, 255), (0, 0, 120, 120)) == 0


def test_ids_grow_and_remove_says_whether_the_shape_was_there(scene):
    _, _, _, overlay = scene
    first = overlay.addCircle(oe.Vec2(5, 5), 1.0, oe.Color(*RED))
    second = overlay.addLine(oe.Vec2(1, 1), oe.Vec2(2, 2), oe.Color(*RED))
    third = overlay.addScreenText(oe.iVec2(0, 0), "t", oe.Color(*RED))
    assert (first, second, third) == (1, 2, 3)
    assert overlay.remove(second) and not overlay.remove(second) and not overlay.remove(99)
    assert [overlay.contains(i) for i in (first, second, third)] == [True, False, True]
    overlay.clear()
    assert overlay.shapeCount == 0
    assert overlay.addMarker(oe.Vec2(5, 5), oe.Color(*RED)) == 4


INF, NAN = math.inf, math.nan
GOOD = oe.Color(*RED)
# (call, arguments, exception, message): every new call with each of its bad values.
BAD_CALLS = [
    ("addLine", (oe.Vec2(NAN, 0), oe.Vec2(1, 1), GOOD), ValueError, "WorldOverlay.addLine: the points must be finite"),
    ("addLine", (oe.Vec2(0, 0), oe.Vec2(1, INF), GOOD), ValueError, "WorldOverlay.addLine: the points must be finite"),
    ("addLine", (oe.Vec2(0, 0), oe.Vec2(1, 1), GOOD, 0.0), ValueError,
     "WorldOverlay.addLine: the width must be a positive finite number of world units"),
    ("addLine", (oe.Vec2(0, 0), oe.Vec2(1, 1), GOOD, -1.0), ValueError,
     "WorldOverlay.addLine: the width must be a positive finite number of world units"),
    ("addLine", (oe.Vec2(0, 0), oe.Vec2(1, 1), GOOD, NAN), ValueError,
     "WorldOverlay.addLine: the width must be a positive finite number of world units"),
    ("addLine", (oe.Vec2(0, 0), oe.Vec2(1, 1), GOOD, 0.1, 0.0), ValueError,
     "WorldOverlay.addLine: the lifetime must be a positive finite number of seconds, or None"),
    ("addLine", (oe.Vec2(0, 0), oe.Vec2(1, 1), GOOD, 0.1, -2.0), ValueError,
     "WorldOverlay.addLine: the lifetime must be a positive finite number of seconds, or None"),
    ("addLine", (oe.Vec2(0, 0), oe.Vec2(1, 1), GOOD, 0.1, INF), ValueError,
     "WorldOverlay.addLine: the lifetime must be a positive finite number of seconds, or None"),
    ("addLine", (oe.Vec2(0, 0), oe.Vec2(1, 1), GOOD, 0.1, NAN), ValueError,
     "WorldOverlay.addLine: the lifetime must be a positive finite number of seconds, or None"),
    ("addLine", (oe.Vec2(0, 0), oe.Vec2(1, 1), "red"), TypeError, None),
    ("addPolyline", ([], GOOD), ValueError, "WorldOverlay.addPolyline: a polyline needs at least 2 points"),
    ("addPolyline", ([oe.Vec2(1, 1)], GOOD), ValueError, "WorldOverlay.addPolyline: a polyline needs at least 2 points"),
    ("addPolyline", ([oe.Vec2(1, 1), oe.Vec2(2, 2), oe.Vec2(INF, 2)], GOOD), ValueError,
     "WorldOverlay.addPolyline: the points must be finite"),
    ("addPolyline", ([oe.Vec2(1, 1), oe.Vec2(2, 2)], GOOD, INF), ValueError,
     "WorldOverlay.addPolyline: the width must be a positive finite number of world units"),
    ("addPolyline", ([oe.Vec2(1, 1), oe.Vec2(2, 2)], GOOD, 0.1, True, -1.0), ValueError,
     "WorldOverlay.addPolyline: the lifetime must be a positive finite number of seconds, or None"),
    ("addCircle", (oe.Vec2(NAN, 1), 1.0, GOOD), ValueError, "WorldOverlay.addCircle: the centre must be finite"),
    ("addCircle", (oe.Vec2(1, 1), -0.5, GOOD), ValueError,
     "WorldOverlay.addCircle: the radius must be a finite number of world units, not negative"),
    ("addCircle", (oe.Vec2(1, 1), INF, GOOD), ValueError,
     "WorldOverlay.addCircle: the radius must be a finite number of world units, not negative"),
    ("addCircle", (oe.Vec2(1, 1), 1.0, GOOD, 0.0), ValueError,
     "WorldOverlay.addCircle: the lifetime must be a positive finite number of seconds, or None"),
    ("addCircle", (None, 1.0, GOOD), ValueError, "Invalid Unit object"),
    ("addCircle", ("unit", -1.0, GOOD), ValueError,
     "WorldOverlay.addCircle: the radius must be a finite number of world units, not negative"),
    ("addCircle", ("deleted", 1.0, GOOD), ValueError, "WorldOverlay.addCircle: the unit is deleted"),
    ("addRing", (oe.Vec2(1, INF), 1.0, 2.0, GOOD), ValueError, "WorldOverlay.addRing: the centre must be finite"),
    ("addRing", (oe.Vec2(1, 1), -1.0, 2.0, GOOD), ValueError,
     "WorldOverlay.addRing: the inner radius must be a finite number of world units, not negative"),
    ("addRing", (oe.Vec2(1, 1), 1.0, NAN, GOOD), ValueError,
     "WorldOverlay.addRing: the outer radius must be a finite number of world units, not negative"),
    ("addRing", (oe.Vec2(1, 1), 2.0, 1.0, GOOD), ValueError,
     "WorldOverlay.addRing: the inner radius must not exceed the outer radius"),
    ("addRing", (oe.Vec2(1, 1), 1.0, 2.0, GOOD, NAN), ValueError,
     "WorldOverlay.addRing: the lifetime must be a positive finite number of seconds, or None"),
    ("addRing", (None, 1.0, 2.0, GOOD), ValueError, "Invalid Unit object"),
    ("addRing", ("unit", 3.0, 2.0, GOOD), ValueError,
     "WorldOverlay.addRing: the inner radius must not exceed the outer radius"),
    ("addRing", ("deleted", 1.0, 2.0, GOOD), ValueError, "WorldOverlay.addRing: the unit is deleted"),
    ("addMarker", (oe.Vec2(INF, 1), GOOD), ValueError, "WorldOverlay.addMarker: the position must be finite"),
    ("addMarker", (oe.Vec2(1, 1), GOOD, 0.0), ValueError,
     "WorldOverlay.addMarker: the size must be a positive finite number of pixels"),
    ("addMarker", (oe.Vec2(1, 1), GOOD, NAN), ValueError,
     "WorldOverlay.addMarker: the size must be a positive finite number of pixels"),
    ("addMarker", (oe.Vec2(1, 1), GOOD, 12.0, -1.0), ValueError,
     "WorldOverlay.addMarker: the lifetime must be a positive finite number of seconds, or None"),
    ("addScreenRect", (oe.iVec4(0, 0, -1, 5), GOOD), ValueError,
     "WorldOverlay.addScreenRect: the width and height must not be negative"),
    ("addScreenRect", (oe.iVec4(0, 0, 5, -1), GOOD), ValueError,
     "WorldOverlay.addScreenRect: the width and height must not be negative"),
    ("addScreenRect", (oe.iVec4(0, 0, 5, 5), GOOD, False, 0.0), ValueError,
     "WorldOverlay.addScreenRect: the thickness must be a positive finite number of pixels"),
    ("addScreenRect", (oe.iVec4(0, 0, 5, 5), GOOD, False, INF), ValueError,
     "WorldOverlay.addScreenRect: the thickness must be a positive finite number of pixels"),
    ("addScreenRect", (oe.iVec4(0, 0, 5, 5), GOOD, True, 1.0, INF), ValueError,
     "WorldOverlay.addScreenRect: the lifetime must be a positive finite number of seconds, or None"),
    ("addText", (oe.Vec2(NAN, 1), "t", GOOD), ValueError, "WorldOverlay.addText: the position must be finite"),
    ("addText", (oe.Vec2(1, 1), "t", GOOD, -1.0), ValueError,
     "WorldOverlay.addText: the size must be 0 (the interface's font size) or a positive number of pixels up to 256"),
    ("addText", (oe.Vec2(1, 1), "t", GOOD, 257.0), ValueError,
     "WorldOverlay.addText: the size must be 0 (the interface's font size) or a positive number of pixels up to 256"),
    ("addText", (oe.Vec2(1, 1), "t", GOOD, NAN), ValueError,
     "WorldOverlay.addText: the size must be 0 (the interface's font size) or a positive number of pixels up to 256"),
    ("addText", (oe.Vec2(1, 1), "t", GOOD, 0.0, 0.0), ValueError,
     "WorldOverlay.addText: the lifetime must be a positive finite number of seconds, or None"),
    ("addScreenText", (oe.iVec2(1, 1), "t", GOOD, INF), ValueError,
     "WorldOverlay.addScreenText: the size must be 0 (the interface's font size) or a positive number of pixels up to 256"),
    ("addScreenText", (oe.iVec2(1, 1), "t", GOOD, 10.0, -0.5), ValueError,
     "WorldOverlay.addScreenText: the lifetime must be a positive finite number of seconds, or None"),
    ("remove", ("one",), TypeError, None),
    ("contains", (-1,), TypeError, None),
]


@pytest.fixture(params=["window", "windowless"])
def any_scene(request, context):
    window = oe.Window_(oe.iVec2(320, 240)) if request.param == "window" else oe.Window_.createWindowless()
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS))
    units = window.create(oe.UnitManager, terrain)
    return window, terrain, units, window.create(oe.WorldOverlay, terrain)


@pytest.mark.parametrize("call, args, error, message", BAD_CALLS,
                         ids=[f"{c[0]}-{i}" for i, c in enumerate(BAD_CALLS)])
def test_a_bad_value_is_refused_and_changes_nothing(any_scene, call, args, error, message):
    window, _, units, overlay = any_scene
    asset = oe.UnitAsset(oe.Color(*BLUE), oe.iVec2(20, 30))
    unit, deleted = units.create(oe.Unit, asset, oe.Vec2(5, 5)), units.create(oe.Unit, asset, oe.Vec2(6, 6))
    deleted.delete()
    args = tuple(unit if a == "unit" else deleted if a == "deleted" else a for a in args)
    kept = overlay.addCircle(oe.Vec2(5, 5), 1.0, GOOD)
    with pytest.raises(error) as raised:
        getattr(overlay, call)(*args)
    if message is not None:
        assert str(raised.value) == message
    # Nothing added, nothing removed, no id used up.
    assert overlay.shapeCount == 1 and overlay.contains(kept)
    assert overlay.addMarker(oe.Vec2(1, 1), GOOD) == kept + 1


def test_an_overlay_needs_a_terrain(window):
    with pytest.raises(ValueError, match="^Invalid Heightmap object$"):
        window.create(oe.WorldOverlay, None)


def test_shapes_are_not_simulation_state(any_scene):
    window, _, units, overlay = any_scene
    unit = units.create(oe.Unit, oe.UnitAsset(oe.Color(*BLUE), oe.iVec2(20, 30)), oe.Vec2(5, 5))
    before = window.stateHash()
    overlay.addRing(unit, 1.0, 2.0, GOOD, 0.5)
    overlay.addLine(oe.Vec2(0, 0), oe.Vec2(5, 5), GOOD)
    overlay.addText(oe.Vec2(3, 3), "here", GOOD, 12.0, 0.2)
    assert window.stateHash() == before
    overlay.clear()
    assert window.stateHash() == before


def test_a_windowless_window_keeps_and_expires_the_shapes_and_draws_nothing(context):
    window = oe.Window_.createWindowless()
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS))
    overlay = window.create(oe.WorldOverlay, terrain)
    window.simulationStepTime = 100
    lasting = overlay.addRing(oe.Vec2(5, 5), 1.0, 2.0, GOOD)
    fading = overlay.addMarker(oe.Vec2(5, 5), GOOD, 12.0, 0.5)
    overlay.addScreenText(oe.iVec2(0, 0), "t", GOOD, 12.0, 0.3)
    window.advance(4)
    assert overlay.shapeCount == 2 and overlay.contains(fading)
    window.advance(1)
    assert overlay.shapeCount == 1 and overlay.contains(lasting)
    with pytest.raises(RuntimeError):
        window.captureFrame()
