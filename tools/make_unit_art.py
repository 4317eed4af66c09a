"""Generates the demo's animated soldier into res/units/soldier/: a small figure drawn from a
few 3D capsules (legs, body, arms, head, spear), seen from a strategy camera, in the five
orientations the engine expects (facing the viewer, then turning through the left to facing
away; the engine mirrors the right-facing three), with idle, walk, attack and death animations.
Each animation is one SLP file written with slp_writer: frames in orientation order, every
orientation holding all the steps. The tunic is player colour, with a darker band round it, so
the side of a soldier reads at a glance; the figure casts a translucent shadow. Drawing is deterministic, so running it again gives the same files."""
import math
import pathlib
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from slp_writer import Frame, write_slp  # noqa: E402

OUT = pathlib.Path(__file__).resolve().parent.parent / "res" / "units" / "soldier"
WIDTH, HEIGHT = 40, 44
HOTSPOT = (20, 38)
DEPTH_SQUASH = 0.45  # the camera looks down: ground depth shows as a little screen height

SKIN = (222, 170, 118, 255)
TUNIC = (128, 92, 56, 255)
TROUSERS = (72, 62, 52, 255)
BOOTS = (44, 36, 30, 255)
HELMET = (150, 152, 160, 255)
SHAFT = (140, 100, 50, 255)
BLADE = (210, 212, 220, 255)
EYES = (30, 24, 20, 255)
# Player-colour texels: alpha 0 and the colour index in red (see slp_writer); higher indices
# are drawn darker.
PLAYER = (1, 0, 0, 0)
PLAYER_BAND = (5, 0, 0, 0)
SHADOW = (0, 0, 0, 100)

# name: (steps, duration in seconds, replay delay in seconds)
ANIMATIONS = {
    "idle": (4, 1.2, 0.6),
    "walk": (8, 0.8, 0.0),
    "attack": (6, 0.7, 0.3),
    "death": (6, 1.0, 1000.0),
}
ORIENTATIONS = 5


class Pose:
    """Joint positions of the figure in its own frame: x to its left-right side, y forward,
    z up, in pixels."""

    def __init__(self, name, step, steps):
        phase = step / steps
        swing = math.sin(2 * math.pi * phase)
        self.fall = 0.0
        self.bob = 0.0
        leg_swing = arm_swing = 0.0
        thrust = 0.0
        if name == "idle":
            self.bob = 0.6 * math.sin(2 * math.pi * phase)
        elif name == "walk":
            leg_swing, arm_swing = 4.0 * swing, 3.0 * swing
            self.bob = 0.8 * abs(math.cos(2 * math.pi * phase))
        elif name == "attack":
            thrust = math.sin(math.pi * phase) * 7.0
        elif name == "death":
            self.fall = min(1.0, phase * 1.25) * math.pi / 2
        z = 15 + self.bob
        self.hips = {side: (side * 2.5, 0.0, z) for side in (-1, 1)}
        self.feet = {side: (side * 2.8, side * leg_swing, 1.0) for side in (-1, 1)}
        self.neck = (0.0, 0.0, z + 12)
        self.shoulders = {side: (side * 4.5, 0.0, z + 10) for side in (-1, 1)}
        self.hands = {-1: (-5.0, -arm_swing, z + 3), 1: (4.5, 4.0 + thrust, z + 6)}
        self.head = (0.0, 0.3, z + 16)
        self.spear = ((4.5, -6.0 + thrust, z + 4), (4.5, 14.0 + thrust, z + 8))
        # The player-colour band runs round the tunic at this height.
        self.band = (0.0, 0.0, z + 6)

    def capsules(self):
        """(a, b, radius, colour) pieces in the figure's frame."""
        parts = []
        for side in (-1, 1):
            parts.append((self.hips[side], self.feet[side], 1.6, TROUSERS))
            parts.append((self.feet[side], (self.feet[side][0], self.feet[side][1] + 1.5, 1.0), 1.3, BOOTS))
        hip_mid = (0.0, 0.0, self.hips[1][2])
        parts.append((hip_mid, self.neck, 4.2, TUNIC))
        for side in (-1, 1):
            parts.append((self.shoulders[side], self.hands[side], 1.3, TUNIC))
            parts.append((self.hands[side], self.hands[side], 1.4, SKIN))
        parts.append((self.spear[0], self.spear[1], 0.7, SHAFT))
        tip = self.spear[1]
        parts.append((tip, (tip[0], tip[1] + 3.0, tip[2] + 1.0), 0.9, BLADE))
        parts.append((self.head, self.head, 3.6, SKIN))
        parts.append(((0.0, -0.4, self.head[2] + 1.2), (0.0, -0.4, self.head[2] + 1.2), 3.7, HELMET))
        eyes = [((s * 1.4, self.head[1] + 3.2, self.head[2] - 0.3),) * 2 + (0.6, EYES) for s in (-1, 1)]
        return parts + eyes


