"""Recordings with keyframes and replays that seek: a skirmish recorded for 10 000 steps with its
clicks replays, sought close to its end, to the same final state as the whole replay, at the cost
of at most one keyframe interval of simulation; what cannot be sought is refused, changing nothing."""
import re
import struct

import pytest

import input_driver as drv
import omraengine as oe
from skirmish_support import skirmish
from support import SMALL

SEED = 23
UNITS = 40
STEPS = 10_000
INTERVAL = 600
# Pushed before the recording's advance() that ends at the step: its last frame reads them, so
# each click is recorded after that step. Two come after the keyframe a seek to 9000 restores.
CLICKS = {1500: (40, 60), 4200: (280, 200), 9300: (160, 30), 9700: (60, 200)}


def new_match():
    """A windowed skirmish whose Python state travels with its keyframes. Its sounds are left out:
    they are not part of the match, and a sound cannot be saved."""
    window = oe.Window_(SMALL)
    window.minFPSForAcceleratedSim = 0
    match = skirmish.Skirmish(window, UNITS)
    match.sounds = None
    match.events.keyframeInterval = INTERVAL
    match.events.keyframeState = lambda: match.soldiers
    match.events.keyframeRestored = lambda soldiers: setattr(match, "soldiers", soldiers)
    return window, match


def final_state(window, match):
    return window.simulationStep, window.stateHash(), match.state_hash(), match.teams()


def record(path):
    window, match = new_match()
    match.events.startRecording()
    for step, (x, y) in sorted(CLICKS.items()):
        drv.push(drv.button(drv.MOUSEBUTTONDOWN, x, y))
        drv.push(drv.button(drv.MOUSEBUTTONUP, x, y))
        window.advance(step - window.simulationStep, 0)
    window.advance(STEPS - window.simulationStep, 0)
    match.events.saveRecording(str(path))
    assert match.events.keyframeError is None
    return final_state(window, match)


@pytest.fixture(scope="module")
def recorded(tmp_path_factory):
    path = tmp_path_factory.mktemp("seek") / "match.omrainput"
    context = oe.Context(SEED)
    final = record(path)
    del context
    return path, final


@pytest.fixture(scope="module")
def whole_replay(recorded):
    path, _ = recorded
    context = oe.Context(SEED)
    window, match = new_match()
    assert match.events.startReplay(str(path)) == 0
    window.advance(STEPS, 0)
    final = final_state(window, match)
    del context
    return final


def test_the_whole_replay_ends_as_the_recorded_run(recorded, whole_replay):
    assert whole_replay == recorded[1]


@pytest.mark.parametrize("from_step", [9000, 9250, STEPS])
def test_a_sought_replay_ends_as_the_whole_replay_for_at_most_one_interval(recorded, whole_replay, from_step):
    path, _ = recorded
    context = oe.Context(SEED)
    window, match = new_match()
    window.advance(5, 0)  # the keyframe replaces whatever the window had done
    simulated = match.events.startReplay(str(path), fromStep=from_step)
    assert window.simulationStep == from_step
    assert simulated == from_step % INTERVAL if from_step < 9600 else from_step - 9600
    assert simulated <= INTERVAL
    window.advance(STEPS - from_step, 0)
    assert final_state(window, match) == whole_replay
    del context
