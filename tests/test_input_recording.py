"""Input recording and replay: a match recorded with its input replays, fast-forward, to the
same final state; damaged or foreign recording files are refused with the reason."""
import re
import struct

import pytest

import input_driver as drv
import omraengine as oe
from skirmish_support import skirmish
from support import NON_REGULAR_FILES, NUL_PATH_FORMS, SMALL, WRITE_PATH_FORMS, run_frames

SEED = 31
STEPS = 300
# Pushed from inside steps 30 and 120 of the recorded run: the blue team rallies twice.
CLICKS = {30: (40, 60), 120: (280, 200)}


def match(replay=None, record=None):
    context = oe.Context(SEED)
    window = oe.Window_(SMALL)
    window.minFPSForAcceleratedSim = 0
    # Recorded in real time at a pace where a frame holds a few dozen steps: the clicks land
    # between the rally steps, well before the end.
    window.simulationSpeedFactor = 10 if record else 50
    game = skirmish.Skirmish(window, 100)
    if record:
        game.events.startRecording()
        clicks = window.create(oe.TimerManager)
        step = [0]

        def click():
            step[0] += 1
            if step[0] in CLICKS:
                x, y = CLICKS[step[0]]
                drv.push(drv.button(drv.MOUSEBUTTONDOWN, x, y))
                drv.push(drv.button(drv.MOUSEBUTTONUP, x, y))

        clicks.addTimer(click, 0, True)
    if replay:
        game.events.startReplay(str(replay))
    final = skirmish.hashes_at(window, game, [STEPS], 0 if replay else None)[STEPS]
    if record:
        game.events.saveRecording(str(record))
    del context
    return final


@pytest.fixture(scope="module")
def recorded(tmp_path_factory):
    path = tmp_path_factory.mktemp("recording") / "match.omrainput"
    return path, match(record=path)


def test_a_replay_ends_the_match_as_the_recorded_run(recorded):
    path, final = recorded
    assert match(replay=path) == final
    assert match() != final, "the recorded clicks changed the match"


def records_of(data):
    """(step, event type) of each event of a recording file."""
    count = struct.unpack_from("<Q", data, 24)[0]
    return [(struct.unpack_from("<Q", data, 32 + 64 * i)[0], struct.unpack_from("<I", data, 40 + 64 * i)[0])
            for i in range(count)]


def test_the_recording_holds_the_clicks_after_their_steps(recorded):
    path, _ = recorded
    data = path.read_bytes()
    records = records_of(data)
    clicks = [step for step, kind in records if kind == oe.EVENT_CLICK]
    assert len(clicks) == 2 and 30 <= clicks[0] and 120 <= clicks[1] <= STEPS
    assert data[:8] == b"OMRAINPT" and struct.unpack_from("<IIQ", data, 8) == (1, 56, SEED)