def to_screen(point, facing, fall):
    """Screen position (x right, y down) and depth toward the viewer of a point of the figure.
    `facing` is the ground angle the figure faces: 0 toward the viewer, -90 to the left."""
    x, y, z = point
    # Falling backward: the figure turns about its side axis at the feet.
    y, z = y * math.cos(fall) - z * math.sin(fall), y * math.sin(fall) + z * math.cos(fall)
    a = math.radians(facing)
    forward = (math.sin(a), math.cos(a))  # (screen x, toward the viewer)
    side = (math.cos(a), -math.sin(a))
    gx = x * side[0] + y * forward[0]
    depth = x * side[1] + y * forward[1]
    return HOTSPOT[0] + gx, HOTSPOT[1] - z + depth * DEPTH_SQUASH, depth


def draw_frame(name, step, steps, facing):
    canvas = np.zeros((HEIGHT, WIDTH, 4), dtype=np.uint8)
    ys, xs = np.mgrid[0:HEIGHT, 0:WIDTH]
    px, py = xs + 0.5, ys + 0.5
    pose = Pose(name, step, steps)
    # The shadow: an ellipse on the ground, longer once the figure lies down.
    length = 6 + 9 * math.sin(pose.fall)
    a = math.radians(facing)
    shadow = ((px - HOTSPOT[0] + math.sin(a) * length * 0.5) / (7 + abs(math.sin(a)) * length * 0.6)) ** 2 + \
             ((py - HOTSPOT[1] - math.cos(a) * length * 0.2) / 3.2) ** 2 <= 1
    canvas[shadow] = SHADOW
    pieces = []
    for a3, b3, radius, colour in pose.capsules():
        (ax, ay, ad), (bx, by, bd) = to_screen(a3, facing, pose.fall), to_screen(b3, facing, pose.fall)
        pieces.append(((ad + bd) / 2, ax, ay, bx, by, radius, colour))
    # Farthest first, so nearer pieces cover them. The tunic texels still visible become player
    # colour, darker at the band's height.
    tunic = np.zeros((HEIGHT, WIDTH), dtype=bool)
    for _, ax, ay, bx, by, radius, colour in sorted(pieces, key=lambda p: p[0]):
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy
        t = np.clip(((px - ax) * dx + (py - ay) * dy) / length2, 0, 1) if length2 > 0 else 0.0
        inside = (px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2 <= radius * radius
        canvas[inside] = colour
        tunic = (tunic | inside) if colour is TUNIC and radius > 4 else tunic & ~inside
    band_x, band_y, _ = to_screen(pose.band, facing, pose.fall)
    # Along the body's axis: a figure lying down wears its band across.
    up_x, up_y, _ = to_screen((pose.band[0], pose.band[1], pose.band[2] + 1), facing, pose.fall)
    axis = np.array([up_x - band_x, up_y - band_y])
    along = ((px - band_x) * axis[0] + (py - band_y) * axis[1]) / max(np.hypot(*axis), 1e-6)
    canvas[tunic] = PLAYER
    canvas[tunic & (np.abs(along) <= 1.6)] = PLAYER_BAND
    return canvas


def trimmed(canvas):
    """The frame cut to what it shows, one transparent texel kept all round, with the hotspot
    moved to match. The engine draws each frame's whole rectangle in two passes, so the empty
    margins the poses leave would cost as much to draw as the figure; the kept border lets the
    filtered edge fade out exactly as it did in the full frame."""
    padded = np.pad(canvas, ((1, 1), (1, 1), (0, 0)))  # a spear tip may touch the frame's edge
    shown = (padded[:, :, 3] > 0) | (padded[:, :, 0] > 0)  # player texels have alpha 0
    rows, columns = np.nonzero(shown)
    top, left = rows.min() - 1, columns.min() - 1
    bottom, right = rows.max() + 2, columns.max() + 2
    return Frame(padded[top:bottom, left:right], hotspot=(HOTSPOT[0] + 1 - left, HOTSPOT[1] + 1 - top))


def frames_of(name):
    steps = ANIMATIONS[name][0]
    return [trimmed(draw_frame(name, step, steps, -45 * group))
            for group in range(ORIENTATIONS) for step in range(steps)]


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for name in ANIMATIONS:
        data = write_slp(OUT / f"{name}.slp", frames_of(name), palette=0, quantize=True)
        print(f"{OUT / (name + '.slp')}: {len(data)} bytes")


if __name__ == "__main__":
    main()
