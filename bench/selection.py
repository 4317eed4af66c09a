"""Selection and chart costs: the unit selector's per-frame projection of 10 000 and 100 000 units
(timed between two timer managers created just before and just after it, whose callbacks bracket
its frame update), and the frame time of a window showing a Plot of 4 series of 50 000 points
against the same window with an empty user interface."""
import random
import statistics
import time

import omraengine as oe
from common import print_row
from core_loop import frame_time

CELLS = 256


def projection_time(count, frames=6):
    context = oe.Context()
    window = oe.Window_(oe.iVec2(320, 240))
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS))
    units = window.create(oe.UnitManager, terrain)
    units.baseUnitSizeFactor = 0.05
    before = window.create(oe.TimerManager)
    selector = window.create(oe.UnitSelector, units)
    after = window.create(oe.TimerManager)
    asset = oe.UnitAsset(oe.Color(200, 40, 30, 255), oe.iVec2(4, 6))
    rng = random.Random(1)
    for i in range(count):
        unit = units.create(oe.Unit, asset, oe.Vec2(rng.uniform(0, CELLS), rng.uniform(0, CELLS)))
        unit.canBeSelected = True
        if i % 100 == 0:
            selector.addToSelection(unit)
    camera = oe.HeightmapCamera(terrain)
    camera.aim2DPosition = oe.Vec2(CELLS / 2, CELLS / 2)
    camera.radius = 60
    window.camera = camera
    samples, started = [], [None]
    before.addAbsoluteTimer(lambda: started.__setitem__(0, time.perf_counter()), 0, True)

    def end():
        samples.append(time.perf_counter() - started[0])
        if len(samples) >= frames + 2:
            window.close()

    after.addAbsoluteTimer(end, 0, True)
    window.run()
    del window, context
    return statistics.median(samples[2:])


def plot_frame_time(points):
    """Seconds per frame with one Plot of 4 series of `points` points, or an empty UI when 0."""
    context = oe.Context()
    window = oe.Window_(oe.iVec2(320, 240))
    ui = window.create(oe.UIManager_)
    if points:
        plot = ui.create(oe.Plot, "Chart")
        for name in ("a", "b", "c", "d"):
            phase = ord(name)
            for i in range(points):
                plot.addPoints(name, i, (i * 7 + phase) % 101)
    elapsed = frame_time(window, 30)
    ui.delete()
    del window, context
    return elapsed


def main():
    for count in (10000, 100000):
        seconds = projection_time(count)
        print_row("selector frame update", count, seconds * 1e3, "ms")
        print_row("selector frame update per unit", count, seconds / count * 1e9, "ns")
    empty = sorted(plot_frame_time(0) for _ in range(3))[1]
    full = sorted(plot_frame_time(50000) for _ in range(3))[1]
    print_row("frame, empty UI (320x240)", "-", empty * 1e3, "ms")
    print_row("frame, Plot of 4 series", 4 * 50000, full * 1e3, "ms")


if __name__ == "__main__":
    main()
