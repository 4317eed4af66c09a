"""The demo's soldiers and its strategy camera: a few dozen animated units wander the island,
walking to random targets around the water, standing idle a moment when they arrive, then
setting off again, all driven through their delegates; a HeightmapCamera orbits the island.
demo.py puts them on its island; run by itself, this module puts them on a meadow around a
lake. The soldier art (soldier_asset) also dresses the selection and skirmish examples.

Camera controls
  arrow keys       pan
  Q / E            rotate
  Z / X, wheel     zoom in / out
  L                lock on the next soldier
  space            stop following
  Escape           quit

With --frames N it runs N simulation steps unattended, drawing each, and closes; with
--screenshot PATH it saves its last frame there.
"""
import argparse
import math
import pathlib
import random
from typing import Callable

import omraengine as oe

from checkout import use_checkout_resources

IDLE, WALK, ATTACK, DEATH = range(4)
WALK_SPEED = 1.6
# Cells lower than this are water: soldiers find their way around it.
SHORE = 0.3


def soldier_asset(player_colour: oe.Color | None = None) -> oe.AnimatedUnitAsset:
    """The four animations drawn by tools/make_unit_art.py: (duration, replay delay) each. The
    tunics are drawn in `player_colour` (the engine's blue when None): one asset per team."""
    timing = [(1.2, 0.6), (0.8, 0.0), (0.7, 0.3), (1.0, 1000.0)]
    soldier = pathlib.Path(oe.resourceRoot()) / "res" / "units" / "soldier"
    paths = [str(soldier / f"{name}.slp") for name in ("idle", "walk", "attack", "death")]
    asset = oe.AnimatedUnitAsset(paths, [d for d, _ in timing], [r for _, r in timing])
    if player_colour is not None:
        asset.playerColor = player_colour
    return asset


class Soldier:
    """One wandering unit: walks while it has somewhere to go, idles a moment on arrival."""

    def __init__(self, army: "Army", unit: oe.Unit) -> None:
        self.army, self.unit = army, unit
        unit.onTargetOrDirectionSet.bind(self.set_off)
        unit.onStoppedMoving.bind(self.arrive)
        self.rest_until = army.rng.uniform(0, 2)

    def set_off(self) -> None:
        self.unit.startAnimation(WALK)
        self.unit.speed = WALK_SPEED

    def arrive(self) -> None:
        self.unit.startAnimation(IDLE)
        self.rest_until = self.army.clock + self.army.rng.uniform(1.0, 4.0)

    def think(self) -> None:
        if self.unit.speed == 0 and self.army.clock >= self.rest_until:
            self.rest_until = math.inf
            self.unit.moveTo(self.army.random_land())


class Army:
    """The soldiers, the camera that watches them, and the keys that move it."""

    def __init__(self, window: oe.Window_, terrain: oe.Heightmap, count: int = 36, seed: int = 7) -> None:
        self.window, self.terrain = window, terrain
        self.rng = random.Random(seed)
        self.clock = 0.0
        self.mark_water()
        self.units = window.create(oe.UnitManager, terrain)
        self.units.baseUnitSizeFactor = 0.06
        asset = soldier_asset()
        self.soldiers = [Soldier(self, self.units.create(oe.Unit, asset, self.random_land())) for _ in range(count)]
        self.camera = oe.HeightmapCamera(terrain)
        size = terrain.maxCoord
        self.camera.aim2DPosition = oe.Vec2(size.x / 2, size.y / 2)
        self.camera.radius, self.camera.phi, self.camera.theta = size.x * 0.8, 51.0, -132.0
        self.camera.followTerrainHeight = True
        window.camera = self.camera
        self.locked = -1

    def mark_water(self) -> None:
        cells = self.terrain.getNbCells()
        self.terrain.setNavigation([self.terrain.getHeight(oe.Vec2(x + 0.5, y + 0.5)) > SHORE
                                    for x in range(cells.x) for y in range(cells.y)])

    def random_land(self) -> oe.Vec2:
        size = self.terrain.maxCoord
        for _ in range(200):
            p = oe.Vec2(self.rng.uniform(0, size.x), self.rng.uniform(0, size.y))
            if self.terrain.getIsNavigable(p):
                return p
        return oe.Vec2(size.x / 2, size.y / 2)

    def step(self, seconds: float) -> None:
        """Once a simulation step: soldiers that have rested long enough set off again."""
        self.clock += seconds
        for soldier in self.soldiers:
            soldier.think()

    def key(self, key: int) -> bool:
        camera = self.camera
        actions: dict[int, Callable[[], object]] = {
            oe.K_LEFT: lambda: camera.translateInCameraCoordinates(-2, 0),
            oe.K_RIGHT: lambda: camera.translateInCameraCoordinates(2, 0),
            oe.K_UP: lambda: camera.translateInCameraCoordinates(0, -2),
            oe.K_DOWN: lambda: camera.translateInCameraCoordinates(0, 2),
            oe.K_q: lambda: setattr(camera, "theta", camera.theta - 10),
            oe.K_e: lambda: setattr(camera, "theta", camera.theta + 10),
            oe.K_z: lambda: self.zoom(0.85),
            oe.K_x: lambda: self.zoom(1.15),
            oe.K_l: self.lock_next,
            oe.K_SPACE: lambda: setattr(camera, "lockedOnUnit", None),
        }
        action = actions.get(key)
        if action is None:
            return False
        action()
        return True

    def zoom(self, factor: float) -> None:
        self.camera.radius = max(4.0, min(200.0, self.camera.radius * factor))

    def lock_next(self) -> None:
        self.locked = (self.locked + 1) % len(self.soldiers)
        self.camera.lockedOnUnit = self.soldiers[self.locked].unit
        self.camera.radius = min(self.camera.radius, 20.0)


