"""Loading sounds and music from files users make, the values scripts pass, and the engine
without an audio device: bad files and values are refused with messages naming them and change
nothing; with no device every sound is a silent no-op after one log line."""
import gc
import struct

import pytest

import omraengine as oe
from audio_support import sdl_audio_running, write_tone
from support import SMALL
from unit_world import World, placeholder

from test_audio_output import SOUNDS


@pytest.fixture
def disk(tmp_path, monkeypatch):
    assert not sdl_audio_running(), "another test left the mixer open"
    monkeypatch.setenv("SDL_AUDIODRIVER", "disk")
    monkeypatch.setenv("SDL_DISKAUDIOFILE", str(tmp_path / "mixed.raw"))
    context = oe.Context()
    assert oe.audio.available
    yield context
    del context
    gc.collect()


def wav(fmt_chunk, data):
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt_chunk)) + fmt_chunk + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pcm_format(channels=1, rate=44100, bits=16, byte_rate=None, tag=1):
    block = channels * bits // 8
    return struct.pack("<HHIIHH", tag, channels, rate, byte_rate if byte_rate is not None else rate * block, block, bits)


# Each damaged file with the reason its error gives after "Couldn't load sound PATH: ".
DAMAGED = [
    ("text", b"this is not a sound\n", "not a WAV or OGG file"),
    ("empty", b"", "not a WAV or OGG file"),
    ("RIFF of another kind", b"RIFF\x04\x00\x00\x00AVI ", "not a WAV or OGG file"),
    ("WAV without chunks", b"RIFF\x04\x00\x00\x00WAVE", "damaged WAV header"),
    ("WAV data before its format", b"RIFF\x10\x00\x00\x00WAVEdata\x04\x00\x00\x00\x00\x00\x00\x00", "damaged WAV header"),
    ("WAV format of byte rate 0", wav(pcm_format(byte_rate=0), bytes(64)), "damaged WAV header"),
    ("WAV claiming 700 seconds", wav(pcm_format(rate=1, bits=8, byte_rate=1), bytes(700)), "longer than 600 seconds"),
    ("OGG page only", b"OggS" + bytes(40), "damaged OGG Vorbis header"),
    ("OGG of another codec", b"OggS" + bytes(22) + b"\x01" + b"\x1e" + b"OpusHead" + bytes(30), "damaged OGG Vorbis header"),
]


@pytest.mark.parametrize("content, reason", [row[1:] for row in DAMAGED], ids=[row[0] for row in DAMAGED])
def test_a_damaged_sound_file_is_refused_naming_the_file(disk, tmp_path, content, reason):
    path = tmp_path / "damaged.wav"
    path.write_bytes(content)
    with pytest.raises(RuntimeError) as error:
        oe.Sound(str(path))
    assert str(error.value) == f"Couldn't load sound {path}: {reason}"
    assert not oe.audio.musicPlaying
    if reason.startswith("longer than"):
        return  # music streams: its length is not held in memory
    with pytest.raises(RuntimeError) as error:
        oe.audio.playMusic(str(path))
    assert str(error.value) == f"Couldn't load music {path}: {reason}"
    assert not oe.audio.musicPlaying


def test_a_wav_file_that_sdl_cannot_decode_gives_its_reason(disk, tmp_path):
    path = tmp_path / "odd.wav"
    path.write_bytes(wav(pcm_format(tag=0x7777), bytes(64)))
    with pytest.raises(RuntimeError, match=f"^Couldn't load sound {path}: .+"):
        oe.Sound(str(path))


def test_unreadable_paths_are_refused_naming_the_file(disk, tmp_path):
    large = tmp_path / "large.wav"
    with open(large, "wb") as out:
        out.truncate(64 * 1024 * 1024 + 1)
    cases = [
        (tmp_path / "missing.wav", "No such file or directory"),
        (tmp_path, "not a regular file"),
        (large, "larger than 67108864 bytes"),
    ]
    for path, reason in cases:
        with pytest.raises(RuntimeError) as error:
            oe.Sound(str(path))
        assert str(error.value) == f"Couldn't open sound {path}: {reason}"
        with pytest.raises(RuntimeError) as error:
            oe.audio.playMusic(str(path))
        assert str(error.value) == f"Couldn't open music {path}: {reason}"
    with pytest.raises(ValueError, match="^embedded null byte$"):
        oe.Sound("sound\0.wav")


@pytest.mark.parametrize("name, seconds", [("step.wav", 0.12), ("strike.wav", 0.45), ("fall.wav", 0.6), ("music.ogg", 8.0)])
def test_the_demo_sounds_load(disk, name, seconds):
    sound = oe.Sound(str(SOUNDS / name))
    assert sound.durationMs == pytest.approx(1000 * seconds, abs=2)
    assert sound.path == str(SOUNDS / name)


