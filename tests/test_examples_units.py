"""The demo's soldiers: they stand on the island in the unattended run's screenshot, wearing
their player-colour band, and they walk: the soldier module moves them through their delegates."""
import os
import pathlib
import subprocess
import sys

import pytest

import omraengine as oe
from support import screenshot_pixels

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"


def test_the_demo_shows_soldiers_on_the_island(tmp_path):
    shot = tmp_path / "demo.png"
    subprocess.run([sys.executable, str(EXAMPLES / "demo.py"), "--frames", "12", "--screenshot", str(shot)],
                   capture_output=True, env=dict(os.environ), timeout=120, check=True)
    width, height, pixels = screenshot_pixels(shot)
    colours = [tuple(pixels[i:i + 4]) for i in range(0, len(pixels), 4)]
    # The band's player colour is a saturated blue, far bluer than the sea.
    bands = sum(1 for r, g, b, a in colours if b > 140 and b > g + 90 and b > r + 120)
    assert bands > 36 * 4, "every soldier shows its band"


def test_run_by_itself_the_module_shows_its_soldiers_around_a_lake(tmp_path):
    shot = tmp_path / "units.png"
    result = subprocess.run([sys.executable, str(EXAMPLES / "demo_units.py"), "--frames", "30", "--screenshot", str(shot)],
                            capture_output=True, text=True, env=dict(os.environ), timeout=120)
    assert result.returncode == 0, result.stderr
    width, height, pixels = screenshot_pixels(shot)
    colours = [tuple(pixels[i:i + 4]) for i in range(0, len(pixels), 4)]
    bands = sum(1 for r, g, b, a in colours if b > 140 and b > g + 90 and b > r + 120)
    lake = sum(1 for r, g, b, a in colours if 70 < b < 140 and b > r + 40 and b > g + 20)
    grass = sum(1 for r, g, b, a in colours if g > 80 and g > r + 20 and g > b + 20)
    assert bands > 36 * 4, "every soldier shows its band"
    assert lake > len(colours) * 0.05 and grass > len(colours) * 0.2, "a meadow around a lake"


@pytest.fixture
def army(window):
    sys.path.insert(0, str(EXAMPLES))
    try:
        import demo_units
    finally:
        sys.path.remove(str(EXAMPLES))
    terrain = window.create(oe.Heightmap, oe.iVec2(24, 24), [1.0] * 25 * 25)
    events = window.create(oe.EventManager)
    timers = window.create(oe.TimerManager)
    return demo_units.attach(window, terrain, events, timers)


def test_soldiers_walk_to_their_targets_and_rest(window, army):
    window.minFPSForAcceleratedSim = 0
    window.simulationSpeedFactor = 20
    start = [s.unit.position for s in army.soldiers]
    seen = {"walking": 0, "idle": 0}

    def sample():
        for soldier in army.soldiers:
            layer = soldier.unit.currentTexture
            seen["walking" if layer == 1 else "idle"] += 1

    timers = window.create(oe.TimerManager)
    timers.addTimer(sample, 0.5, True)
    window.run(400)
    moved = sum(1 for s, p in zip(army.soldiers, start) if s.unit.position != p)
    assert moved == len(army.soldiers)
    assert seen["walking"] > 0 and seen["idle"] > 0


def test_soldiers_walk_around_the_water_to_their_targets(window):
    sys.path.insert(0, str(EXAMPLES))
    try:
        import demo_units
    finally:
        sys.path.remove(str(EXAMPLES))
    # A lake across most of the island, x-major heights: open only for y >= 20.
    heights = [0.0 if 10 <= x <= 14 and y <= 19 else 1.0 for x in range(25) for y in range(25)]
    terrain = window.create(oe.Heightmap, oe.iVec2(24, 24), heights)
    army = demo_units.attach(window, terrain, window.create(oe.EventManager), window.create(oe.TimerManager))
    window.minFPSForAcceleratedSim = 0
    window.simulationSpeedFactor = 20
    arrivals, sides = [], {id(s): set() for s in army.soldiers}
    for soldier in army.soldiers:
        soldier.unit.onStoppedMoving.bind(lambda unit=soldier.unit: arrivals.append(unit.hasReachedTarget()))

    def sample():
        for soldier in army.soldiers:
            p = soldier.unit.position
            assert terrain.getIsNavigable(p), "no soldier walks into the water"
            sides[id(soldier)].add(p.x < 12)

    timers = window.create(oe.TimerManager)
    timers.addTimer(sample, 0.2, True)
    window.run(600)
    assert arrivals and all(arrivals), "every soldier that stopped stopped at its target, none at the shore"
    assert sum(1 for seen in sides.values() if seen == {True, False}) >= 3, "soldiers crossed around the lake"
