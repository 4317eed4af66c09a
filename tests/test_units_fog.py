"""The fog of war: which cells the observers' sight makes visible and explored, step by step and
only where they moved; what it hides (ground drawn black or dimmed, other units neither drawn nor
selectable); its queries and bad values; and its place in the simulation state."""
import math

import numpy as np
import pytest

import omraengine as oe
from terrain_view import View, near, pixel
from unit_world import World, placeholder

SCOUT, ENEMY = 1, 2
GROUND = (64, 135, 45, 255)
BLACK = (0, 0, 0, 255)


class FogWorld:
    """A flat 20 x 20 terrain, its units, a fog for the SCOUT side, and the steps' timer."""

    def __init__(self, window, cells=(20, 20)):
        self.window = window
        self.world = World(window, cells)
        self.units = self.world.units
        self.units.baseUnitSizeFactor = 0.1
        self.scout = self.unit(SCOUT, 3.5, 3.5, sight=2.0)
        self.fog = window.create(oe.FogOfWar, self.units, [SCOUT])

    def unit(self, type_, x, y, sight=0.0, colour=(200, 40, 30, 255)):
        unit = self.world.unit(placeholder(colour), x, y)
        unit.type = type_
        unit.lineOfSight = sight
        unit.canBeSelected = True
        return unit

    def state(self, x, y):
        return int(self.fog.getCells()[x, y])


@pytest.fixture
def fog_world(window):
    return FogWorld(window)


def expected_visible(centres, cells):
    """The cells some point of which lies within one of the (x, y, radius) discs."""
    seen = np.zeros(cells, dtype=bool)
    for cx in range(cells[0]):
        for cy in range(cells[1]):
            for x, y, r in centres:
                dx = max(cx - x, 0.0, x - (cx + 1))
                dy = max(cy - y, 0.0, y - (cy + 1))
                if dx * dx + dy * dy <= r * r:
                    seen[cx, cy] = True
    return seen


def test_the_observers_discs_make_cells_visible_and_the_cells_they_left_explored(fog_world):
    cells = fog_world.fog.getCells()
    assert cells.dtype == np.uint8 and cells.shape == (20, 20)
    np.testing.assert_array_equal(cells == 2, expected_visible([(3.5, 3.5, 2.0)], (20, 20)))
    assert set(np.unique(cells)) == {0, 2}

    fog_world.scout.position = oe.Vec2(12.25, 9.75)
    fog_world.window.advance(1)
    cells = fog_world.fog.getCells()
    before = expected_visible([(3.5, 3.5, 2.0)], (20, 20))
    now = expected_visible([(12.25, 9.75, 2.0)], (20, 20))
    np.testing.assert_array_equal(cells == 2, now)
    np.testing.assert_array_equal(cells == 1, before & ~now)
    assert fog_world.fog.isVisible(oe.Vec2(12.9, 9.0)) and not fog_world.fog.isVisible(oe.Vec2(3.5, 3.5))
    assert fog_world.fog.isExplored(oe.Vec2(3.5, 3.5)) and not fog_world.fog.isExplored(oe.Vec2(18.5, 18.5))


def test_every_unit_an_observer_sees_stands_in_a_visible_cell(window):
    world = FogWorld(window)
    world.units.setVisibleTypes(SCOUT, [ENEMY], 3.3)
    world.scout.lineOfSight = 3.3
    world.scout.position = oe.Vec2(9.7, 10.2)
    enemies = [world.unit(ENEMY, 9.7 + 3.3 * math.cos(a / 7), 10.2 + 3.3 * math.sin(a / 7)) for a in range(44)]
    world.window.advance(1)
    seen = world.scout.getVisibleUnits()
    assert seen
    assert all(world.fog.isVisible(unit.position) for unit in seen)
    assert {id(u) for u in enemies if world.fog.hidesUnit(u)}.isdisjoint({id(u) for u in seen})


