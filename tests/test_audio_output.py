"""What the mixer plays, read back from SDL's disk audio driver: a played sound's energy
appears, a stopped one's ends, the volumes scale it, units' sounds fall off with distance and
come from their side of the screen, and none of it touches the simulation."""
import gc
import pathlib

import pytest

import omraengine as oe
from audio_support import MARGIN, RATE, DiskAudio, advance_until_mixed, sdl_audio_running, write_tone
from support import SMALL
from unit_world import World, placeholder

AIM = (10.0, 10.0)
SOUNDS = pathlib.Path(__file__).resolve().parent.parent / "res" / "sounds"


@pytest.fixture
def disk(tmp_path, monkeypatch):
    """A Context whose mixer writes to a file; the test ends it with `close()` and reads."""
    assert not sdl_audio_running(), "another test left the mixer open"
    out = tmp_path / "mixed.raw"
    monkeypatch.setenv("SDL_AUDIODRIVER", "disk")
    monkeypatch.setenv("SDL_DISKAUDIOFILE", str(out))
    audio = DiskAudio(out)
    audio.context = oe.Context()
    assert oe.audio.available

    def close(*objects):
        audio.context = None
        gc.collect()
        return audio.read()

    audio.close = close
    yield audio
    audio.context = None
    oe.audio.masterVolume = 1.0
    oe.audio.musicVolume = 1.0
    oe.audio.hearingDistance = 40.0


@pytest.fixture
def tone(tmp_path):
    return write_tone(tmp_path / "tone.wav")


