"""Synthesises the demo game's sounds into res/sounds/: a footstep, a sword strike, a fall and a
short music loop. Everything is made from sine waves and seeded noise here, no recording.

The short sounds are 16-bit mono WAV files written with the standard library; the music loop is
encoded to OGG Vorbis by `oggenc` (Debian's vorbis-tools), which only this script needs.

Command line:
  python3 tools/make_sounds.py [OUT_DIR]     (res/sounds/ of the repository by default)
"""
import argparse
import math
import pathlib
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
ROOT = pathlib.Path(__file__).resolve().parent.parent


def write_wav(path, samples, rate=RATE):
    """Writes samples in [-1, 1] as a 16-bit mono WAV file."""
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples)
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(frames)


def envelope(t, attack, decay):
    """A quick rise, then an exponential fall with time constant `decay` (seconds)."""
    return min(1.0, t / attack) * math.exp(-t / decay) if attack > 0 else math.exp(-t / decay)


def low_pass(samples, amount):
    """A one-pole low-pass filter: `amount` near 1 keeps only the lowest tones."""
    out, last = [], 0.0
    for s in samples:
        last = amount * last + (1.0 - amount) * s
        out.append(last)
    return out


def step(noise):
    """A footstep on earth: a soft thump and a little grit."""
    n = int(0.12 * RATE)
    thump = [math.sin(2 * math.pi * (90 - 300 * i / RATE) * i / RATE) * envelope(i / RATE, 0.004, 0.03) for i in range(n)]
    grit = low_pass([noise.uniform(-1, 1) * envelope(i / RATE, 0.002, 0.02) for i in range(n)], 0.7)
    return [0.7 * a + 0.5 * b for a, b in zip(thump, grit)]


def strike(noise):
    """A sword hitting a shield: a noise burst and inharmonic partials that ring away."""
    n = int(0.45 * RATE)
    partials = [(620, 1.0), (1310, 0.6), (2270, 0.4), (3190, 0.25)]
    out = []
    for i in range(n):
        t = i / RATE
        ring = sum(a * math.sin(2 * math.pi * f * t) * math.exp(-t / (0.18 - f / 40000)) for f, a in partials)
        hit = noise.uniform(-1, 1) * envelope(t, 0.001, 0.012)
        out.append(0.3 * ring + 0.6 * hit)
    return out


def fall(noise):
    """A body falling: a sliding rustle, then a heavy thud."""
    n = int(0.6 * RATE)
    rustle = low_pass([noise.uniform(-1, 1) * (i / n) * (1 - i / n) * 2 for i in range(n)], 0.85)
    out = []
    for i in range(n):
        t = i / RATE
        thud_t = t - 0.35
        thud = math.sin(2 * math.pi * 60 * thud_t) * envelope(thud_t, 0.005, 0.08) if thud_t > 0 else 0.0
        out.append(0.5 * rustle[i] + 0.9 * thud)
    return out


def music():
    """Four bars of a modal tune over a drone, 8 seconds, that loops without a click."""
    bpm, beats = 120, 16
    beat = 60 / bpm
    melody = [0, 3, 5, 7, 5, 3, 2, 0, 3, 5, 7, 10, 7, 5, 3, 2]  # semitones above A3
    n = int(beats * beat * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        k = int(t / beat)
        note_t = t - k * beat
        freq = 220 * 2 ** (melody[k] / 12)
        # Each note fades in and out within its beat, so that the loop's seam is silent there too.
        shape = min(1.0, note_t / 0.01) * math.exp(-note_t / 0.25)
        lead = shape * (math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t))
        drone = 0.25 * math.sin(2 * math.pi * 110 * t) * math.sin(math.pi * t / (beats * beat)) ** 0.2
        out.append(0.4 * lead + drone)
    return out


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out_dir", nargs="?", default=str(ROOT / "res" / "sounds"))
    args = parser.parse_args(argv)
    out = pathlib.Path(args.out_dir)
    out.mkdir(parents=True, exist_ok=True)
    noise = random.Random(20240611)
    write_wav(out / "step.wav", step(noise))
    write_wav(out / "strike.wav", strike(noise))
    write_wav(out / "fall.wav", fall(noise))
    encoder = shutil.which("oggenc")
    if encoder is None:
        sys.exit("make_sounds: the music loop needs oggenc (Debian package vorbis-tools)")
    with tempfile.TemporaryDirectory() as scratch:
        source = pathlib.Path(scratch) / "music.wav"
        write_wav(source, music())
        subprocess.run([encoder, "--quiet", "-q", "1", "--serial", "1", "-o", str(out / "music.ogg"), str(source)], check=True)


if __name__ == "__main__":
    main()
