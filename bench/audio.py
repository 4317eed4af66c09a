"""Sound costs: the CPU a frame spends with 32 unit sounds playing at once, against none. The
main thread's share is the frame's own work (each sound placed from the camera in every frame
update); the mixer's runs on SDL's audio thread at the device's pace, shown per 60th of a second
of audio. The mixer writes to /dev/null through SDL's disk driver, so any machine has a device."""
import math
import os
import pathlib
import struct
import tempfile
import time
import wave

os.environ["SDL_AUDIODRIVER"] = "disk"
os.environ["SDL_DISKAUDIOFILE"] = os.devnull

import omraengine as oe  # noqa: E402
from common import print_row  # noqa: E402

FRAMES = 3000
SOUNDS = 32


def tone(path, seconds=1.0, rate=44100):
    frames = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate))) for i in range(int(seconds * rate)))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(frames)


def audio_thread_seconds():
    """CPU seconds of SDL's audio threads so far, from /proc (SDL names them SDLAudio...)."""
    ticks = os.sysconf("SC_CLK_TCK")
    total = 0
    for task in pathlib.Path("/proc/self/task").iterdir():
        try:
            stat = (task / "stat").read_text()
        except OSError:
            continue
        name, fields = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()
        if name.startswith("SDLAudio"):
            total += int(fields[11]) + int(fields[12])
    return total / ticks


def cpu_per_frame(sounds, path):
    """(main thread, audio thread) CPU seconds per frame, the audio thread's per 1/60 s."""
    context = oe.Context()
    window = oe.Window_(oe.iVec2(320, 240))
    terrain = window.create(oe.Heightmap, oe.iVec2(64, 64))
    units = window.create(oe.UnitManager, terrain)
    camera = oe.HeightmapCamera(terrain)
    camera.aim2DPosition = oe.Vec2(32, 32)
    window.camera = camera
    sound = oe.Sound(path)
    asset = oe.UnitAsset(oe.Color(200, 40, 30, 255), oe.iVec2(4, 6))
    walkers = [units.create(oe.Unit, asset, oe.Vec2(32 + 10 * math.cos(i), 32 + 10 * math.sin(i))) for i in range(SOUNDS)]
    for unit in walkers:
        unit.direction, unit.speed = oe.Vec2(1, 0), 1.0
    channels = [unit.playSound(sound, 0.1, -1) for unit in walkers[:sounds]]
    window.advance(30)
    wall, audio, thread = time.perf_counter(), audio_thread_seconds(), time.thread_time()
    window.advance(FRAMES)
    wall, audio, thread = time.perf_counter() - wall, audio_thread_seconds() - audio, time.thread_time() - thread
    assert all(channel.playing for channel in channels)
    for channel in channels:
        channel.stop()
    del window, context, channels, walkers
    return thread / FRAMES, audio / (wall * 60)


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "tone.wav")
        tone(path)
        for count in (0, SOUNDS):
            runs = [cpu_per_frame(count, path) for _ in range(3)]
            print_row("frame CPU, main thread", f"{count} sounds", median(r[0] for r in runs) * 1e3, "ms")
            print_row("mixer CPU per 1/60 s (audio thread)", f"{count} sounds", median(r[1] for r in runs) * 1e3, "ms")


if __name__ == "__main__":
    main()
