"""Groups sent in formation (UnitManager.moveUnitsTo with FORMATION_LINE or FORMATION_BOX), whether a
goal can be reached (UnitManager.isReachable, checked against the pathfinder on the test maps),
and onGoalUnreachable. Terrains are drawn as text ('#' blocked, '.' free; row r is y = r, column c
is x = c)."""
import math
import random
import re

import pytest

import omraengine as oe
from navigation_maps import maze, random_obstacles
from unit_world import World, placeholder, walled_world


def draw(world, rows):
    width, height = len(rows[0]), len(rows)
    world.terrain.resize(oe.iVec2(width, height))
    world.terrain.setNavigation([rows[y][x] != "#" for x in range(width) for y in range(height)])


@pytest.fixture
def world(window):
    return World(window, cells=(8, 8))


def walker(world, x, y, speed=4.0, events=None):
    unit = world.unit(placeholder(), x, y)
    log = [] if events is None else events
    unit.onTargetOrDirectionSet.bind(lambda: (log.append("set"), setattr(unit, "speed", speed)))
    unit.onStoppedMoving.bind(lambda: log.append("stopped"))
    unit.onGoalUnreachable.bind(lambda: log.append("unreachable"))
    return unit, log


def xy(v):
    return (v.x, v.y)


def compass(world, x, y):
    """A unit standing at the terrain's corner and facing the world direction (x, y): frames
    give it the orientation that a unit facing that way has under the camera of the moment."""
    unit = world.unit(placeholder(), 0.5, 0.5)
    unit.direction = oe.Vec2(x, y)
    return unit


def column_of_units(world, n, x=3.5, speed=4.0):
    """n walkers standing one above the other at x, 1.5 apart, from y = 4.5."""
    return [walker(world, x, 4.5 + 1.5 * i, speed) for i in range(n)]


class TestLine:
    def test_ten_units_arrive_side_by_side_facing_the_way_they_came(self, world):
        draw(world, ["." * 60] * 40)
        group = column_of_units(world, 10)
        units = [u for u, _ in group]
        goal = oe.Vec2(45.5, 11.25)
        east = compass(world, 1, 0)
        world.units.moveUnitsTo(units, goal, formation=oe.FORMATION_LINE, spacing=2.0)
        assert all(u.inFormation for u in units)
        world.run_steps(200)
        # The group's centre is (3.5, 11.25): it went along +x, so the line stands across it, along
        # y, centred on the goal, two apart, and every unit faces +x.
        positions = sorted(xy(u.position) for u in units)
        for (x, y), k in zip(sorted(positions, key=lambda p: p[1]), range(10)):
            assert x == pytest.approx(45.5, abs=1e-4)
            assert y == pytest.approx(11.25 + (k - 4.5) * 2.0, abs=1e-4)
        for unit, events in group:
            assert events == ["set", "stopped"] and not unit.inFormation
            assert unit._orientation == pytest.approx(east._orientation, abs=1e-3)
        # Taken in the order they stood across the way: nobody crossed.
        assert [u.position.y for u in units] == sorted(u.position.y for u in units)

    def test_a_diagonal_heading_turns_the_line(self, world):
        draw(world, ["." * 40] * 40)
        units = [walker(world, 4.5 + i, 4.5 - i + 3, 5.0)[0] for i in range(4)]
        # Centre (6, 6); goal (26, 26): heading (1, 1) / sqrt 2, the line along (-1, 1) / sqrt 2.
        world.units.moveUnitsTo(units, oe.Vec2(26, 26), formation=oe.FORMATION_LINE, spacing=2.0)
        north_east = compass(world, 1, 1)
        world.run_steps(120)
        h = 1 / math.sqrt(2)
        expected = sorted((26 - (k - 1.5) * 2 * h, 26 + (k - 1.5) * 2 * h) for k in range(4))
        assert sorted(xy(u.position) for u in units) == [pytest.approx(p, abs=1e-3) for p in expected]
        assert [u._orientation for u in units] == [pytest.approx(north_east._orientation, abs=1e-3)] * 4


