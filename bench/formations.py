"""Formations and reachability: the cost of UnitManager.isReachable (a query on the navigation's
regions, and the rebuild of the regions after a navigation edit) on 256 x 256 and 1024 x 1024
terrains with 30 % random obstacles, and a group of units sent in a line and a box against the
crowd: the time to plan the move, and the median simulation step while it marches."""
import pathlib
import random
import statistics
import sys
import time

import omraengine as oe
from common import print_row
from pathfinding import army_in_a_corner, world

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tools"))
from navigation_maps import random_obstacles  # noqa: E402


def reachability(cells, rng):
    flags = random_obstacles(cells, rng)
    window, terrain = world(cells, flags)
    units = window.create(oe.UnitManager, terrain)
    points = [oe.Vec2(rng.random() * cells, rng.random() * cells) for _ in range(2000)]
    rebuilds, grids = [], []
    for k in range(7):
        # One cell flipped: the next query rebuilds the search grid and the regions; a short
        # path search after an edit rebuilds the grid alone.
        terrain.setIsNavigable(oe.iVec2(k, 0), not terrain.getIsNavigable(oe.Vec2(k + 0.5, 0.5)))
        began = time.perf_counter()
        units.isReachable(points[0], points[1])
        rebuilds.append(time.perf_counter() - began)
        terrain.setIsNavigable(oe.iVec2(k, 0), not terrain.getIsNavigable(oe.Vec2(k + 0.5, 0.5)))
        began = time.perf_counter()
        units.findPath(oe.Vec2(0.5, 0.5), oe.Vec2(0.5, 0.5))
        grids.append(time.perf_counter() - began)
    print_row("isReachable after a navigation edit", f"{cells}²", statistics.median(rebuilds) * 1e3, "ms")
    print_row("a one-cell findPath after an edit", f"{cells}²", statistics.median(grids) * 1e3, "ms")
    samples = []
    for _ in range(5):
        began = time.perf_counter()
        for a, b in zip(points[:1000], points[1000:]):
            units.isReachable(a, b)
        samples.append((time.perf_counter() - began) / 1000)
    print_row("isReachable, regions up to date", f"{cells}²", statistics.median(samples) * 1e6, "µs")
    del units, terrain, window


def march(formation, name, count=200, cells=256, steps=120):
    window, before, units, after, army = army_in_a_corner(count, cells, 32)
    for i, unit in enumerate(army):
        unit.speed = 3.0 + i % 4
    goal = oe.Vec2(160.5, 160.5)
    units.pathStepBudget = 1 << 24
    plan = []
    for _ in range(5):
        began = time.perf_counter()
        units.moveUnitsTo(army, goal, formation=formation)
        plan.append(time.perf_counter() - began)
    print_row(f"plan {name} of units to one goal", count, statistics.median(plan) * 1e3, "ms")
    durations, started = [], [0.0]
    before.addTimer(lambda: started.__setitem__(0, time.perf_counter()), 0, True)
    after.addTimer(lambda: durations.append(time.perf_counter() - started[0]), 0, True)
    window.run(steps)
    print_row(f"median unit step, {name} on the march", count, statistics.median(durations[1:]) * 1e3, "ms")


def main():
    context = oe.Context(5)
    rng = random.Random(1)
    for cells in (256, 1024):
        reachability(cells, rng)
    for formation, name in ((oe.FORMATION_CROWD, "a crowd"), (oe.FORMATION_LINE, "a line"), (oe.FORMATION_BOX, "a box")):
        march(formation, name)
    del context


if __name__ == "__main__":
    main()
