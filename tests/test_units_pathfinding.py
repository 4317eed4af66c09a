"""Paths over the terrain's navigation grid, drawn as text ('#' blocked, '.' free; row r is
y = r, column c is x = c): waypoints, unreachable goals, blocked starts, the node budget."""
import math
import random
import re

import pytest

import omraengine as oe
from navigation_maps import maze
from unit_world import World, placeholder, walled_world


def draw(world, rows):
    """Gives the world's terrain the navigation drawn by `rows` (the terrain has that many
    cells)."""
    width, height = len(rows[0]), len(rows)
    world.terrain.resize(oe.iVec2(width, height))
    world.terrain.setNavigation([rows[y][x] != "#" for x in range(width) for y in range(height)])


def points(path):
    return [(round(p.x, 4), round(p.y, 4)) for p in path]


@pytest.fixture
def world(window):
    return World(window, cells=(8, 8))


U_SHAPE = [
    "..........",
    "..######..",
    ".......#..",
    ".......#..",
    "..######..",
    "..........",
]


class TestFindPath:
    @pytest.mark.parametrize(
        "rows, start, goal, expected",
        [
            # Open ground: one straight leg to the goal itself.
            (["......", "......", "......"], (0.5, 0.5), (5.2, 2.7), [(5.2, 2.7)]),
            # Around the end of a wall, never across its corner.
            ([".....", "###..", "....."], (0.5, 0.5), (0.5, 2.5), [(3.5, 0.5), (3.5, 2.5), (0.5, 2.5)]),
            # Two blocked cells meeting at a corner close the diagonal between them: the goal
            # beyond is unreachable, and the nearest reachable cell is the start's own.
            ([".#", "#."], (0.5, 0.5), (1.5, 1.5), [(0.5, 0.5)]),
            # A goal on a blocked cell: the centre of the reachable cell nearest to it.
            (["...", ".#.", "..."], (0.5, 0.5), (1.5, 1.4), [(1.5, 0.5)]),
            # A goal on another island.
            (["..#..", "..#..", "..#.."], (0.5, 1.5), (4.5, 1.5), [(1.5, 1.5)]),
            # A start on a blocked cell steps to the nearest free cell first.
            (["...", "##.", "#.."], (0.4, 2.5), (2.5, 0.5), [(1.5, 2.5), (2.5, 2.5), (2.5, 0.5)]),
            # A goal outside the terrain: the nearest cell inside.
            (["...", "..."], (0.5, 0.5), (9.0, 0.5), [(2.5, 0.5)]),
        ],
        ids=["open", "wall", "corner", "blocked_goal", "island", "blocked_start", "outside"],
    )
    def test_waypoints(self, world, rows, start, goal, expected):
        draw(world, rows)
        assert points(world.units.findPath(oe.Vec2(*start), oe.Vec2(*goal))) == expected

    def test_the_u_shaped_obstacle_is_left_by_its_open_side(self, world):
        draw(world, U_SHAPE)
        path = world.units.findPath(oe.Vec2(4.5, 2.5), oe.Vec2(4.5, 0.5))
        # Out of the U by its open side, then back above the wall: three straight legs.
        assert points(path) == [(1.5, 2.5), (1.5, 0.5), (4.5, 0.5)]

    def test_no_navigable_cell_gives_an_empty_path(self, world):
        draw(world, ["##", "##"])
        assert world.units.findPath(oe.Vec2(0.5, 0.5), oe.Vec2(1.5, 1.5)) == []

    @pytest.mark.parametrize("start, goal", [((math.nan, 0), (1, 1)), ((0, 0), (math.inf, 1))])
    def test_points_must_be_finite(self, world, start, goal):
        with pytest.raises(ValueError, match="must have finite coordinates"):
            world.units.findPath(oe.Vec2(*start), oe.Vec2(*goal))