class TestBox:
    def test_nine_units_arrive_as_a_three_by_three_box(self, world):
        draw(world, ["." * 60] * 40)
        rng = random.Random(3)
        units = [walker(world, 2.5 + rng.random() * 6, 2.5 + rng.random() * 30)[0] for _ in range(9)]
        centre = (sum(u.position.x for u in units) / 9, sum(u.position.y for u in units) / 9)
        goal = oe.Vec2(centre[0] + 40.0, centre[1])
        world.units.moveUnitsTo(units, goal, formation=oe.FORMATION_BOX, spacing=2.0)
        world.run_steps(200)
        places = {(round(u.position.x - goal.x, 3), round(u.position.y - goal.y, 3)) for u in units}
        assert places == {(dx, dy) for dx in (-2.0, 0.0, 2.0) for dy in (-2.0, 0.0, 2.0)}

    def test_the_foremost_units_make_the_front_row(self, world):
        draw(world, ["." * 60] * 40)
        back = [walker(world, 3.5, 10.5 + 2 * i)[0] for i in range(2)]
        fore = [walker(world, 9.5, 10.5 + 2 * i)[0] for i in range(2)]
        world.units.moveUnitsTo(back + fore, oe.Vec2(40.0, 11.5), formation=oe.FORMATION_BOX, spacing=2.0)
        world.run_steps(200)
        assert [round(u.position.x, 3) for u in fore] == [41.0, 41.0]
        assert [round(u.position.x, 3) for u in back] == [39.0, 39.0]
        assert [round(u.position.y, 3) for u in back + fore] == [10.5, 12.5, 10.5, 12.5]


class TestBlockedPlaces:
    def test_places_on_blocked_cells_go_to_the_nearest_free_cell(self, world):
        rows = ["." * 30 for _ in range(20)]
        # Water where the line's third and fourth places fall (x = 20, y = 9.5 and 11.5).
        rows[9] = rows[9][:19] + "###" + rows[9][22:]
        rows[11] = rows[11][:19] + "###" + rows[11][22:]
        draw(world, rows)
        units = [walker(world, 3.5, 5.5 + 2 * i)[0] for i in range(6)]
        world.units.moveUnitsTo(units, oe.Vec2(20.5, 10.5), formation=oe.FORMATION_LINE, spacing=2.0)
        world.run_steps(150)
        positions = [xy(u.position) for u in units]
        # Places y = 5.5, 7.5, 13.5, 15.5 are free; 9.5 and 11.5 are water: their units take the
        # nearest free cell centres, nearest first, ties to the lowest x then y.
        assert positions[0] == pytest.approx((20.5, 5.5)) and positions[1] == pytest.approx((20.5, 7.5))
        assert positions[4] == pytest.approx((20.5, 13.5)) and positions[5] == pytest.approx((20.5, 15.5))
        assert positions[2] == pytest.approx((20.5, 8.5)) and positions[3] == pytest.approx((20.5, 10.5))
        assert len({(int(x), int(y)) for x, y in positions}) == 6
        assert all(world.terrain.getIsNavigable(oe.Vec2(x, y)) for x, y in positions)

    def test_a_place_beyond_a_wall_goes_to_the_nearest_cell_its_unit_can_reach(self, world):
        draw(world, [r[:15] + "#" + r[16:] for r in ["." * 30] * 12])  # a wall at x = 15, end to end
        unit, events = walker(world, 11.5, 1.5)
        other, _ = walker(world, 13.5, 1.5)
        # Heading +y, the line along -x: places at x = 16.5 (beyond the wall, for the unit
        # standing at the line's end that way) and 8.5.
        world.units.moveUnitsTo([unit, other], oe.Vec2(12.5, 9.5), formation=oe.FORMATION_LINE, spacing=8.0)
        world.run_steps(60)
        assert xy(other.position) == pytest.approx((14.5, 9.5)) and xy(unit.position) == pytest.approx((8.5, 9.5))
        assert events == ["set", "stopped"]


