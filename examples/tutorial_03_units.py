"""Step 3 of the tutorial: units.

A UnitManager owns the units standing on one terrain. Each Unit shows a sprite of its asset (an
AnimatedUnitAsset here: four animations of a soldier, one SLP file each) and walks at `speed`
world units per second toward a target, along a path (`moveTo`) or in a direction. Its delegates
tell the script when it sets off and when it stops: here soldiers walk to random places on the
island, rest a moment, and set off again.
"""
import argparse
import random

import omraengine as oe

import tutorial_run
from tutorial_02_terrain import CELLS, build_island, look_at_island

IDLE, WALK, ATTACK, DEATH = range(4)


def soldier_asset() -> oe.AnimatedUnitAsset:
    """The soldier drawn by tools/make_unit_art.py: each animation's cycle and the pause before it
    plays again, in seconds."""
    timings = {"idle": (1.2, 0.6), "walk": (0.8, 0.0), "attack": (0.7, 0.3), "death": (1.0, 1000.0)}
    paths = [tutorial_run.resource("res", "units", "soldier", f"{name}.slp") for name in timings]
    return oe.AnimatedUnitAsset(paths, [cycle for cycle, _ in timings.values()], [pause for _, pause in timings.values()])


class Soldier:
    """Script logic of one unit, driven by its delegates and a timer."""

    def __init__(self, army: "Army", unit: oe.Unit) -> None:
        self.army, self.unit = army, unit
        unit.onStoppedMoving.bind(self.arrive)
        self.set_off()

    def set_off(self) -> None:
        self.unit.speed = self.army.speed
        self.unit.startAnimation(WALK)
        self.unit.moveTo(self.army.random_land())

    def arrive(self) -> None:
        self.unit.startAnimation(IDLE)
        # A one-shot timer on simulation time: rest between one and three seconds.
        self.army.timers.addTimer(self.set_off, self.army.rng.uniform(1.0, 3.0), False)


class Army:
    def __init__(self, window: oe.Window_, terrain: oe.Heightmap, count: int = 12, seed: int = 5) -> None:
        self.terrain = terrain
        self.rng = random.Random(seed)
        # Walking speed in world units per second.
        self.speed = 1.5
        self.timers = window.create(oe.TimerManager)
        self.units = window.create(oe.UnitManager, terrain)
        # World units per sprite pixel: the soldier's frames, 44 pixels high, stand about 2.6 units tall.
        self.units.baseUnitSizeFactor = 0.06
        asset = soldier_asset()
        self.soldiers = [Soldier(self, self.units.create(oe.Unit, asset, self.random_land()))
                         for _ in range(count)]

    def random_land(self) -> oe.Vec2:
        while True:
            point = oe.Vec2(self.rng.uniform(8, CELLS - 8), self.rng.uniform(8, CELLS - 8))
            if self.terrain.getIsNavigable(point):
                return point


def island_with_army(window: oe.Window_) -> Army:
    """The island of step 2 with an army on it, seen from closer."""
    terrain = build_island(window)
    army = Army(window, terrain)
    camera = look_at_island(window, terrain)
    camera.radius = 18.0
    return army


def build(window: oe.Window_, options: argparse.Namespace) -> None:
    window.create(oe.EventManager)
    island_with_army(window)


if __name__ == "__main__":
    tutorial_run.main(__doc__, build)
