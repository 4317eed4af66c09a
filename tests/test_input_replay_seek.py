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


def test_the_whole_replay_ends_as_the_recorded_run_which_the_clicks_changed(recorded, whole_replay):
    assert whole_replay == recorded[1]
    context = oe.Context(SEED)
    window, match = new_match()
    window.advance(STEPS, 0)
    assert final_state(window, match) != whole_replay, "the recorded clicks changed the match"
    del context


def test_the_recording_holds_the_clicks_and_a_keyframe_every_interval(recorded):
    file = parse(recorded[0].read_bytes())
    assert (file["version"], file["steps"]) == (2, STEPS)
    assert [step for step, _ in file["keyframes"]] == list(range(0, STEPS, INTERVAL))
    clicks = [step for step, event in file["events"] if struct.unpack_from("<I", event)[0] == oe.EVENT_CLICK]
    assert clicks == sorted(CLICKS)
    first = oe.Snapshot.fromBytes(file["keyframes"][0][1])
    assert first.step == 0 and first.simulationTime == 0


@pytest.mark.parametrize("from_step", [4500, 9000, 9250, STEPS])
def test_a_sought_replay_ends_as_the_whole_replay_for_at_most_one_interval(recorded, whole_replay, from_step):
    path, _ = recorded
    context = oe.Context(SEED)
    window, match = new_match()
    window.advance(5, 0)  # the keyframe replaces whatever the window had done
    restored_at = []
    put_back = match.events.keyframeRestored

    def restored(soldiers):
        restored_at.append(window.simulationStep)
        put_back(soldiers)

    match.events.keyframeRestored = restored
    simulated = match.events.startReplay(str(path), fromStep=from_step)
    keyframe = from_step // INTERVAL * INTERVAL
    assert restored_at == [keyframe]
    assert window.simulationStep == from_step
    assert simulated == from_step - keyframe <= INTERVAL
    window.advance(STEPS - from_step, 0)
    assert final_state(window, match) == whole_replay
    del context


def parse(data):
    """The parts of a recording file, of either version."""
    version, _, seed, count = struct.unpack_from("<IIQQ", data, 8)
    events = [(struct.unpack_from("<Q", data, 32 + 64 * i)[0], data[40 + 64 * i:96 + 64 * i]) for i in range(count)]
    parts = dict(version=version, seed=seed, events=events, steps=None, keyframes=[])
    if version == 2:
        offset = 32 + 64 * count
        parts["steps"], kept = struct.unpack_from("<QQ", data, offset)
        offset += 16
        for _ in range(kept):
            step, length = struct.unpack_from("<QQ", data, offset)
            parts["keyframes"].append((step, data[offset + 16:offset + 16 + length]))
            offset += 16 + length
    return parts