class TestPace:
    def test_the_group_walks_at_its_slowest_members_speed(self, world):
        draw(world, ["." * 60] * 20)
        speeds = [6.0, 2.0, 4.0]
        group = [walker(world, 3.5, 5.5 + 2 * i, speed) for i, speed in enumerate(speeds)]
        units = [u for u, _ in group]
        world.units.moveUnitsTo(units, oe.Vec2(23.5, 7.5), formation=oe.FORMATION_LINE, spacing=2.0)
        xs = []
        for _ in range(60):
            world.window.advance(1)
            xs.append([u.position.x for u in units])
        # 2 world units per second, 0.1 s per step: all abreast, 0.2 further each step.
        for n, row in enumerate(xs[:40]):
            assert row == pytest.approx([3.5 + 0.2 * (n + 1)] * 3, abs=1e-4)
        # Their own speeds are left as the script set them.
        assert [u.speed for u in units] == speeds
        # Alone afterwards, each walks at its own speed again.
        units[0].moveTo(oe.Vec2(33.5, 5.5))
        start = units[0].position.x
        world.window.advance(3)
        assert units[0].position.x - start == pytest.approx(3 * 0.6, abs=1e-4)

    def test_the_pace_is_that_of_the_members_still_marching(self, world):
        draw(world, ["." * 60] * 20)
        group = [walker(world, 3.5, 5.5 + 2 * i, speed) for i, speed in enumerate([6.0, 2.0])]
        units = [u for u, _ in group]
        world.units.moveUnitsTo(units, oe.Vec2(23.5, 6.5), formation=oe.FORMATION_LINE, spacing=2.0)
        world.window.advance(5)
        units[1].stopMoving()  # the slow one leaves: the other goes on at its own speed
        before = units[0].position.x
        world.window.advance(3)
        assert not units[1].inFormation and units[0].inFormation
        assert units[0].position.x - before == pytest.approx(1.8, abs=1e-4)


