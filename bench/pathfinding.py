"""Pathfinding costs: paths per second on 256 x 256 and 1024 x 1024-cell terrains with 30 %
random obstacles and as a maze, and 1 000 units sent to one goal as a group: the time to plan
them (in one go, and spread over steps by the default step budget) and the longest simulation
step (planning, movement and re-planning) while they walk."""
import pathlib
import random
import statistics
import sys
import time

import omraengine as oe
from common import print_row

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tools"))
from navigation_maps import maze, random_obstacles  # noqa: E402


def free_points(flags, cells, rng, count):
    points = []
    while len(points) < count:
        x, y = rng.randrange(cells), rng.randrange(cells)
        if flags[x * cells + y]:
            points.append(oe.Vec2(x + 0.5, y + 0.5))
    return points


def world(cells, flags):
    window = oe.Window_(oe.iVec2(320, 240))
    window.minFPSForAcceleratedSim = 0
    terrain = window.create(oe.Heightmap, oe.iVec2(cells, cells))
    terrain.setNavigation(flags)
    return window, terrain


def path_costs(cells, kind, rng):
    flags = random_obstacles(cells, rng) if kind == "30 % obstacles" else maze(cells, rng)
    window, terrain = world(cells, flags)
    units = window.create(oe.UnitManager, terrain)
    units.pathNodeBudget = cells * cells
    pairs = list(zip(free_points(flags, cells, rng, 40), free_points(flags, cells, rng, 40)))
    samples, nodes = [], []
    for start, goal in pairs:
        before = units.pathNodesExpanded
        began = time.perf_counter()
        units.findPath(start, goal)
        samples.append(time.perf_counter() - began)
        nodes.append(units.pathNodesExpanded - before)
    median = statistics.median(samples)
    print_row(f"path, {kind}", f"{cells}²", median * 1e3, "ms")
    print_row(f"paths per second, {kind}", f"{cells}²", 1 / median, "/s")
    print_row(f"nodes expanded per path, {kind}", f"{cells}²", statistics.median(nodes), "nodes")
    del units, terrain, window


def army_in_a_corner(count, cells, corner):
    """A window on a terrain with 15 % obstacles, a unit manager between two timer managers (the
    timers see the start and the end of the units' step), and `count` units on free cells of the
    corner x, y < corner."""
    rng = random.Random(3)
    flags = random_obstacles(cells, rng, share=0.15)
    window, terrain = world(cells, flags)
    before = window.create(oe.TimerManager)
    units = window.create(oe.UnitManager, terrain)
    after = window.create(oe.TimerManager)
    asset = oe.UnitAsset(oe.Color(200, 40, 30, 255), oe.iVec2(4, 6))
    army = []
    while len(army) < count:
        x, y = rng.randrange(corner), rng.randrange(corner)
        if flags[x * cells + y]:
            army.append(units.create(oe.Unit, asset, oe.Vec2(x + 0.5, y + 0.5)))
    return window, before, units, after, army


def group(count=1000, cells=256, steps=200):
    # The group starts together in one corner (free cells of the first 64 x 64); the goal is
    # near the opposite one (a blocked goal cell is fine: its nearest free cells are used).
    window, before, units, after, army = army_in_a_corner(count, cells, 64)
    for unit in army:
        unit.speed = 3.0
    goal = oe.Vec2(200.5, 200.5)
    # The whole plan in one call: a step budget larger than the search.
    default_budget = units.pathStepBudget
    units.pathStepBudget = 1 << 24
    plan = []
    for _ in range(7):
        began = time.perf_counter()
        units.moveUnitsTo(army, goal)
        plan.append(time.perf_counter() - began)
    print_row("plan a group to one goal", count, statistics.median(plan) * 1e3, "ms")
    before_nodes = units.pathNodesExpanded
    units.moveUnitsTo(army, goal)
    print_row("nodes of the group's shared search", count, units.pathNodesExpanded - before_nodes, "nodes")
    began = time.perf_counter()
    for unit in army:
        unit.moveTo(goal)
    print_row("plan the same units one by one", count, (time.perf_counter() - began) * 1e3, "ms")

    # Spread over steps by the default budget, then walking.
    units.pathStepBudget = default_budget
    units.moveUnitsTo(army, goal)
    durations, started, waiting = [], [0.0], []
    before.addTimer(lambda: started.__setitem__(0, time.perf_counter()), 0, True)
    after.addTimer(lambda: (durations.append(time.perf_counter() - started[0]),
                            waiting.append(sum(unit.waitingForPath for unit in army))), 0, True)
    window.run(steps)
    planned_in = next(i for i, n in enumerate(waiting) if n == 0) + 1
    print_row("steps until every unit has its plan", count, planned_in, "steps")
    print_row("longest of those steps", count, max(durations[:planned_in]) * 1e3, "ms")
    print_row("longest unit step while the group walks", count, max(durations[planned_in:]) * 1e3, "ms")
    print_row("median unit step while the group walks", count, statistics.median(durations[planned_in:]) * 1e3, "ms")


def main():
    context = oe.Context()
    rng = random.Random(1)
    for cells in (256, 1024):
        for kind in ("30 % obstacles", "maze"):
            path_costs(cells, kind, rng)
    group()
    del context


if __name__ == "__main__":
    main()
