"""Generates the seven sprite palettes under res/palettes/ in the JASC text format.

Every palette is 16 ramps of 16 colours, each ramp running from dark to light along one hue, so
that sprite art can shade any material with a ramp of its own. The first palette is a general
set (a grey ramp and fifteen hues around the colour wheel); the six others are themed sets for
cliffs, trees and fire. Usage: python3 tools/make_palettes.py [output directory]
"""
import colorsys
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
COLOURS = 256
RAMP_LENGTH = 16


def ramp(hue, saturation, darkest, lightest, desaturate_highlights=0.0):
    """16 colours of one hue (degrees) from value `darkest` to `lightest` (0..1).

    Highlights lose some saturation, as lit materials do, which keeps the light end of a ramp
    from turning into a flat neon colour."""
    colours = []
    for step in range(RAMP_LENGTH):
        t = step / (RAMP_LENGTH - 1)
        value = darkest + (lightest - darkest) * t
        sat = saturation * (1.0 - desaturate_highlights * t * t)
        r, g, b = colorsys.hsv_to_rgb((hue % 360) / 360.0, max(0.0, min(1.0, sat)), value)
        colours.append(tuple(int(round(c * 255)) for c in (r, g, b)))
    return colours


def grey_ramp(darkest=0.0, lightest=1.0, tint_hue=0.0, tint=0.0):
    return ramp(tint_hue, tint, darkest, lightest)


def standard():
    ramps = [grey_ramp()]
    # Fifteen hues around the wheel, alternately stronger and softer so that neighbours differ.
    for i in range(15):
        hue = i * 24
        saturation = 0.85 if i % 2 == 0 else 0.6
        ramps.append(ramp(hue, saturation, 0.12, 1.0, desaturate_highlights=0.35))
    return ramps


def cliff():
    ramps = [grey_ramp(0.05, 0.95, 30, 0.08)]
    for i in range(15):
        hue = 15 + (i * 37) % 40            # reds, ochres and umbers
        saturation = 0.15 + 0.04 * (i % 10)
        ramps.append(ramp(hue, saturation, 0.08 + 0.01 * i, 0.92, desaturate_highlights=0.5))
    return ramps


def oak_tree():
    ramps = [grey_ramp(0.04, 0.9, 90, 0.1)]
    for i in range(10):                      # leaves
        ramps.append(ramp(75 + 7 * i, 0.55 + 0.03 * (i % 4), 0.08, 0.85, desaturate_highlights=0.3))
    for i in range(5):                       # bark and branches
        ramps.append(ramp(20 + 4 * i, 0.45, 0.06, 0.7, desaturate_highlights=0.4))
    return ramps


def palm_tree():
    ramps = [grey_ramp(0.05, 0.95, 50, 0.1)]
    for i in range(9):                       # fronds, yellow-green to green
        ramps.append(ramp(55 + 8 * i, 0.6 + 0.03 * (i % 3), 0.1, 0.95, desaturate_highlights=0.3))
    for i in range(6):                       # trunks, tan and fibre
        ramps.append(ramp(25 + 5 * i, 0.35 + 0.05 * (i % 3), 0.1, 0.9, desaturate_highlights=0.4))
    return ramps


def pine_tree():
    ramps = [grey_ramp(0.03, 0.85, 150, 0.12)]
    for i in range(11):                      # needles, dark blue-greens
        ramps.append(ramp(115 + 6 * i, 0.5 + 0.04 * (i % 4), 0.04, 0.7, desaturate_highlights=0.2))
    for i in range(4):                       # bark
        ramps.append(ramp(15 + 6 * i, 0.5, 0.05, 0.6, desaturate_highlights=0.3))
    return ramps


def snow_pine_tree():
    ramps = [grey_ramp(0.1, 1.0, 210, 0.06)]
    for i in range(6):                       # snow and its blue shadows
        ramps.append(ramp(195 + 6 * i, 0.25 - 0.03 * i, 0.45, 1.0, desaturate_highlights=0.6))
    for i in range(7):                       # frosted needles
        ramps.append(ramp(130 + 7 * i, 0.35, 0.06, 0.8, desaturate_highlights=0.7))
    for i in range(2):                       # bark
        ramps.append(ramp(20 + 8 * i, 0.4, 0.05, 0.6, desaturate_highlights=0.3))
    return ramps


def fire_effects():
    ramps = [grey_ramp(0.0, 0.8, 20, 0.05)]  # smoke
    for i in range(12):                      # embers through flames: red to yellow
        hue = 2 + 4.5 * i
        ramps.append(ramp(hue, 1.0, 0.15, 1.0, desaturate_highlights=0.75))
    for i in range(3):                       # the white-hot and blue cores
        ramps.append(ramp(200 + 20 * i, 0.6, 0.3, 1.0, desaturate_highlights=0.9))
    return ramps


PALETTES = [
    ("Standard_Graphics.pal", standard),
    ("AoE2-HD_Cliff.pal", cliff),
    ("AoE2-HD_2_OakTree.pal", oak_tree),
    ("AoE2-HD_3_PalmTree.pal", palm_tree),
    ("AoE2-HD_4_PineTree.pal", pine_tree),
    ("AoE2-HD_5_SnowPineTree.pal", snow_pine_tree),
    ("AoE2-HD_6_FireEffects.pal", fire_effects),
]


def palette_colours(builder):
    colours = [c for r in builder() for c in r]
    assert len(colours) == COLOURS, (builder.__name__, len(colours))
    return colours


def jasc_text(colours):
    lines = ["JASC-PAL", "0100", str(len(colours))]
    lines += ["%d %d %d" % c for c in colours]
    return "\n".join(lines) + "\n"


def main(argv):
    out_dir = pathlib.Path(argv[1]) if len(argv) > 1 else ROOT / "res" / "palettes"
    out_dir.mkdir(parents=True, exist_ok=True)
    for name, builder in PALETTES:
        (out_dir / name).write_text(jasc_text(palette_colours(builder)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