class TestCrowd:
    # The state hash after 150 steps of a budgeted crowd move, a moveTo and a second group, as the
    # engine gave it before formations existed (with the units' ids, which the hash holds since):
    # the default must not change a bit of it.
    HASH_BEFORE_FORMATIONS = 14907873522560007584

    @staticmethod
    def crowd(window, **formation):
        window.simulationStepTime = 100
        terrain = window.create(oe.Heightmap, oe.iVec2(40, 40))
        units = window.create(oe.UnitManager, terrain)
        timers = window.create(oe.TimerManager)
        for y in range(30):
            terrain.setIsNavigable(oe.iVec2(20, y), False)
        asset = oe.UnitAsset(oe.Color(200, 40, 30, 255), oe.iVec2(20, 30))
        us = []
        for i in range(20):
            u = units.create(oe.Unit, asset, oe.Vec2(2.5 + i % 5, 2.5 + i // 5))
            u.onTargetOrDirectionSet.bind(lambda u=u, i=i: setattr(u, "speed", 3.0 + i % 3))
            us.append(u)
        units.pathStepBudget = 300
        units.moveUnitsTo(us[:15], oe.Vec2(30.5, 5.5), **formation)
        us[15].moveTo(oe.Vec2(35.5, 35.5))
        units.moveUnitsTo(us[16:], oe.Vec2(10.5, 30.5), **formation)
        hashes, paths = [], []
        timers.addTimer(lambda: (hashes.append(window.stateHash()), paths.append([list(map(xy, u.path)) for u in us])), 0, True)
        window.run(150)
        return hashes, paths

    def test_the_default_is_the_crowd_as_it_was(self):
        context = oe.Context(7)
        hashes, paths = self.crowd(oe.Window_.createWindowless())
        assert hashes[-1] == self.HASH_BEFORE_FORMATIONS
        del context
        context = oe.Context(7)
        named = self.crowd(oe.Window_.createWindowless(), formation=oe.FORMATION_CROWD, spacing=7.0)
        assert named == (hashes, paths)
        del context


class TestBadValues:
    @pytest.mark.parametrize("call, error, message", [
        (lambda m, us, stranger: m.moveUnitsTo(us, oe.Vec2(5, 5), formation=3), ValueError, "Unknown formation 3"),
        (lambda m, us, stranger: m.moveUnitsTo(us, oe.Vec2(5, 5), formation=-1), ValueError, "Unknown formation -1"),
        (lambda m, us, stranger: m.moveUnitsTo(us, oe.Vec2(5, 5), formation=2 ** 40), ValueError, "Unknown formation 1099511627776"),
        (lambda m, us, stranger: m.moveUnitsTo(us, oe.Vec2(5, 5), formation=oe.FORMATION_LINE, spacing=0.5), ValueError,
         "Formation spacing must be a finite number of at least 1"),
        (lambda m, us, stranger: m.moveUnitsTo(us, oe.Vec2(5, 5), formation=oe.FORMATION_BOX, spacing=math.nan), ValueError,
         "Formation spacing must be a finite number of at least 1"),
        (lambda m, us, stranger: m.moveUnitsTo(us, oe.Vec2(5, 5), spacing=-math.inf), ValueError,
         "Formation spacing must be a finite number of at least 1"),
        (lambda m, us, stranger: m.moveUnitsTo(us, oe.Vec2(math.nan, 5), formation=oe.FORMATION_LINE), ValueError,
         "Goal must have finite coordinates"),
        (lambda m, us, stranger: m.moveUnitsTo(us + [stranger], oe.Vec2(5, 5), formation=oe.FORMATION_BOX), ValueError,
         "A unit of another unit manager cannot be sent with this one's units"),
        (lambda m, us, stranger: m.isReachable(oe.Vec2(math.inf, 0), oe.Vec2(1, 1)), ValueError, "Start must have finite coordinates"),
        (lambda m, us, stranger: m.isReachable(oe.Vec2(0, 0), oe.Vec2(1, math.nan)), ValueError, "Goal must have finite coordinates"),
    ], ids=["formation_3", "formation_negative", "formation_huge", "spacing_small", "spacing_nan", "spacing_inf", "goal",
            "stranger", "reachable_start", "reachable_goal"])
    def test_refused_and_nothing_changed(self, window, world, call, error, message):
        draw(world, ["." * 12] * 12)
        units = [walker(world, 1.5 + i, 1.5)[0] for i in range(3)]
        world.units.moveUnitsTo(units[:2], oe.Vec2(8.5, 8.5), formation=oe.FORMATION_LINE)
        other = window.create(oe.UnitManager, world.terrain)
        stranger = other.create(oe.Unit, placeholder(), oe.Vec2(2.5, 2.5))
        before = (window.stateHash(), [(xy(u.position), list(map(xy, u.path)), u.inFormation, u.waitingForPath) for u in units])
        with pytest.raises(error, match=None if message is None else f"^{re.escape(message)}$"):
            call(world.units, units, stranger)
        assert (window.stateHash(), [(xy(u.position), list(map(xy, u.path)), u.inFormation, u.waitingForPath)
                                     for u in units]) == before

    def test_a_deleted_manager_sends_no_formation(self, world):
        unit, _ = walker(world, 1.5, 1.5)
        world.units.delete()
        with pytest.raises(RuntimeError, match="^This unit's manager no longer exists$"):
            world.units.moveUnitsTo([unit], oe.Vec2(5, 5), formation=oe.FORMATION_LINE)
        assert not unit.inFormation and unit.path == []


class TestIsReachable:
    @pytest.mark.parametrize("maker, size", [
        (lambda rng, n: maze(n, rng), 24),
        (lambda rng, n: random_obstacles(n, rng, 0.35), 20),
        (lambda rng, n: random_obstacles(n, rng, 0.55), 20),
    ], ids=["maze", "obstacles", "islands"])
    def test_exact_against_the_pathfinder(self, world, maker, size):
        rng = random.Random(11)
        world.terrain.resize(oe.iVec2(size, size))
        world.terrain.setNavigation(maker(rng, size))
        world.units.pathNodeBudget = size * size * 4
        points = [oe.Vec2(rng.random() * size, rng.random() * size) for _ in range(60)]
        answers = set()
        for start in points[:20]:
            for goal in points:
                path = world.units.findPath(start, goal)
                reaches = bool(path) and xy(path[-1]) == xy(goal)
                assert world.units.isReachable(start, goal) == reaches, (xy(start), xy(goal))
                answers.add(reaches)
        assert answers == {True, False}

    def test_sealed_walls_and_corners(self, world):
        draw(world, ["..#..", ".#...", "#....", "....."])
        units = world.units
        # The corner (0, 0)-(1, 1) is closed by two blocked cells meeting diagonally: (0, 0) is an
        # island of its own, corners are not cut.
        assert not units.isReachable(oe.Vec2(0.5, 0.5), oe.Vec2(4.5, 3.5))
        assert units.isReachable(oe.Vec2(0.5, 0.5), oe.Vec2(0.5, 1.2))
        assert units.isReachable(oe.Vec2(3.5, 0.5), oe.Vec2(0.5, 3.5))
        # A goal on a blocked cell or outside the terrain is never reached; a start on one counts
        # from the nearest navigable cell, as a path does.
        assert not units.isReachable(oe.Vec2(3.5, 0.5), oe.Vec2(2.5, 0.5))
        assert not units.isReachable(oe.Vec2(3.5, 0.5), oe.Vec2(9.0, 0.5))
        # (2.5, 0.4) is on a blocked cell: it counts from (1, 0), the nearest navigable cell (ties
        # to the lowest x), in the corner's island, not from (2, 1), which is nearly as near.
        assert units.isReachable(oe.Vec2(2.5, 0.4), oe.Vec2(0.5, 1.5))
        assert not units.isReachable(oe.Vec2(2.5, 0.4), oe.Vec2(4.5, 3.5))
        assert units.isReachable(oe.Vec2(40.0, 2.5), oe.Vec2(3.5, 0.5))

    def test_follows_a_navigation_edit(self, world):
        draw(world, ["." * 10] * 10)
        a, b = oe.Vec2(1.5, 5.5), oe.Vec2(8.5, 5.5)
        assert world.units.isReachable(a, b)
        for y in range(10):
            world.terrain.setIsNavigable(oe.iVec2(5, y), False)
        assert not world.units.isReachable(a, b)
        world.terrain.setIsNavigable(oe.iVec2(5, 9), True)
        assert world.units.isReachable(a, b)
        world.terrain.setNavigation([x != 4 for x in range(10) for y in range(10)])
        assert not world.units.isReachable(a, b)


ISLAND = [
    "..........",
    "..........",
    "......###.",
    "......#.#.",
    "......###.",
    "..........",
]


class TestGoalUnreachable:
    def test_broadcast_once_when_the_plan_arrives(self, world):
        draw(world, ISLAND)
        unit, events = walker(world, 1.5, 1.5)
        unit.moveTo(oe.Vec2(7.5, 3.5))
        world.run_steps(60)
        assert events == ["set", "unreachable", "stopped"]
        # The nearest reachable place, as before: a cell centre two from the goal.
        assert math.dist(xy(unit.position), (7.5, 3.5)) == pytest.approx(2.0, abs=0.5)

    def test_not_again_on_a_replan_nor_for_a_reachable_goal(self, world):
        draw(world, ["." * 20] * 12)
        unit, events = walker(world, 1.5, 6.5)
        unit.moveTo(oe.Vec2(18.5, 6.5))

        world.window.advance(5)
        for y in range(12):  # the goal sealed off under the way: found out by the re-plan, once
            world.terrain.setIsNavigable(oe.iVec2(8, y), False)
        world.window.advance(75)
        assert events == ["set", "unreachable", "stopped"]
        events.clear()
        unit.moveTo(oe.Vec2(2.5, 2.5))
        world.window.advance(40)
        assert events == ["set", "stopped"]

    @pytest.mark.parametrize("formation", [oe.FORMATION_CROWD, oe.FORMATION_LINE, oe.FORMATION_BOX])
    def test_a_group_member_on_another_island_is_told(self, world, formation):
        draw(world, ISLAND)
        here, mine = walker(world, 1.5, 1.5)
        there, theirs = walker(world, 7.5, 3.5)
        world.units.moveUnitsTo([here, there], oe.Vec2(2.5, 4.5), formation=formation)
        world.run_steps(40)
        assert "unreachable" not in mine and theirs.count("unreachable") == 1
        assert xy(there.position) == (7.5, 3.5)

    def test_another_order_before_the_plan_says_nothing(self, world):
        draw(world, ISLAND)
        world.units.pathStepBudget = 5
        unit, events = walker(world, 1.5, 1.5)
        unit.moveTo(oe.Vec2(7.5, 3.5))
        assert unit.waitingForPath
        unit.stopMoving()
        world.run_steps(20)
        assert "unreachable" not in events


def ordered_world(window):
    """A formation on the march, for snapshots: speeds set beforehand, no script callables."""
    _, units = walled_world(window, (48, 32), 24, 20)
    asset = oe.UnitAsset(oe.Color(200, 40, 30, 255), oe.iVec2(20, 30))
    members = []
    for i in range(8):
        unit = units.create(oe.Unit, asset, oe.Vec2(3.5 + i % 2, 4.5 + 2 * (i // 2)))
        unit.speed = 2.0 + i
        members.append(unit)
    units.pathStepBudget = 200
    units.moveUnitsTo(members[:6], oe.Vec2(40.5, 8.5), formation=oe.FORMATION_BOX, spacing=2.0)
    units.moveUnitsTo(members[6:], oe.Vec2(40.5, 24.5), formation=oe.FORMATION_LINE, spacing=3.0)
    return units, members


@pytest.mark.parametrize("as_bytes", [False, True], ids=["memory", "bytes"])
def test_a_restore_repeats_the_march(window, as_bytes):
    units, members = ordered_world(window)
    window.advance(6)
    assert all(u.inFormation for u in members)
    snapshot = window.snapshot()
    if as_bytes:
        snapshot = oe.Snapshot.fromBytes(snapshot.toBytes())
    window.advance(30)
    later = (window.stateHash(), [xy(u.position) for u in units.getElements()])
    window.restore(snapshot)
    window.advance(30)
    assert (window.stateHash(), [xy(u.position) for u in units.getElements()]) == later


TOLD = []


def tell_unreachable():
    TOLD.append("unreachable")


@pytest.mark.parametrize("as_bytes", [False, True], ids=["memory", "bytes"])
def test_the_unreachable_goal_binding_and_state_come_back(window, as_bytes):
    window.simulationStepTime = 100
    window.minFPSForAcceleratedSim = 0
    terrain = window.create(oe.Heightmap, oe.iVec2(10, 6))
    terrain.setNavigation([ISLAND[y][x] != "#" for x in range(10) for y in range(6)])
    units = window.create(oe.UnitManager, terrain)
    unit = units.create(oe.Unit, placeholder(), oe.Vec2(1.5, 1.5))
    unit.speed = 3.0
    unit.onGoalUnreachable.bind(tell_unreachable)
    TOLD.clear()
    unit.moveTo(oe.Vec2(7.5, 3.5))
    assert TOLD == ["unreachable"]
    snapshot = window.snapshot()
    if as_bytes:
        snapshot = oe.Snapshot.fromBytes(snapshot.toBytes())
    window.advance(5)
    later = window.stateHash()
    window.restore(snapshot)
    assert window.stateHash() == snapshot.stateHash
    window.advance(5)
    assert window.stateHash() == later
    # The binding came back with the unit (a new one, from bytes), and said nothing again.
    restored = units.getElements()[0]
    assert TOLD == ["unreachable"]
    restored.moveTo(oe.Vec2(7.5, 3.6))
    assert TOLD == ["unreachable"] * 2