class TestNodeBudget:
    def test_a_small_budget_gives_a_partial_path_toward_the_goal(self, world):
        world.terrain.resize(oe.iVec2(64, 64))
        world.units.pathNodeBudget = 20
        path = world.units.findPath(oe.Vec2(0.5, 0.5), oe.Vec2(63.5, 63.5))
        end = path[-1]
        # Twenty nodes along the diagonal, which is where A* heads first on open ground.
        assert (end.x, end.y) == (19.5, 19.5)
        world.units.pathNodeBudget = 100000
        assert points(world.units.findPath(oe.Vec2(0.5, 0.5), oe.Vec2(63.5, 63.5))) == [(63.5, 63.5)]

    def test_no_step_pays_more_than_the_budget_in_a_512_maze(self, world):
        world.terrain.resize(oe.iVec2(512, 512))
        world.terrain.setNavigation(maze(512, random.Random(7)))
        world.units.pathNodeBudget = 200
        unit, events = walker(world, 0.5, 0.5, speed=50.0)
        before = world.units.pathNodesExpanded
        unit.moveTo(oe.Vec2(510.5, 510.5))
        assert 0 < world.units.pathNodesExpanded - before <= 200
        per_step, last = [], [world.units.pathNodesExpanded]

        def count(n):
            per_step.append(world.units.pathNodesExpanded - last[0])
            last[0] = world.units.pathNodesExpanded

        world.run_steps(300, count)
        # Searches went on as the unit walked (it reached the ends of partial paths), each one
        # within the budget. A search that finds nothing nearer the goal than where the unit
        # stands (a dead end of a maze bigger than the budget) ends the walk there.
        assert sum(1 for n in per_step if n) >= 2
        assert max(per_step) <= 200
        assert events in (["set"], ["set", "stopped"])
        assert (events == ["set"]) == (unit.path != [])

    @pytest.mark.parametrize("budget", [0, -5])
    @pytest.mark.parametrize("name, message, default", [
        ("pathNodeBudget", "The path node budget must be positive", 1 << 17),
        ("pathStepBudget", "The path step budget must be positive", 1 << 15),
    ])
    def test_budget_must_be_positive(self, world, budget, name, message, default):
        with pytest.raises(ValueError, match=re.escape(message)):
            setattr(world.units, name, budget)
        assert getattr(world.units, name) == default


def nodes_per_step(world, steps, each_step=None):
    """Runs the loop; returns the nodes the searches expanded in each step."""
    per_step, last = [], [world.units.pathNodesExpanded]

    def count(n):
        per_step.append(world.units.pathNodesExpanded - last[0])
        last[0] = world.units.pathNodesExpanded
        if each_step is not None:
            each_step(n)

    world.run_steps(steps, count)
    return per_step


