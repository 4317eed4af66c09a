"""Seeded runs: the engine's random draws follow the Context's seed, so the same script with the
same seed gives the same match step for step, and another seed another match."""
import time

import pytest

import omraengine as oe
from skirmish_support import skirmish
from support import SMALL

CHECKPOINTS = [100, 1000, 5000]


def play(seed, steps, units=500):
    """Hashes of the example skirmish at `steps`, in a fresh context seeded with `seed`."""
    context = oe.Context(seed)
    window = oe.Window_(SMALL)
    window.minFPSForAcceleratedSim = 0
    window.simulationSpeedFactor = 50
    match = skirmish.Skirmish(window, units)
    hashes = skirmish.hashes_at(window, match, steps)
    del context
    return [hashes[s] for s in steps]


def test_same_seed_same_match_different_seed_another():
    first, again, other = play(11, CHECKPOINTS), play(11, CHECKPOINTS), play(12, CHECKPOINTS)
    assert first == again
    assert all(a != b for a, b in zip(first, other))


def test_same_seed_same_state_at_every_step():
    steps = list(range(1, 201))
    assert play(5, steps, units=200) == play(5, steps, units=200)


def orientations_after_seed(window, seed, count=20):
    oe.Context.setSeed(seed)
    terrain = window.create(oe.Heightmap, oe.iVec2(8, 8))
    units = window.create(oe.UnitManager, terrain)
    asset = oe.UnitAsset(oe.Color(200, 40, 30, 255), oe.iVec2(20, 30))
    return [units.create(oe.Unit, asset, oe.Vec2(1, 1))._orientation for _ in range(count)]


def test_set_seed_restarts_the_draws(window):
    first = orientations_after_seed(window, 2**64 - 1)
    assert oe.Context.getSeed() == 2**64 - 1
    assert orientations_after_seed(window, 2**64 - 1) == first
    assert orientations_after_seed(window, 0) != first
    assert len(set(first)) > 1 and all(0 <= o < 360 for o in first)


def test_context_seed_is_kept_and_unseeded_context_seeds_from_the_clock():
    with_seed = oe.Context(42)
    assert oe.Context.getSeed() == 42
    before = int(time.time())
    without = oe.Context()
    assert before <= oe.Context.getSeed() <= int(time.time())
    del without, with_seed


@pytest.mark.parametrize("seed", [-1, 2**64, 1.5, "7"])
def test_seeds_outside_64_unsigned_bits_are_refused(seed):
    oe.Context.setSeed(9)
    with pytest.raises(TypeError):
        oe.Context(seed)
    with pytest.raises(TypeError):
        oe.Context.setSeed(seed)
    assert oe.Context.getSeed() == 9
