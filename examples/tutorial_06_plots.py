"""Step 6 of the tutorial: plots.

A Plot is a UIElement holding a line chart: feed it points with addPoints(series, x, y) and its
axes grow from 0 to the largest values fed so far. Here a simulation timer samples the army four
times a simulated second: how many soldiers walk, and how far, in world units, they still have
to go on average. A DebugFPS overlay shows the frame rate, the simulation rate and the speed
factor at the right of the window.
"""
import argparse

import omraengine as oe

import tutorial_run
from tutorial_03_units import Army, island_with_army

SAMPLE_SECONDS = 0.25


def distance_left(unit: oe.Unit) -> float:
    """World units from the unit to the end of its path, along the path's legs."""
    total, here = 0.0, unit.position
    for waypoint in unit.path:
        total += oe.distance(here, waypoint)
        here = waypoint
    return total


class ArmyChart:
    def __init__(self, window: oe.Window_, ui: oe.UIManager_, army: Army) -> None:
        self.window, self.army = window, army
        self.plot = ui.create(oe.Plot, "Army")
        self.plot.position = oe.Vec2(10, 310)
        self.plot.pivot = oe.Vec2(0, 1)
        self.plot.size = oe.Vec2(300, 170)
        self.plot.xAxisTitle = "simulated seconds"
        self.plot.annotateLastValue = True
        army.timers.addTimer(self.sample, SAMPLE_SECONDS, True)

    def sample(self) -> None:
        units = [soldier.unit for soldier in self.army.soldiers]
        seconds = self.window.simulationTime / 1000
        self.plot.addPoints("walking", seconds, sum(1 for unit in units if unit.speed > 0))
        self.plot.addPoints("distance left", seconds, sum(distance_left(unit) for unit in units) / len(units))


def build(window: oe.Window_, options: argparse.Namespace) -> None:
    window.create(oe.EventManager)
    army = island_with_army(window)
    ui = window.create(oe.UIManager_)
    ArmyChart(window, ui, army)
    ui.create(oe.DebugFPS)


if __name__ == "__main__":
    tutorial_run.main(__doc__, build)
