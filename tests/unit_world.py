"""Helpers of the unit tests: a terrain with a unit manager, generated unit assets, and a loop
driven by whole simulation steps with a callback after each one."""
from PIL import Image

import omraengine as oe


class World:
    """A window with a flat terrain, a unit manager on it and, created last so that it runs after
    the units in every step, a timer manager that reports the steps."""

    def __init__(self, window, cells=(20, 20), step_ms=100):
        self.window = window
        window.simulationStepTime = step_ms
        # Steps are exact whatever the frame rate: never drop them, and owe many per frame.
        window.minFPSForAcceleratedSim = 0
        window.simulationSpeedFactor = 50
        self.terrain = window.create(oe.Heightmap, oe.iVec2(*cells))
        self.units = window.create(oe.UnitManager, self.terrain)
        self.timers = window.create(oe.TimerManager)

    def unit(self, asset, x, y):
        return self.units.create(oe.Unit, asset, oe.Vec2(x, y))

    def run_steps(self, steps, after_step=None):
        """Runs exactly `steps` simulation steps, calling `after_step(n)` (n from 1) after the
        units moved in step n. The window's loop ends with the last step."""
        count = [0]

        def tick():
            count[0] += 1
            if after_step is not None:
                after_step(count[0])

        self.timers.addTimer(tick, 0, True)
        self.window.run(steps)


def sheet_asset(tmp_path, layers, durations=None, delays=None, name="sheet"):
    """An animated asset whose layer i is cut into `layers[i]` sprites of 4 x 4 pixels, drawn
    (five groups of n steps make 8 orientations of n steps once mirrored)."""
    paths = []
    for index, count in enumerate(layers):
        image = tmp_path / f"{name}{index}.png"
        width = 4 * max(count, 1)
        Image.frombytes("RGBA", (width, 4), bytes((200, 40, 30, 255)) * (width * 4)).save(image)
        description = tmp_path / f"{name}{index}.txt"
        description.write_text("".join(f"{4 * i} 0 4 4 2 4\n" for i in range(count)))
        paths.append(f"{image}:{description}")
    return oe.AnimatedUnitAsset(paths, durations or [], delays or [])


def placeholder(rgba=(200, 40, 30, 255), size=(20, 30)):
    return oe.UnitAsset(oe.Color(*rgba), oe.iVec2(*size))


def walled_world(window, cells, wall_x, wall_cells):
    """A terrain of `cells` (width, height) on the window, stepped 100 ms at a time with no step
    dropped, blocked at x = wall_x for y below wall_cells, and a unit manager on it."""
    window.simulationStepTime = 100
    window.minFPSForAcceleratedSim = 0
    terrain = window.create(oe.Heightmap, oe.iVec2(*cells))
    units = window.create(oe.UnitManager, terrain)
    for y in range(wall_cells):
        terrain.setIsNavigable(oe.iVec2(wall_x, y), False)
    return terrain, units