def fnv1a(data):
    h = 14695981039346656037
    for byte in data:
        h = ((h ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def build(version=2, seed=SEED, events=(), steps=STEPS, keyframes=(), tail=b""):
    """A whole recording file, sealed with its checksum."""
    body = b"OMRAINPT" + struct.pack("<IIQQ", version, 56, seed, len(events))
    body += b"".join(struct.pack("<Q", step) + event for step, event in events)
    if version == 2:
        body += struct.pack("<QQ", steps, len(keyframes))
        body += b"".join(struct.pack("<QQ", step, len(snapshot)) + snapshot for step, snapshot in keyframes)
    body += tail
    return body + struct.pack("<Q", fnv1a(body))


def test_a_version_1_recording_still_replays(recorded, whole_replay, tmp_path):
    file = parse(recorded[0].read_bytes())
    old = tmp_path / "old.omrainput"
    old.write_bytes(build(version=1, events=file["events"]))
    context = oe.Context(SEED)
    window, match = new_match()
    assert match.events.startReplay(str(old)) == 0
    window.advance(STEPS, 0)
    assert final_state(window, match) == whole_replay
    del context


def test_a_recording_whose_state_cannot_be_saved_goes_on_without_keyframes(tmp_path):
    context = oe.Context(SEED)
    window, match = new_match()
    unsaved = lambda: None  # noqa: E731
    match.timers.addTimer(unsaved, 100, False)
    match.events.startRecording()
    window.advance(INTERVAL + 1, 0)
    assert match.events.keyframeError == (
        f"the simulation-time timer 1 holds {unsaved!r}, which cannot be saved: a saved state brings back the "
        "functions defined in the game's modules and the methods bound to them, not lambdas, closures or built-in "
        "functions")
    path = tmp_path / "plain.omrainput"
    match.events.saveRecording(str(path))
    assert parse(path.read_bytes())["version"] == 1
    match.events.startRecording()
    assert match.events.keyframeError is None
    del context


def test_no_keyframes_with_an_interval_of_0(tmp_path):
    context = oe.Context(SEED)
    window, match = new_match()
    match.events.keyframeInterval = 0
    match.events.startRecording()
    window.advance(10, 0)
    path = tmp_path / "plain.omrainput"
    match.events.saveRecording(str(path))
    assert parse(path.read_bytes())["keyframes"] == [] and match.events.keyframeError is None
    del context


def damaged_byte(snapshot):
    changed = bytearray(snapshot)
    changed[len(changed) // 2] ^= 0x40
    return bytes(changed)


def cut_short(data):
    body = data[:-8 - 100]
    return body + struct.pack("<Q", fnv1a(body))


CLICK = drv.button(drv.MOUSEBUTTONDOWN, 10, 10)


# (the file from an empty window's snapshot `empty`, fromStep, exception, the reason after
# "Cannot replay 'PATH'"). The recording's steps are 100 unless said.
REFUSALS = {
    "negative fromStep": (lambda empty: build(keyframes=[(0, empty)]), -1, ValueError, " from step -1: fromStep must be 0 or more"),
    "past the end": (lambda empty: build(steps=100, keyframes=[(0, empty)]), 101, ValueError,
                     " from step 101: the recording ends at step 100"),
    "no keyframe (version 1)": (lambda empty: build(version=1, events=[(100, CLICK)]), 50, ValueError,
                                " from step 50: the recording has no keyframe at or before it"),
    "no keyframe before it": (lambda empty: build(steps=100, keyframes=[(60, empty)]), 50, ValueError,
                              " from step 50: the recording has no keyframe at or before it"),
    "keyframe of another game": (lambda empty: build(steps=100, keyframes=[(0, empty)]), 50, ValueError,
                                 " from step 50: The window has 4 components, the snapshot 0: they must be the same"),
    "damaged keyframe bytes": (lambda empty: build(steps=100, keyframes=[(0, empty), (60, damaged_byte(empty))]), 50,
                               RuntimeError, ": keyframe 1 (step 60) is not a whole snapshot: its checksum does not match "
                                             "its contents: it is damaged"),
    "keyframe not a snapshot": (lambda empty: build(steps=100, keyframes=[(0, b"OMRASAVE")]), 50, RuntimeError,
                                ": keyframe 0 (step 0) is not a whole snapshot: it ends inside its header"),
    "keyframes out of order": (lambda empty: build(steps=100, keyframes=[(60, empty), (0, empty)]), 50, RuntimeError,
                               ": keyframe 1 (step 0) does not come after the keyframe before it"),
    "keyframe after the end": (lambda empty: build(steps=100, keyframes=[(0, empty), (101, empty)]), 50, RuntimeError,
                               ": keyframe 1 (step 101) comes after its last step, 100"),
    "event after the end": (lambda empty: build(steps=100, events=[(101, CLICK)], keyframes=[(0, empty)]), 50,
                            RuntimeError, ": an event comes after its last step, 100"),
    "keyframes cut short": (lambda empty: cut_short(build(steps=100, keyframes=[(0, empty)])), 50, RuntimeError,
                            ": it is cut short inside its keyframes"),
    "huge keyframe count": (lambda empty: build(steps=100, keyframes=[(0, empty)])[:-8 - len(empty) - 24] +
                            struct.pack("<QQ", 100, 2**63), 50, RuntimeError, ": it is cut short inside its keyframes"),
    "bytes after the keyframes": (lambda empty: build(steps=100, keyframes=[(0, empty)], tail=b"xy"), 50, RuntimeError,
                                  ": 2 bytes follow its keyframes"),
    "another version": (lambda empty: build(version=3), 50, RuntimeError,
                        ": it is a recording of format version 3, this engine reads versions 1 and 2"),
    "another seed": (lambda empty: build(seed=SEED + 1, keyframes=[(0, empty)]), 50, RuntimeError,
                     f": it was recorded with seed {SEED + 1} and the engine's seed is {SEED} (give the Context the "
                     "recording's seed)"),
}


def everything_of(window, match):
    events = match.events
    return (final_state(window, match), events.replaying, events.recording, events.keyframeInterval,
            len(match.manager.getElements()))


@pytest.mark.parametrize("case", REFUSALS)
def test_what_cannot_be_sought_is_refused_with_the_reason_changing_nothing(tmp_path, case):
    make, from_step, error, reason = REFUSALS[case]
    context = oe.Context(SEED)
    empty = oe.Window_.createWindowless().snapshot().toBytes()
    window, match = new_match()
    window.advance(7, 0)
    path = tmp_path / "bad.omrainput"
    data = make(empty)
    if case == "huge keyframe count":  # sealed here: the count is what differs
        data += struct.pack("<Q", fnv1a(data))
    path.write_bytes(data)
    before = everything_of(window, match)
    with pytest.raises(error) as refused:
        match.events.startReplay(str(path), fromStep=from_step)
    assert str(refused.value) == f"Cannot replay '{path}'{reason}"
    assert everything_of(window, match) == before
    del context


def test_a_paused_window_is_not_sought(recorded):
    path, _ = recorded
    context = oe.Context(SEED)
    window, match = new_match()
    window.paused = True
    before = everything_of(window, match)
    with pytest.raises(ValueError) as refused:
        match.events.startReplay(str(path), fromStep=9000)
    assert str(refused.value) == f"Cannot replay '{path}' from step 9000: the window is paused, and a paused window does not step"
    assert everything_of(window, match) == before
    del context


def test_seeking_inside_the_loop_is_refused_as_a_restore_is(recorded):
    path, _ = recorded
    context = oe.Context(SEED)
    window, match = new_match()
    refusals = []

    def seek():
        before = everything_of(window, match)
        try:
            match.events.startReplay(str(path), fromStep=9000)
        except RuntimeError as refused:
            refusals.append((str(refused), everything_of(window, match) == before))

    match.timers.addTimer(seek, 0.1, False)
    window.advance(20, 0)
    assert refusals == [("A snapshot cannot be restored while the window's loop runs: restore it between advance() calls",
                         True)]
    assert window.simulationStep == 20 and not match.events.replaying
    del context


@pytest.mark.parametrize("value", [-1, -600])
def test_a_negative_keyframe_interval_is_refused(window, value):
    events = window.create(oe.EventManager)
    assert events.keyframeInterval == 600
    events.keyframeInterval = 25
    with pytest.raises(ValueError) as refused:
        events.keyframeInterval = value
    assert str(refused.value) == "keyframeInterval must be 0 (no keyframes) or a positive number of steps"
    assert events.keyframeInterval == 25


def test_the_game_state_callables_are_kept_as_given(window):
    events = window.create(oe.EventManager)
    assert events.keyframeState is None and events.keyframeRestored is None

    def state():
        return 1

    def restored(value):
        pass

    events.keyframeState, events.keyframeRestored = state, restored
    assert events.keyframeState is state and events.keyframeRestored is restored
    with pytest.raises(TypeError):
        events.keyframeState = 5
    assert events.keyframeState is state
    events.keyframeState = events.keyframeRestored = None
    assert events.keyframeState is None and events.keyframeRestored is None
