"""Unit asset loading: an SLP file of realistic size (400 frames of 100 x 100, made by
tools/slp_writer.py) decoded and uploaded as one array texture, against a PNG of the same sheet
size and a placeholder asset."""
import pathlib
import sys
import tempfile

import numpy as np
from PIL import Image

import omraengine as oe
from common import median_seconds, print_row

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
import slp_writer  # noqa: E402

FRAMES, SIDE = 400, 100


def unit_frame(rng, palette, step):
    """A shaded body with a player-colour band, a ground shadow and some texture noise."""
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    img = np.zeros((SIDE, SIDE, 4), np.uint8)
    shadow = ((x - 55) / 40.0) ** 2 + ((y - 88) / 9.0) ** 2 < 1
    img[shadow] = (0, 0, 0, 100)
    body = ((x - 50 - 4 * np.sin(step)) / 22.0) ** 2 + ((y - 50) / 38.0) ** 2 < 1
    shade = np.clip((x - 28) // 3 + rng.integers(0, 2, x.shape), 0, 15)
    colours = np.array(palette, np.uint8)[16 * 4 + shade]
    img[body, :3] = colours[body]
    img[body, 3] = 255
    band = body & (abs(y - 45) < 4)
    img[band] = (60, 0, 0, 0)
    return img


def main():
    rng = np.random.default_rng(1)
    palette = slp_writer.load_palette(0)
    with tempfile.TemporaryDirectory() as tmp:
        slp = pathlib.Path(tmp) / "unit.slp"
        frames = [slp_writer.Frame(unit_frame(rng, palette, i * 0.3)) for i in range(FRAMES)]
        size = len(slp_writer.write_slp(slp, frames))
        png = pathlib.Path(tmp) / "sheet.png"
        # The SLP sheet is 10 rows of 40 frames.
        Image.frombytes("RGBA", (40 * SIDE, 10 * SIDE), bytes(40 * SIDE * 10 * SIDE * 4)).save(png)

        context = oe.Context()
        window = oe.Window_(oe.iVec2(64, 64))

        def load(path):
            return lambda: oe.UnitAsset(path).load()

        slp_time = median_seconds(load(str(slp)), repeats=5)
        print_row("SLP asset load (decode + upload)", f"{FRAMES}x{SIDE}x{SIDE}", slp_time * 1e3, "ms")
        print_row("SLP asset load throughput", f"{size / 1e6:.2f} MB", FRAMES / slp_time, "frames/s")
        print_row("SLP asset load throughput", f"{size / 1e6:.2f} MB", size / 1e6 / slp_time, "MB/s")
        print_row("PNG asset load, same sheet size", f"{40 * SIDE}x{10 * SIDE}", median_seconds(load(str(png)), repeats=5) * 1e3, "ms")
        print_row("placeholder asset load", "1 layer", median_seconds(load(""), repeats=20) * 1e3, "ms")
        del window, context


if __name__ == "__main__":
    main()