def test_an_update_touches_only_the_observers_that_moved(fog_world):
    for i in range(30):
        fog_world.unit(SCOUT, 1.5 + i % 10, 12.5 + i // 10, sight=1.5)
    fog_world.window.advance(1)
    still = fog_world.fog.getCells().copy()
    fog_world.window.advance(5)
    np.testing.assert_array_equal(fog_world.fog.getCells(), still)


def test_deleted_observers_and_observer_types_no_longer_seen_leave_cells_explored(fog_world):
    other = fog_world.unit(SCOUT, 15.5, 15.5, sight=1.0)
    fog_world.window.advance(1)
    assert fog_world.fog.isVisible(oe.Vec2(15.5, 15.5))
    other.delete()
    fog_world.window.advance(1)
    assert fog_world.state(15, 15) == 1 and fog_world.fog.isVisible(oe.Vec2(3.5, 3.5))
    fog_world.fog.observerTypes = [ENEMY, ENEMY]
    assert fog_world.fog.observerTypes == [ENEMY]
    fog_world.window.advance(1)
    assert set(np.unique(fog_world.fog.getCells())) == {0, 1}


def test_reveal_and_reset(fog_world):
    fog_world.scout.position = oe.Vec2(10.5, 10.5)
    fog_world.window.advance(1)
    fog_world.fog.reveal()
    cells = fog_world.fog.getCells()
    assert set(np.unique(cells)) == {1, 2} and cells[10, 10] == 2
    fog_world.fog.reset()
    cells = fog_world.fog.getCells()
    np.testing.assert_array_equal(cells == 2, expected_visible([(10.5, 10.5, 2.0)], (20, 20)))
    assert set(np.unique(cells)) == {0, 2}


def test_a_terrain_resize_lays_the_cells_out_anew(fog_world):
    fog_world.world.terrain.resize(oe.iVec2(8, 30))
    fog_world.window.advance(1)
    assert fog_world.fog.getCells().shape == (8, 30)
    assert fog_world.fog.nbCells == oe.iVec2(8, 30)
    np.testing.assert_array_equal(fog_world.fog.getCells() == 2, expected_visible([(3.5, 3.5, 2.0)], (8, 30)))


@pytest.mark.parametrize("call, error, message", [
    (lambda w: w.window.create(oe.FogOfWar, None, [SCOUT]), ValueError, "Invalid UnitManager object"),
    (lambda w: w.fog.isVisible(oe.Vec2(math.nan, 1)), ValueError, "Position must have finite coordinates"),
    (lambda w: w.fog.isExplored(oe.Vec2(1, math.inf)), ValueError, "Position must have finite coordinates"),
    (lambda w: w.fog.hidesUnit(None), ValueError, "Invalid Unit object"),
    (lambda w: setattr(w.fog, "observerTypes", ["a"]), TypeError, None),
    (lambda w: setattr(w.fog, "observerTypes", None), TypeError, None),
])
def test_bad_values_are_refused_and_change_nothing(fog_world, call, error, message):
    before = (fog_world.fog.getCells().copy(), fog_world.fog.observerTypes, fog_world.fog.enabled, fog_world.window.stateHash())
    with pytest.raises(error) as raised:
        call(fog_world)
    if message is not None:
        assert str(raised.value) == message
    after = (fog_world.fog.getCells(), fog_world.fog.observerTypes, fog_world.fog.enabled, fog_world.window.stateHash())
    np.testing.assert_array_equal(after[0], before[0])
    assert after[1:] == before[1:]


def test_positions_outside_the_terrain_are_unexplored(fog_world):
    fog_world.fog.reveal()
    for pos in [(-0.1, 3), (3, 20.0), (25, 25)]:
        assert not fog_world.fog.isExplored(oe.Vec2(*pos))


def test_a_windowless_window_keeps_the_fog(context):
    window = oe.Window_.createWindowless()
    world = FogWorld(window)
    world.scout.setTarget(oe.Vec2(15.5, 3.5))
    world.scout.speed = 10.0
    world.window.advance(20)
    assert world.state(15, 3) == 2 and world.state(8, 3) == 1 and world.state(8, 10) == 0


def walk_and_hash(world, steps):
    world.window.advance(steps)
    return world.window.stateHash(), world.fog.getCells().copy()


def test_the_fog_is_simulation_state_in_snapshots_and_bytes(window):
    world = FogWorld(window)
    walker = world.unit(SCOUT, 2.5, 17.5, sight=1.5)
    walker.speed = 4.0
    walker.setTarget(oe.Vec2(17.5, 2.5))
    world.scout.speed = 3.0
    world.scout.setTarget(oe.Vec2(17.5, 17.5))
    world.window.advance(5)
    empty = window.stateHash()
    snap = window.snapshot()
    expected_hash, expected_cells = walk_and_hash(world, 10)
    assert expected_hash != empty

    for restored in (snap, oe.Snapshot.fromBytes(snap.toBytes())):
        world.fog.reveal()
        world.fog.enabled = False
        window.restore(restored)
        assert window.stateHash() == snap.stateHash and world.fog.enabled
        hash_, cells = walk_and_hash(world, 10)
        assert hash_ == expected_hash
        np.testing.assert_array_equal(cells, expected_cells)


def test_the_explored_history_changes_the_hash(fog_world):
    before = fog_world.window.stateHash()
    fog_world.fog.reveal()
    assert fog_world.window.stateHash() != before


def test_a_snapshot_of_another_size_is_refused(fog_world):
    snap = fog_world.window.snapshot()
    fog_world.world.terrain.resize(oe.iVec2(10, 10))
    fog_world.window.advance(1)
    with pytest.raises(ValueError, match="terrain has 10 x 10 cells"):
        fog_world.window.restore(snap)


# --- What the window shows ---

def top_down_frame(world):
    View.top_down(world.window, 10.0, 10.0, 24.0)
    world.window.advance(3)
    return world.window.captureFrame()


def ground_pixel(world, frame, x, y):
    view = View.top_down(world.window, 10.0, 10.0, 24.0)
    return pixel(frame, *view.pixel_of((x, y, 0.0)))


def test_unexplored_ground_is_black_and_dimmed_once_a_scout_passed(window):
    world = FogWorld(window)
    frame = top_down_frame(world)
    assert near(ground_pixel(world, frame, 14.5, 4.5), BLACK)
    assert near(ground_pixel(world, frame, 3.5, 3.5), GROUND)

    world.scout.setTarget(oe.Vec2(16.5, 3.5))
    world.scout.speed = 10.0
    world.window.advance(20)
    frame = top_down_frame(world)
    dimmed = ground_pixel(world, frame, 10.5, 4.5)
    assert all(abs(d - round(g * 110 / 255)) <= 4 for d, g in zip(dimmed[:3], GROUND[:3])), dimmed
    assert near(ground_pixel(world, frame, 16.5, 3.5), GROUND)
    assert near(ground_pixel(world, frame, 10.5, 14.5), BLACK)


def test_without_a_fog_or_disabled_the_ground_is_drawn_as_before(window):
    world = FogWorld(window)
    world.fog.enabled = False
    frame = top_down_frame(world)
    assert near(ground_pixel(world, frame, 14.5, 14.5), GROUND)
    world.fog.enabled = True
    world.fog.delete()
    frame = top_down_frame(world)
    assert near(ground_pixel(world, frame, 14.5, 14.5), GROUND)


def gauge_pixels(frame, colour):
    """How many pixels of the frame have exactly this colour."""
    size, data = frame
    return sum(1 for i in range(0, len(data), 4) if tuple(data[i:i + 3]) == colour)


def test_the_health_gauge_of_an_enemy_the_fog_hides_is_not_drawn(window):
    world = FogWorld(window)
    gauged = {"enemy": world.unit(ENEMY, 14.5, 10.5), "friend": world.unit(SCOUT, 3.5, 10.5)}
    for unit in gauged.values():
        unit.displayablePercentageValue = 100.0
    gauged["enemy"].displayableValueColor = oe.Vec4(0.0, 1.0, 1.0, 1.0)
    gauged["friend"].displayableValueColor = oe.Vec4(1.0, 0.0, 1.0, 1.0)
    selector = window.create(oe.UnitSelector, world.units)
    selector.displayAllGauges = True
    View.top_down(window, 10.0, 10.0, 24.0)
    window.advance(3)
    frame = window.captureFrame()
    assert gauge_pixels(frame, (255, 0, 255)) > 0, "the friend's gauge shows"
    assert gauge_pixels(frame, (0, 255, 255)) == 0, "the hidden enemy's gauge does not"
    world.fog.enabled = False
    window.advance(1)
    assert gauge_pixels(window.captureFrame(), (0, 255, 255)) > 0


def test_an_enemy_in_unexplored_ground_is_neither_drawn_nor_selectable(window):
    world = FogWorld(window)
    enemy = world.unit(ENEMY, 14.5, 10.5, colour=(0, 0, 255, 255))
    friend = world.unit(SCOUT, 3.5, 10.5, colour=(0, 0, 255, 255))
    selector = window.create(oe.UnitSelector, world.units)
    view = View.top_down(window, 10.0, 10.0, 24.0)

    def look():
        window.advance(3)
        selector.select(oe.iVec4(0, 0, 320, 240), False)
        return {"frame": window.captureFrame(),
                "enemy": selector.getSelectableUnit(oe.iVec2(*view.pixel_of((14.5, 10.5, 0.3))), 3.0),
                "friend": selector.getSelectableUnit(oe.iVec2(*view.pixel_of((3.5, 10.5, 0.3))), 3.0),
                "rect": selector.selection}

    world.fog.reveal()
    picks = look()
    assert picks["enemy"] is None and picks["friend"] is friend
    assert {id(u) for u in picks["rect"]} == {id(friend), id(world.scout)}
    assert pixel(picks["frame"], *view.pixel_of((3.5, 10.5, 0.3)))[:3] == (0, 0, 255)
    assert pixel(picks["frame"], *view.pixel_of((14.5, 10.5, 0.3)))[:3] != (0, 0, 255)

    world.fog.enabled = False
    picks = look()
    assert picks["enemy"] is enemy
    assert pixel(picks["frame"], *view.pixel_of((14.5, 10.5, 0.3)))[:3] == (0, 0, 255)
