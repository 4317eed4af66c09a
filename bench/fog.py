"""Fog of war and minimap costs: the fog's update per simulation step for 1 000 and 10 000
observers that all move every step, on 256² and 1024² terrains (a windowless window's step with
the fog, less the same step without it), the update when no observer moved, and the frame cost
of a 200 x 200 minimap over 10 000 units (frames with it, less frames without it)."""
import math
import time

import omraengine as oe
from common import print_row

SIGHT = 8.0
STEPS = 20


def world(window, n, observers):
    window.simulationStepTime = 50
    terrain = window.create(oe.Heightmap, oe.iVec2(n, n))
    units = window.create(oe.UnitManager, terrain)
    asset = oe.UnitAsset(oe.Color(200, 40, 30, 255), oe.iVec2(4, 4))
    placed = []
    side = math.isqrt(observers) + 1
    for i in range(observers):
        x, y = (i % side + 0.5) * n / side, (i // side + 0.5) * n / side
        unit = units.create(oe.Unit, asset, oe.Vec2(x, y))
        unit.type, unit.lineOfSight = 1, SIGHT
        placed.append(unit)
    return units, placed


def step_seconds(n, observers, with_fog, moving=True):
    context = oe.Context()  # noqa: F841 (kept for the window's life)
    window = oe.Window_.createWindowless()
    units, placed = world(window, n, observers)
    if moving:
        for k, unit in enumerate(placed):
            unit.speed = 20.0  # a world unit per 50 ms step: every observer moves every step
            unit.setTarget(oe.Vec2((unit.position.x + n / 2) % n, unit.position.y))
    if with_fog:
        window.create(oe.FogOfWar, units, [1])
    window.advance(2, 0)
    samples = []
    for _ in range(5):
        start = time.perf_counter()
        window.advance(STEPS, 0)
        samples.append((time.perf_counter() - start) / STEPS)
    samples.sort()
    return samples[len(samples) // 2]


def fog_step(n, observers, moving=True):
    # Alternated runs, the median of each: the difference is the fog's share of the step.
    with_fog = [step_seconds(n, observers, True, moving) for _ in range(3)]
    without = [step_seconds(n, observers, False, moving) for _ in range(3)]
    return sorted(with_fog)[1] - sorted(without)[1]


def minimap_frame(with_minimap, frames=30):
    context = oe.Context()  # noqa: F841
    window = oe.Window_(oe.iVec2(320, 240))
    units, placed = world(window, 256, 10000)
    for unit in placed:
        unit.type = 1 + (unit.position.x > 128)
    fog = window.create(oe.FogOfWar, units, [1])
    ui = window.create(oe.UIManager_)
    if with_minimap:
        minimap = ui.create(oe.Minimap)
        minimap.unitManager = units
        minimap.size = oe.iVec2(200, 200)
        minimap.unitColors = {1: oe.Color(0, 0, 255), 2: oe.Color(255, 0, 0)}
    fog.reveal()
    window.advance(3)
    start = time.perf_counter()
    window.advance(frames)
    seconds = (time.perf_counter() - start) / frames
    ui.delete()
    return seconds


def main():
    for n in (256, 1024):
        for observers in (1000, 10000):
            print_row(f"fog update, {observers} moving observers", f"{n}²", fog_step(n, observers) * 1e3, "ms/step")
    print_row("fog update, 1000 still observers", "1024²", fog_step(1024, 1000, moving=False) * 1e3, "ms/step")
    with_map = sorted(minimap_frame(True) for _ in range(3))[1]
    without = sorted(minimap_frame(False) for _ in range(3))[1]
    print_row("minimap 200², 10000 units, frame cost", "256²", (with_map - without) * 1e3, "ms/frame")


if __name__ == "__main__":
    main()