def fnv1a(data):
    h = 14695981039346656037
    for byte in data:
        h = ((h ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def resealed(body):
    return body + struct.pack("<Q", fnv1a(body))


def damaged(data):
    body = data[:-8]
    first = len(data) > 32 + 64 * 2
    steps_backwards = bytearray(body)
    if first:
        struct.pack_into("<Q", steps_backwards, 32 + 64, 0)
        struct.pack_into("<Q", steps_backwards, 32, 10**6)
    return {
        "empty": (b"", "it is not an omraengine input recording"),
        "foreign": (b"\x89PNG\r\n\x1a\n" + bytes(64), "it is not an omraengine input recording"),
        "version": (resealed(body[:8] + struct.pack("<I", 3) + body[12:]),
                    "it is a recording of format version 3, this engine reads versions 1 and 2"),
        "event size": (resealed(body[:12] + struct.pack("<I", 64) + body[16:]),
                       "its events are 64 bytes long, this engine's are 56"),
        "cut short": (data[:-20], f"it should hold {struct.unpack_from('<Q', data, 24)[0]} events but its size is "
                                  f"{len(data) - 20} bytes (cut short or with bytes added)"),
        "huge count": (resealed(body[:24] + struct.pack("<Q", 2**63) + body[32:]),
                       f"it should hold {2**63} events but its size is {len(data)} bytes (cut short or with bytes added)"),
        "damaged byte": (data[:50] + bytes([data[50] ^ 0x40]) + data[51:],
                         "its checksum does not match its content (the file is damaged)"),
        "steps backwards": (resealed(bytes(steps_backwards)), "event 1 comes at an earlier step than the event before it"),
        "other seed": (resealed(body[:16] + struct.pack("<Q", SEED + 1) + body[24:]),
                       f"it was recorded with seed {SEED + 1} and the engine's seed is {SEED} (give the Context the "
                       "recording's seed)"),
    }


CASES = ["empty", "foreign", "version", "event size", "cut short", "huge count", "damaged byte", "steps backwards",
         "other seed"]


@pytest.mark.parametrize("case", CASES)
def test_bad_recordings_are_refused_with_the_reason(recorded, tmp_path, window, case):
    content, reason = damaged(recorded[0].read_bytes())[case]
    bad = tmp_path / "bad.omrainput"
    bad.write_bytes(content)
    oe.Context.setSeed(SEED)
    events = window.create(oe.EventManager)
    with pytest.raises(RuntimeError, match=re.escape(f"Cannot replay '{bad}': {reason}")):
        events.startReplay(str(bad))
    assert not events.replaying


def recording_of(events, seed=SEED):
    """A whole recording file holding `events`, (step, 56-byte event) pairs."""
    body = b"OMRAINPT" + struct.pack("<IIQQ", 1, 56, seed, len(events))
    return resealed(body + b"".join(struct.pack("<Q", step) + event for step, event in events))


MAX_REPLAYED_SIDE = 8192


def window_and_scene_sizes(window):
    """The window's size and that of the frame it shows, in the third frame of a run."""
    seen = []
    run_frames(window, 3, lambda frame: frame == 2 and seen.append((window.windowSize, window.captureFrame()[0])))
    return seen[0]


# A resize is replayed as it was recorded, the window and its scene taking the size: one asking
# for more than any display could show is refused at load. 104 bytes of file once drove the
# scene to the largest size OpenGL allows (gigabytes, most of a second a frame).
@pytest.mark.parametrize("size", [(100000, 100000), (8193, 10), (10, 8193), (0, 100), (100, -1),
                                  (-2147483648, 2147483647)])
def test_a_replayed_resize_beyond_the_cap_is_refused_at_load(tmp_path, window, size):
    events = window.create(oe.EventManager)
    path = tmp_path / "resize.omrainput"
    # Another window's resize too: a file is valid or not whichever window it was made with.
    path.write_bytes(recording_of([(0, drv.resized(drv.window_id(window), 200, 150)),
                                   (0, drv.resized(drv.window_id(window) + 1000, *size))]))
    assert len(path.read_bytes()) == 168
    oe.Context.setSeed(SEED)
    reason = (f"event 1 resizes the window to {size[0]} x {size[1]}, outside the 1 x 1 to {MAX_REPLAYED_SIDE} x "
              f"{MAX_REPLAYED_SIDE} a replay may ask for")
    with pytest.raises(RuntimeError, match="^" + re.escape(f"Cannot replay '{path}': {reason}") + "$"):
        events.startReplay(str(path))
    assert not events.replaying
    assert window_and_scene_sizes(window) == (SMALL, SMALL)


@pytest.mark.parametrize("size", [(200, 150), (MAX_REPLAYED_SIDE, 1), (1, MAX_REPLAYED_SIDE)])
def test_a_replayed_resize_within_the_cap_resizes_the_window_and_its_scene(tmp_path, window, size):
    events = window.create(oe.EventManager)
    path = tmp_path / "resize.omrainput"
    path.write_bytes(recording_of([(0, drv.resized(drv.window_id(window), *size))]))
    assert len(path.read_bytes()) == 104
    oe.Context.setSeed(SEED)
    events.startReplay(str(path))
    assert window_and_scene_sizes(window) == (oe.iVec2(*size), oe.iVec2(*size))


def test_a_missing_recording_and_saving_without_recording(tmp_path, window):
    events = window.create(oe.EventManager)
    missing = tmp_path / "none.omrainput"
    with pytest.raises(RuntimeError, match=re.escape(f"Cannot replay '{missing}': No such file or directory")):
        events.startReplay(str(missing))
    with pytest.raises(RuntimeError, match=re.escape("Nothing to save: this event manager is not recording")):
        events.saveRecording(str(missing))
    events.startRecording()
    events.stopRecording()
    assert not events.recording and not missing.exists()


@pytest.mark.parametrize("form", WRITE_PATH_FORMS)
def test_recordings_save_and_replay_through_every_form_of_path(tmp_path, window, form):
    events = window.create(oe.EventManager)
    events.startRecording()
    path = WRITE_PATH_FORMS[form](tmp_path, "match.omrainput")
    events.saveRecording(path)
    with open(path, "rb") as written:
        assert written.read(8) == b"OMRAINPT"
    events.startReplay(path)
    assert events.replaying


@pytest.mark.parametrize("form", NUL_PATH_FORMS)
def test_recording_paths_holding_a_nul_byte_are_refused(tmp_path, window, form):
    events = window.create(oe.EventManager)
    events.startRecording()
    path = tmp_path / "match.omrainput"
    with pytest.raises(ValueError, match="^embedded null byte$"):
        events.saveRecording(NUL_PATH_FORMS[form](path))
    assert not path.exists()
    events.saveRecording(str(path))  # the part before the NUL now names a whole recording
    with pytest.raises(ValueError, match="^embedded null byte$"):
        events.startReplay(NUL_PATH_FORMS[form](path))
    assert not events.replaying


@pytest.mark.parametrize("kind", NON_REGULAR_FILES)
def test_no_recording_is_saved_onto_or_replayed_from_what_is_not_a_regular_file(tmp_path, window, kind):
    events = window.create(oe.EventManager)
    events.startRecording()
    path = NON_REGULAR_FILES[kind](tmp_path)
    with pytest.raises(RuntimeError, match="^" + re.escape(f"Cannot write the input recording '{path}': not a regular file") + "$"):
        events.saveRecording(path)
    with pytest.raises(RuntimeError, match="^" + re.escape(f"Cannot replay '{path}': not a regular file") + "$"):
        events.startReplay(path)
    assert not events.replaying


def test_a_recording_beyond_the_size_cap_is_refused_unread(tmp_path, window):
    path = tmp_path / "huge.omrainput"
    with open(path, "wb") as huge:
        huge.truncate((1 << 30) + 1)  # sparse: it takes no room on disk
    events = window.create(oe.EventManager)
    with pytest.raises(RuntimeError, match="^" + re.escape(f"Cannot replay '{path}': larger than 1073741824 bytes") + "$"):
        events.startReplay(str(path))
    assert not events.replaying


@pytest.mark.parametrize("value", [5, None, ["match.omrainput"]])
def test_recording_paths_of_another_type_are_type_errors(window, value):
    events = window.create(oe.EventManager)
    events.startRecording()
    for method in ("saveRecording", "startReplay"):
        with pytest.raises(TypeError, match=re.escape(f"{method}(): incompatible function arguments")):
            getattr(events, method)(value)


def test_real_input_replays_to_the_same_final_state(tmp_path):
    """Clicks and a drag of the real X pointer, recorded in a real-time run that they end, replay
    fast-forward to the same state after the same number of steps."""
    path = tmp_path / "real.omrainput"
    context = oe.Context(SEED)
    window = oe.Window_(SMALL)
    window.simulationSpeedFactor = 4
    game = skirmish.Skirmish(window, 100)
    game.events.startRecording()
    recorder = game.events.create(drv.Recorder)
    # A slow loaded machine must not turn the clicks into long clicks.
    game.events.longClickTimeout = 5000
    steps = (drv.press(60, 50) + drv.release() + drv.press(250, 180) + [drv.Pointer("move", 290, 200)] +
             drv.release() + drv.press(200, 40) + drv.release())
    drv.Scenario(window, recorder, steps).run()
    game.events.saveRecording(str(path))
    recorded_steps, recorded = window.simulationStep, game.state_hash()
    kinds = {kind for _, kind in records_of(path.read_bytes())}
    assert {drv.MOUSEBUTTONDOWN, oe.EVENT_DRAG_BEGIN, oe.EVENT_DRAG_END} <= kinds
    del context

    context = oe.Context(SEED)
    window = oe.Window_(SMALL)
    game = skirmish.Skirmish(window, 100)
    game.events.startReplay(str(path))
    window.run(recorded_steps, 0)
    assert not game.events.replaying
    assert game.state_hash() == recorded
    del context