def test_an_ogg_file_cut_short_loads_what_it_holds_or_is_refused(disk, tmp_path):
    whole = (SOUNDS / "music.ogg").read_bytes()
    for cut in range(0, len(whole), max(1, len(whole) // 40)):
        path = tmp_path / f"cut{cut}.ogg"
        path.write_bytes(whole[:cut])
        try:
            sound = oe.Sound(str(path))
        except RuntimeError as error:
            assert str(error).startswith(f"Couldn't load sound {path}: ")
        else:
            assert 0 <= sound.durationMs <= 8000


BAD_VOLUMES = [float("nan"), -0.01, 1.01, float("inf")]


@pytest.mark.parametrize("volume", BAD_VOLUMES)
def test_bad_volumes_are_refused_and_change_nothing(disk, tmp_path, volume):
    sound = oe.Sound(str(write_tone(tmp_path / "tone.wav", seconds=0.1)))
    with pytest.raises(ValueError, match="^volume must be a number from 0 to 1$"):
        sound.play(volume)
    oe.audio.masterVolume, oe.audio.musicVolume = 0.5, 0.25
    for name, kept in (("masterVolume", 0.5), ("musicVolume", 0.25)):
        with pytest.raises(ValueError, match=f"^{name} must be a number from 0 to 1$"):
            setattr(oe.audio, name, volume)
        assert getattr(oe.audio, name) == kept
    oe.audio.masterVolume, oe.audio.musicVolume = 1.0, 1.0
    window = oe.Window_(SMALL)
    unit = World(window).unit(placeholder(), 3, 3)
    with pytest.raises(ValueError, match="^volume must be a number from 0 to 1$"):
        unit.playSound(sound, volume)


@pytest.mark.parametrize("loops", [-2, -1000])
def test_loops_below_minus_one_are_refused(disk, tmp_path, loops):
    sound = oe.Sound(str(write_tone(tmp_path / "tone.wav", seconds=0.1)))
    message = "^loops must be -1 \\(for ever\\) or a number of repeats from 0 on$"
    with pytest.raises(ValueError, match=message):
        sound.play(1.0, loops)
    with pytest.raises(ValueError, match=message):
        oe.audio.playMusic(str(SOUNDS / "music.ogg"), loops)
    assert not oe.audio.musicPlaying


@pytest.mark.parametrize("distance", [0.0, -1.0, float("nan"), float("inf")])
def test_bad_hearing_distances_are_refused(distance):
    with pytest.raises(ValueError, match="^hearingDistance must be a positive, finite number of world units$"):
        oe.audio.hearingDistance = distance
    assert oe.audio.hearingDistance == 40.0


def test_without_a_context_sounds_cannot_load(tmp_path):
    gc.collect()
    with pytest.raises(RuntimeError, match="^Audio needs a living Context$"):
        oe.Sound(str(SOUNDS / "step.wav"))
    with pytest.raises(RuntimeError, match="^Audio needs a living Context$"):
        oe.audio.playMusic(str(SOUNDS / "music.ogg"))


def test_without_an_audio_device_everything_is_silent_after_one_line(tmp_path, monkeypatch):
    assert not sdl_audio_running()
    monkeypatch.setenv("SDL_AUDIODRIVER", "no-such-driver")
    lines = []
    oe.setLogHandler(lambda level, text: lines.append((level, text)))
    try:
        context = oe.Context()
        sound = oe.Sound(str(SOUNDS / "step.wav"))
        channel = sound.play(0.5, -1)
        assert not channel.playing
        channel.stop()
        oe.audio.playMusic(str(SOUNDS / "music.ogg"))
        assert not oe.audio.musicPlaying
        oe.audio.stopMusic()
        oe.audio.musicVolume = 0.5
        assert oe.audio.musicVolume == 0.5
        oe.audio.musicVolume = 1.0
        window = oe.Window_(SMALL)
        world = World(window)
        unit = world.unit(placeholder(), 3, 3)
        assert not unit.playSound(oe.Sound(str(SOUNDS / "fall.wav"))).playing
        window.advance(2)
        assert not oe.audio.available
        # The file rules hold without a device too.
        with pytest.raises(RuntimeError, match="not a regular file$"):
            oe.Sound(str(tmp_path))
        del window, world, unit, context
        gc.collect()
    finally:
        oe.setLogHandler(None)
    audio_lines = [line for line in lines if "audio" in line[1].lower()]
    assert audio_lines == [(30, "No audio device, sounds are silent: Audio target 'no-such-driver' not available")]