def test_a_played_sound_is_heard_and_a_stopped_one_ends(disk, tone):
    window = oe.Window_(SMALL)
    sound = oe.Sound(str(tone))
    start = oe.audio.mixedFrames
    channel = sound.play(loops=-1)
    assert channel.playing
    advance_until_mixed(window, RATE // 4)
    stop = oe.audio.mixedFrames
    channel.stop()
    assert not channel.playing
    advance_until_mixed(window, RATE // 4)
    end = oe.audio.mixedFrames
    del window
    disk.close()
    assert disk.peak(start, stop + MARGIN) > 0.4 * 32767
    assert disk.peak(stop + MARGIN, end) == 0


def test_a_sound_played_once_ends_by_itself(disk, tmp_path):
    window = oe.Window_(SMALL)
    channel = oe.Sound(str(write_tone(tmp_path / "short.wav", seconds=0.05))).play()
    advance_until_mixed(window, RATE // 4)
    assert not channel.playing
    channel.stop()  # a channel whose sound ended changes nothing


def test_a_handle_whose_channel_went_to_another_sound_stops_nothing(disk, tmp_path, tone):
    window = oe.Window_(SMALL)
    ended = oe.Sound(str(write_tone(tmp_path / "short.wav", seconds=0.02))).play()
    advance_until_mixed(window, RATE // 8)
    sounds = [oe.Sound(str(tone)).play(loops=-1) for _ in range(40)]
    ended.stop()
    assert all(channel.playing for channel in sounds)


@pytest.mark.parametrize("volume", [0.5, 0.25])
def test_the_volume_and_the_master_volume_scale_the_samples(disk, tone, volume):
    window = oe.Window_(SMALL)
    sound = oe.Sound(str(tone))
    marks = []
    for play_volume, master in ((1.0, 1.0), (volume, 1.0), (1.0, volume)):
        oe.audio.masterVolume = master
        start = oe.audio.mixedFrames
        channel = sound.play(play_volume, loops=-1)
        end = advance_until_mixed(window, RATE // 4)
        channel.stop()
        advance_until_mixed(window, MARGIN)
        marks.append((start + MARGIN, end))
    del window
    disk.close()
    full, by_volume, by_master = (disk.rms(*mark)[0] for mark in marks)
    assert by_volume == pytest.approx(volume * full, rel=0.1)
    assert by_master == pytest.approx(volume * full, rel=0.1)


def test_music_plays_at_its_volume_and_stops(disk):
    window = oe.Window_(SMALL)
    oe.audio.playMusic(str(SOUNDS / "music.ogg"))
    assert oe.audio.musicPlaying
    start = oe.audio.mixedFrames
    loud = advance_until_mixed(window, RATE // 2)
    oe.audio.musicVolume = 0.0
    advance_until_mixed(window, MARGIN)
    quiet_start = oe.audio.mixedFrames
    quiet_end = advance_until_mixed(window, RATE // 4)
    oe.audio.musicVolume = 1.0
    oe.audio.stopMusic()
    assert not oe.audio.musicPlaying
    stop = oe.audio.mixedFrames
    end = advance_until_mixed(window, RATE // 4)
    del window
    disk.close()
    assert disk.peak(start, loud) > 0.05 * 32767
    assert disk.peak(quiet_start, quiet_end) == 0
    assert disk.peak(stop + MARGIN, end) == 0


def unit_scene(window):
    """A terrain with a strategy camera aiming at AIM, drawn once so that units are placed."""
    world = World(window, cells=(40, 40))
    camera = oe.HeightmapCamera(world.terrain)
    camera.aim2DPosition = oe.Vec2(*AIM)
    window.camera = camera
    return world, camera


def play_from(window, unit, sound):
    """Plays the sound from the unit for a quarter second: the frames it filled."""
    window.advance(0)
    start = oe.audio.mixedFrames
    channel = unit.playSound(sound, loops=-1)
    end = advance_until_mixed(window, RATE // 4)
    channel.stop()
    advance_until_mixed(window, MARGIN)
    return start + MARGIN, end


def test_a_far_unit_is_quieter_than_a_near_one(disk, tone):
    window = oe.Window_(SMALL)
    world, _ = unit_scene(window)
    sound = oe.Sound(str(tone))
    near = world.unit(placeholder(), *AIM)
    far = world.unit(placeholder(), AIM[0], AIM[1] + 30)
    beyond = world.unit(placeholder(), AIM[0], AIM[1] + 45)
    marks = [play_from(window, unit, sound) for unit in (near, far, beyond)]
    del window, world, near, far, beyond
    disk.close()
    near_rms, far_rms, beyond_rms = (sum(disk.rms(*mark)) for mark in marks)
    # 30 of 40 world units of hearing distance: a quarter of the gain at the aim point.
    assert far_rms == pytest.approx(0.25 * near_rms, rel=0.2)
    assert beyond_rms == 0


def centre(unit):
    return unit.screenRect.x + unit.screenRect.z / 2


def test_a_unit_is_heard_from_its_side_of_the_screen(disk, tone):
    window = oe.Window_(SMALL)
    world, _ = unit_scene(window)
    sound = oe.Sound(str(tone))
    # Small sprites, so that a unit's screen rectangle is centred near its place on the ground.
    units = [world.unit(placeholder(size=(2, 2)), AIM[0] + dx, AIM[1]) for dx in (-6, 6)]
    for unit in units:
        unit.canBeSelected = True  # what gives a unit a screen rectangle
    window.advance(0)
    left, right = sorted(units, key=centre)
    assert 0 < centre(left) < SMALL.x / 2 < centre(right) < SMALL.x
    marks = [play_from(window, unit, sound) for unit in (left, right)]
    del window, world, units, left, right
    disk.close()
    (left_l, left_r), (right_l, right_r) = (disk.rms(*mark) for mark in marks)
    assert left_l > 2 * left_r
    assert right_r > 2 * right_l


def test_a_unit_sound_follows_the_unit_frame_by_frame(disk, tone):
    window = oe.Window_(SMALL)
    world, _ = unit_scene(window)
    unit = world.unit(placeholder(), *AIM)
    window.advance(0)
    channel = unit.playSound(oe.Sound(str(tone)), loops=-1)
    near_end = advance_until_mixed(window, RATE // 4)
    unit.position = oe.Vec2(AIM[0], AIM[1] + 30)
    window.advance(0)
    far_start = oe.audio.mixedFrames + MARGIN
    far_end = advance_until_mixed(window, RATE // 4)
    channel.stop()
    del window, world, unit
    disk.close()
    assert sum(disk.rms(far_start, far_end)) < 0.4 * sum(disk.rms(near_end - RATE // 8, near_end))


def test_unit_sounds_change_no_state_hash(disk, tone):
    window = oe.Window_(SMALL)
    world, _ = unit_scene(window)
    unit = world.unit(placeholder(), *AIM)
    unit.moveTo(oe.Vec2(20, 20))
    window.advance(2)
    snapshot = window.snapshot()
    before = window.stateHash()
    channel = unit.playSound(oe.Sound(str(tone)), loops=-1)
    assert window.stateHash() == before
    window.advance(5)
    with_sound = window.stateHash()
    channel.stop()
    window.restore(snapshot)
    window.advance(5)
    assert window.stateHash() == with_sound
