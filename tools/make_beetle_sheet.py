"""Draws the tutorial's PNG sprite sheet into res/units/beetle/walk.png: a round red beetle
walking, seen from a strategy camera, as a grid of 32 x 32 frames. The 5 rows are the five
orientations the engine expects (facing the viewer, then turning through the left to facing
away; the engine mirrors the other three); the 4 columns are the steps of the walk, its six legs
swinging in turn. Drawing is deterministic, so running it again gives the same file.

Usage: python3 tools/make_beetle_sheet.py
"""
import math
import pathlib

from PIL import Image

OUT = pathlib.Path(__file__).resolve().parent.parent / "res" / "units" / "beetle" / "walk.png"
FRAME = 32
ORIENTATIONS = 5
STEPS = 4
SHELL = (196, 40, 32)
SHELL_DARK = (120, 22, 18)
SPOTS = (24, 20, 18)
HEAD = (40, 34, 30)
LEGS = (30, 26, 22)
SHADOW = (0, 0, 0, 90)
SQUASH = 0.6  # the camera looks down: ground depth shows as less screen height


def directions(orientation):
    """On screen, the way the beetle faces (row 0 towards the viewer, row 4 away, turning
    through the left) and the way its right side points."""
    angle = math.pi * orientation / (ORIENTATIONS - 1)
    return (-math.sin(angle), math.cos(angle) * SQUASH), (math.cos(angle), math.sin(angle) * SQUASH)


def draw_frame(orientation, step):
    pixels = [[(0, 0, 0, 0)] * FRAME for _ in range(FRAME)]

    def disc(cx, cy, rx, ry, colour):
        for y in range(FRAME):
            for x in range(FRAME):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                    pixels[y][x] = colour if len(colour) == 4 else (*colour, 255)

    (fx, fy), (sx, sy) = directions(orientation)
    cx, cy = 16.0, 20.0
    disc(cx, cy + 6, 11, 5, SHADOW)
    for leg in range(3):
        along = (leg - 1) * 4.0 + (1.5 if (leg + step) % 2 else -1.5)
        for side in (-1, 1):
            x = cx + fx * along + sx * side * 10
            y = cy + fy * along + sy * side * 10 + 3
            disc(x, y, 1.6, 1.6, LEGS)
    bob = 1.0 if step % 2 else 0.0
    head = (cx + fx * 10, cy - bob + fy * 10 - 1, 4, 3.5, HEAD)
    if fy < 0:  # facing away: the shell hides part of the head
        disc(*head)
    disc(cx, cy - bob, 10, 8, SHELL_DARK)
    disc(cx, cy - 1 - bob, 9, 7, SHELL)
    for spot in (-1, 1):
        disc(cx + sx * spot * 4 - fx * 2, cy - 1 - bob + sy * spot * 3 - fy * 2, 1.8, 1.5, SPOTS)
    if fy >= 0:
        disc(*head)
    return pixels


def main():
    width, height = FRAME * STEPS, FRAME * ORIENTATIONS
    sheet = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for orientation in range(ORIENTATIONS):
        for step in range(STEPS):
            frame = draw_frame(orientation, step)
            for y in range(FRAME):
                sheet[orientation * FRAME + y][step * FRAME:(step + 1) * FRAME] = frame[y]
    OUT.parent.mkdir(parents=True, exist_ok=True)
    Image.frombytes("RGBA", (width, height), bytes(value for row in sheet for pixel in row for value in pixel)).save(OUT)
    print(OUT)


if __name__ == "__main__":
    main()