class CameraKeys(oe.EventListener_):
    """Created after the demo's brush listener, so it sees the keys first: it takes the arrows
    and its own letters, and leaves the brush its keys."""

    def __init__(self, events: oe.EventManager, army: Army) -> None:
        super().__init__(events)
        self.army = army

    def handleEvent_(self, window: oe.Window_, event: oe.SDL_Event) -> bool:
        if event.type == oe.KEYDOWN:
            return self.army.key(event.key)
        if event.type == oe.MOUSEWHEEL:
            self.army.zoom(0.9 if event.wheel.y > 0 else 1.1)
            return True
        return False


def attach(window: oe.Window_, terrain: oe.Heightmap, events: oe.EventManager, timers: oe.TimerManager) -> Army:
    """Adds the soldiers and the strategy camera to a window showing `terrain`."""
    army = Army(window, terrain)
    events.create(CameraKeys, army)
    # On simulation time: soldiers rest for simulated seconds, paused with the game.
    timers.addTimer(lambda: army.step(window.simulationStepTime / 1000.0), 0, True)
    return army


def lake_meadow(window: oe.Window_, cells: int = 32) -> oe.Heightmap:
    """A grass meadow sloping down into a lake, which the soldiers walk around."""
    side = cells + 1
    lake = oe.Vec2(cells * 0.5, cells * 0.4)
    heights = [1.0 - 2.5 * math.exp(-(oe.distance(oe.Vec2(x, y), lake) / (cells * 0.2)) ** 2)
               for x in range(side) for y in range(side)]
    terrain = window.create(oe.Heightmap, oe.iVec2(cells, cells), heights)
    grass = terrain.loadTexture(str(pathlib.Path(oe.resourceRoot()) / "res" / "textures" / "terrain" / "grass.png"))
    # Cells without a texture (the lake) show their vertices' colour.
    terrain.setColors([oe.Color("#2f5d8a")] * len(heights))
    terrain.setTextureIDs([grass if terrain.getHeight(oe.Vec2(x + 0.5, y + 0.5)) > SHORE else -1
                           for x in range(cells) for y in range(cells)])
    return terrain


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--frames", type=int, default=0, help="run this many simulation steps unattended, then close")
    parser.add_argument("--screenshot", help="save the last frame to this PNG file")
    args = parser.parse_args()

    use_checkout_resources()
    context = oe.Context(seed=1)
    window = oe.Window_(oe.iVec2(960, 640))
    terrain = lake_meadow(window)
    attach(window, terrain, window.create(oe.EventManager), window.create(oe.TimerManager))
    if args.frames > 0:
        # Fast-forward, every step drawn: the last frame does not depend on the machine's speed.
        window.run(args.frames, renderEvery=1)
    else:
        print(__doc__)
        window.run()
    if args.screenshot:
        window.saveScreenshot(args.screenshot)
    del context


if __name__ == "__main__":
    main()