class TestStepBudget:
    """Searches longer than the step budget go on over the next steps; their units stand."""

    def test_a_512_maze_search_is_spread_over_steps_within_the_budget(self, world):
        world.terrain.resize(oe.iVec2(512, 512))
        world.terrain.setNavigation(maze(512, random.Random(7)))
        world.units.pathNodeBudget = 512 * 512
        world.units.pathStepBudget = 1000
        unit, events = walker(world, 0.5, 0.5, speed=5.0)
        before = world.units.pathNodesExpanded
        unit.moveTo(oe.Vec2(510.5, 510.5))
        assert 0 < world.units.pathNodesExpanded - before <= 1000
        assert unit.waitingForPath and unit.path == [] and events == []
        waited = []
        per_step = nodes_per_step(world, 100, lambda n: waited.append(unit.waitingForPath))
        assert max(per_step) <= 1000
        # Whole: it reached the goal, after more work than several steps' budget.
        ready = waited.index(False)
        assert ready >= 3 and sum(per_step[:ready + 1]) > 3 * 1000
        assert not any(waited[ready:]) and events[0] == "set"
        assert (unit.path[-1].x, unit.path[-1].y) == (510.5, 510.5) or unit.position == oe.Vec2(510.5, 510.5)

    def test_a_unit_stands_while_it_waits(self, world):
        world.terrain.resize(oe.iVec2(64, 64))
        world.units.pathStepBudget = 10
        unit, events = walker(world, 0.5, 0.5)
        unit.setTarget(oe.Vec2(0.5, 20.5))
        positions = []

        def step(n):
            if n == 3:  # sent elsewhere while walking
                unit.moveTo(oe.Vec2(60.5, 60.5))
            positions.append((unit.position.x, unit.position.y, unit.waitingForPath))

        nodes_per_step(world, 40, step)
        waiting = [p[:2] for p in positions if p[2]]
        assert len(waiting) >= 3 and set(waiting) == {positions[2][:2]}
        assert positions[-1][:2] != positions[2][:2] and events == ["set"]

    @pytest.mark.parametrize("order", [
        lambda u: u.setTarget(oe.Vec2(3.5, 0.5)),
        lambda u: u.stopMoving(),
        lambda u: u.moveTo(oe.Vec2(3.5, 0.5)),
    ], ids=["setTarget", "stopMoving", "moveTo"])
    def test_another_order_drops_the_plan_awaited(self, world, order):
        world.terrain.resize(oe.iVec2(64, 64))
        world.units.pathStepBudget = 50
        unit, _ = walker(world, 0.5, 0.5)
        unit.moveTo(oe.Vec2(60.5, 60.5))
        assert unit.waitingForPath
        order(unit)
        world.run_steps(60)
        assert not unit.waitingForPath
        assert math.dist((unit.position.x, unit.position.y), (60.5, 60.5)) > 50

    def test_a_group_plans_over_steps_and_arrives_spread(self, world):
        draw(world, ["." * 40] * 40)
        for y in range(30):
            world.terrain.setIsNavigable(oe.iVec2(20, y), False)
        world.units.pathStepBudget = 100
        group = [walker(world, 2.5 + i % 5, 2.5 + i // 5, speed=8.0) for i in range(20)]
        units = [unit for unit, _ in group]
        world.units.moveUnitsTo(units, oe.Vec2(30.5, 5.5))
        assert all(u.waitingForPath for u in units)
        per_step = nodes_per_step(world, 150)
        assert max(per_step) <= 100 and sum(1 for n in per_step if n) >= 3
        for unit, events in group:
            assert events == ["set", "stopped"]
            assert math.dist((unit.position.x, unit.position.y), (30.5, 5.5)) < 8
        positions = [(u.position.x, u.position.y) for u in units]
        assert min(math.dist(a, b) for i, a in enumerate(positions) for b in positions[i + 1:]) >= 1.0

    def test_scripts_run_by_an_arriving_plan_may_change_the_terrain_and_ask_for_more(self, world):
        world.terrain.resize(oe.iVec2(64, 64))
        world.units.pathStepBudget = 30
        first, events = walker(world, 0.5, 0.5, speed=10.0)
        second, later = walker(world, 0.5, 10.5, speed=10.0)
        asked = []

        def on_set():
            world.terrain.setIsNavigable(oe.iVec2(30, 30), False)
            asked.append(world.units.findPath(oe.Vec2(0.5, 0.5), oe.Vec2(5.5, 5.5)))
            second.moveTo(oe.Vec2(40.5, 10.5))

        first.onTargetOrDirectionSet.bind(on_set)
        first.moveTo(oe.Vec2(40.5, 40.5))
        assert first.waitingForPath
        world.run_steps(120)
        assert events == later == ["set", "stopped"] and len(asked) == 1
        assert math.dist((first.position.x, first.position.y), (40.5, 40.5)) < 0.5
        assert math.dist((second.position.x, second.position.y), (40.5, 10.5)) < 0.5

    def test_a_wall_built_during_a_search_is_walked_around(self, world):
        draw(world, ["." * 40] * 40)
        world.units.pathStepBudget = 10
        unit, events = walker(world, 2.5, 20.5, speed=10.0)
        unit.moveTo(oe.Vec2(37.5, 20.5))
        assert unit.waitingForPath

        def build_wall(n):
            if n == 1:  # a wall at x = 20 with one gap, at y = 2
                for y in range(40):
                    world.terrain.setIsNavigable(oe.iVec2(20, y), y == 2)

        cells = []
        per_step = nodes_per_step(world, 150, lambda n: (build_wall(n), cells.append((int(unit.position.x), int(unit.position.y)))))
        assert max(per_step) <= 10
        assert events == ["set", "stopped"]
        assert all(x != 20 or y == 2 for x, y in cells)
        assert math.dist((unit.position.x, unit.position.y), (37.5, 20.5)) < 0.5


def walker(world, x, y, speed=2.0):
    unit = world.unit(placeholder(), x, y)
    events = []
    unit.onTargetOrDirectionSet.bind(lambda: events.append("set"))
    unit.onStoppedMoving.bind(lambda: events.append("stopped"))
    unit.onTargetOrDirectionSet.bind(lambda: setattr(unit, "speed", speed))
    return unit, events


def walk(world, unit, steps):
    """Runs the loop; returns the cells the unit stood on after each step."""
    cells = []
    world.run_steps(steps, lambda n: cells.append((int(unit.position.x), int(unit.position.y))))
    return cells


class TestMoveTo:
    def test_walks_around_a_u_shaped_obstacle_and_arrives(self, world):
        draw(world, U_SHAPE)
        unit, events = walker(world, 4.5, 2.5)
        unit.moveTo(oe.Vec2(4.5, 0.5))
        assert points(unit.path) == [(1.5, 2.5), (1.5, 0.5), (4.5, 0.5)]
        cells = walk(world, unit, 60)
        assert all(world.terrain.getIsNavigable(oe.Vec2(x + 0.5, y + 0.5)) for x, y in cells)
        assert events == ["set", "stopped"]
        assert math.dist((unit.position.x, unit.position.y), (4.5, 0.5)) < unit.targetAcceptanceRadius
        assert unit.path == [] and unit.speed == 0

    def test_a_fast_unit_does_not_overshoot_its_waypoints(self, world):
        draw(world, U_SHAPE)
        unit, events = walker(world, 4.5, 2.5, speed=50.0)  # 5 cells per step
        unit.moveTo(oe.Vec2(4.5, 0.5))
        cells = walk(world, unit, 6)
        assert all(world.terrain.getIsNavigable(oe.Vec2(x + 0.5, y + 0.5)) for x, y in cells)
        assert events == ["set", "stopped"] and points([unit.position]) == [(4.5, 0.5)]

    def test_a_unit_sent_on_from_its_arrival_handler_stops_at_the_next_goal(self, world):
        draw(world, ["." * 8] * 8)
        unit, events = walker(world, 0.5, 0.5)
        goals = [oe.Vec2(6.5, 0.5), oe.Vec2(6.5, 6.5)]
        unit.onStoppedMoving.bind(lambda: unit.moveTo(goals.pop(0)) if goals else None)
        unit.moveTo(oe.Vec2(3.5, 0.5))
        walk(world, unit, 80)
        assert events == ["set", "stopped"] * 3
        assert math.dist((unit.position.x, unit.position.y), (6.5, 6.5)) < 0.5 and unit.path == []

    def test_path_shrinks_as_waypoints_are_passed(self, world):
        draw(world, U_SHAPE)
        unit, _ = walker(world, 4.5, 2.5)
        unit.moveTo(oe.Vec2(4.5, 0.5))
        lengths = []
        world.run_steps(40, lambda n: lengths.append(len(unit.path)))
        assert lengths == sorted(lengths, reverse=True) and lengths[0] == 3 and lengths[-1] == 0
        # The target is always the first waypoint ahead.
        assert points([unit.getTargetPosition()]) == [(4.5, 0.5)]

    @pytest.mark.parametrize("cancel", [
        lambda u: u.setTarget(oe.Vec2(1, 1)),
        lambda u: u.setTarget(None),
        lambda u: setattr(u, "direction", oe.Vec2(1, 0)),
        lambda u: u.stopMoving(),
    ], ids=["setTarget", "setTarget_unit", "direction", "stopMoving"])
    def test_other_orders_cancel_the_path(self, world, cancel):
        draw(world, U_SHAPE)
        unit, _ = walker(world, 4.5, 2.5)
        unit.moveTo(oe.Vec2(4.5, 0.5))
        cancel(unit)
        assert unit.path == []

    def test_replans_when_a_wall_appears_across_the_way(self, world):
        draw(world, ["." * 12] * 12)
        unit, events = walker(world, 1.5, 6.5)
        unit.moveTo(oe.Vec2(10.5, 6.5))
        assert len(unit.path) == 1

        def build_wall(n):
            if n == 5:  # a wall at x = 6 with one gap, at y = 1
                for y in range(12):
                    world.terrain.setIsNavigable(oe.iVec2(6, y), y == 1)

        world.run_steps(120, build_wall)
        assert events == ["set", "stopped"]
        assert math.dist((unit.position.x, unit.position.y), (10.5, 6.5)) < 0.5

    def test_a_goal_sealed_off_under_the_path_ends_at_the_nearest_reachable_place(self, world):
        draw(world, ["." * 12] * 12)
        unit, events = walker(world, 1.5, 6.5)
        unit.moveTo(oe.Vec2(10.5, 6.5))

        def seal(n):
            if n == 5:
                for y in range(12):
                    world.terrain.setIsNavigable(oe.iVec2(6, y), False)

        world.run_steps(60, seal)
        assert events == ["set", "stopped"]
        assert math.dist((unit.position.x, unit.position.y), (5.5, 6.5)) < 0.5

    def test_a_unit_on_a_blocked_cell_walks_out_first(self, world):
        draw(world, ["...", "##.", "#.."])
        unit, events = walker(world, 0.4, 2.5)
        unit.moveTo(oe.Vec2(2.5, 0.5))
        walk(world, unit, 30)
        assert events == ["set", "stopped"]
        assert math.dist((unit.position.x, unit.position.y), (2.5, 0.5)) < 0.5

    def test_nowhere_to_go_stops_the_unit(self, world):
        draw(world, ["##", "##"])
        unit, events = walker(world, 0.5, 0.5)
        unit.speed = 1
        unit.moveTo(oe.Vec2(1.5, 1.5))
        assert events == ["stopped"] and unit.speed == 0 and unit.path == []

    def test_a_path_cut_by_the_node_budget_is_continued_step_by_step(self, world):
        world.terrain.resize(oe.iVec2(40, 40))
        world.units.pathNodeBudget = 8
        unit, events = walker(world, 0.5, 0.5, speed=5.0)
        unit.moveTo(oe.Vec2(39.5, 20.5))
        before = world.units.pathNodesExpanded
        per_step = []
        last = [before]

        def count(n):
            per_step.append(world.units.pathNodesExpanded - last[0])
            last[0] = world.units.pathNodesExpanded

        world.run_steps(200, count)
        assert events == ["set", "stopped"]
        assert math.dist((unit.position.x, unit.position.y), (39.5, 20.5)) < 0.5
        assert max(per_step) <= 8

    def test_goal_must_be_finite(self, world):
        unit, _ = walker(world, 0.5, 0.5)
        with pytest.raises(ValueError, match=re.escape("Goal must have finite coordinates")):
            unit.moveTo(oe.Vec2(math.nan, 1))


class TestGroups:
    def test_twenty_units_arrive_spread_out(self, world):
        rows = ["." * 30 for _ in range(30)]
        draw(world, rows)
        for y in range(25):
            world.terrain.setIsNavigable(oe.iVec2(15, y), False)
        group = [walker(world, 2.5 + i % 5, 2.5 + i // 5, speed=4.0) for i in range(20)]
        units = [unit for unit, _ in group]
        before = world.units.pathNodesExpanded
        world.units.moveUnitsTo(units, oe.Vec2(25.5, 4.5))
        shared = world.units.pathNodesExpanded - before
        world.run_steps(150)
        for unit, events in group:
            assert events == ["set", "stopped"]
            assert math.dist((unit.position.x, unit.position.y), (25.5, 4.5)) < 8
        positions = [(u.position.x, u.position.y) for u in units]
        closest = min(math.dist(a, b) for i, a in enumerate(positions) for b in positions[i + 1:])
        assert closest >= 1.0
        # One search for the group, not one per unit: fewer nodes than a single unit's search
        # times the group's size.
        alone = world.units.pathNodesExpanded
        world.units.findPath(oe.Vec2(2.5, 2.5), oe.Vec2(25.5, 4.5))
        assert shared < 20 * (world.units.pathNodesExpanded - alone)

    def test_deleted_units_stay_behind(self, world):
        (kept, _), (gone, _) = walker(world, 1.5, 1.5), walker(world, 2.5, 1.5)
        gone.delete()
        world.units.moveUnitsTo([kept, gone], oe.Vec2(6.5, 6.5))
        assert len(kept.path) == 1 and gone.path == []

    def test_a_unit_of_another_manager_is_refused_before_any_moves(self, window, world):
        other = window.create(oe.UnitManager, world.terrain)
        mine, _ = walker(world, 1.5, 1.5)
        stranger = other.create(oe.Unit, placeholder(), oe.Vec2(2.5, 2.5))
        with pytest.raises(ValueError, match=re.escape("A unit of another unit manager cannot be sent with this one's units")):
            world.units.moveUnitsTo([mine, stranger], oe.Vec2(6.5, 6.5))
        assert mine.path == []


def test_a_group_waiting_for_its_plan_comes_back_from_bytes(window):
    """A snapshot's bytes taken while a group's search is under way (or not begun) read back,
    and the search goes on to the same plans."""
    _, units = walled_world(window, (48, 48), 24, 40)
    group = []
    for i in range(6):
        unit = units.create(oe.Unit, placeholder(), oe.Vec2(2.5 + i, 3.5))
        unit.speed = 4.0
        group.append(unit)
    units.pathStepBudget = 40
    units.moveUnitsTo(group[:4], oe.Vec2(40.5, 6.5))
    units.moveUnitsTo(group[4:], oe.Vec2(30.5, 40.5))
    assert all(unit.waitingForPath for unit in group)
    snapshot = oe.Snapshot.fromBytes(window.snapshot().toBytes())
    window.advance(40)
    later = (window.stateHash(), [(u.position.x, u.position.y) for u in units.getElements()])
    window.restore(snapshot)
    window.advance(40)
    assert (window.stateHash(), [(u.position.x, u.position.y) for u in units.getElements()]) == later
