"""Paths over the terrain's navigation grid, drawn as text ('#' blocked, '.' free; row r is
y = r, column c is x = c): waypoints, unreachable goals, blocked starts, the node budget."""
import math
import re

import pytest

import omraengine as oe
from unit_world import World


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

    @pytest.mark.parametrize("budget", [0, -5])
    def test_budget_must_be_positive(self, world, budget):
        with pytest.raises(ValueError, match=re.escape("The path node budget must be positive")):
            world.units.pathNodeBudget = budget
        assert world.units.pathNodeBudget == 1 << 17
