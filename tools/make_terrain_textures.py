"""Generates the demo's terrain textures into res/textures/terrain/: small seamless PNGs drawn
from value noise with a fixed seed, so that running it again gives the same files."""
import math
import pathlib
import random

from PIL import Image

SIZE = 64
OUT = pathlib.Path(__file__).resolve().parent.parent / "res" / "textures" / "terrain"

# name: (dark colour, light colour, noise scales, seed)
MATERIALS = {
    "grass": ((52, 96, 38), (104, 150, 60), (4, 8, 16), 11),
    "dirt": ((92, 64, 40), (150, 112, 72), (4, 16), 23),
    "rock": ((88, 88, 92), (160, 158, 150), (2, 8, 32), 37),
    "sand": ((186, 160, 110), (230, 212, 160), (8, 32), 41),
}


def value_noise(cells, seed):
    """A tileable noise lattice of `cells` x `cells` random values, sampled smoothly."""
    rng = random.Random(seed)
    lattice = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def sample(u, v):
        x, y = u * cells, v * cells
        x0, y0 = int(x) % cells, int(y) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        fx, fy = x - int(x), y - int(y)
        sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        top = lattice[y0][x0] * (1 - sx) + lattice[y0][x1] * sx
        bottom = lattice[y1][x0] * (1 - sx) + lattice[y1][x1] * sx
        return top * (1 - sy) + bottom * sy

    return sample


def material_pixels(dark, light, scales, seed):
    layers = [value_noise(scale, seed + i) for i, scale in enumerate(scales)]
    weights = [1.0 / (i + 1) for i in range(len(layers))]
    total = sum(weights)
    pixels = bytearray()
    for y in range(SIZE):
        for x in range(SIZE):
            u, v = x / SIZE, y / SIZE
            t = sum(w * layer(u, v) for w, layer in zip(weights, layers)) / total
            t = 0.5 + 0.5 * math.tanh(3.0 * (t - 0.5))
            pixels += bytes(round(d + (l - d) * t) for d, l in zip(dark, light)) + b"\xff"
    return bytes(pixels)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for name, (dark, light, scales, seed) in MATERIALS.items():
        path = OUT / f"{name}.png"
        Image.frombytes("RGBA", (SIZE, SIZE), material_pixels(dark, light, scales, seed)).save(path)
        print(path)


if __name__ == "__main__":
    main()
