"""Encodes RGBA frames into SLP sprite files that the engine decodes back to the same pixels.

A frame is an RGBA image (a PNG file, a numpy array of shape (height, width, 4), or raw bytes)
read with the conventions of the engine's sprite sheets:

- alpha 255: a palette colour, looked up exactly in the frame's palette (or, with
  quantize=True, the nearest colour). Opaque white missing from the palette is written as the
  player-colour byte 0, which the engine also decodes to opaque white;
- (0, 0, 0, 100): a shadow pixel;
- alpha 0 with green = blue = 0 and red r from 1 to 254: a player-colour pixel of byte r + 1
  (the engine keeps the byte minus one in red, for the renderer to tint);
- (0, 0, 0, 0): transparent.

Anything else is refused with ValueError, unless quantize=True: then other pixels of alpha below
128 are transparent and the rest take the nearest palette colour.

Each row is cut into runs: transparent runs become skips (and the row's outline values at its
ends), shadow runs shadow commands, runs of three or more equal pixels fills, and the rest
lesser or greater draws. `pack_slp` writes raw rows as given, for tests that need exact bytes.

Command line:
  python3 tools/slp_writer.py OUT.slp FRAME.png [FRAME.png ...] [--palette N] [--hotspot X,Y] [--quantize]
"""
import argparse
import os
import pathlib
import struct
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from make_palettes import PALETTES  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent

# The engine's palette table, in index order.
PALETTE_FILES = [name for name, _ in PALETTES]
# The frame properties that select palette i.
PALETTE_PROPERTIES = [0, 0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000]

TRANSPARENT_ROW = 0x8000
MAX_SIDE = 16384  # the engine's largest sheet side

# Pixel kinds found by classify().
TRANSPARENT, COLOUR, PLAYER, SHADOW = 0, 1, 2, 3


def read_palette(path):
    """The colours of a JASC palette file, as a list of (r, g, b)."""
    lines = pathlib.Path(path).read_text().splitlines()
    count = int(lines[2].split()[0])
    colours = []
    for line in lines[3:3 + count]:
        r, g, b = (int(v) & 0xFF for v in line.split()[:3])
        colours.append((r, g, b))
    if len(colours) != count:
        raise ValueError(f"{path}: expected {count} colours, found {len(colours)}")
    return colours


def load_palette(index, root=None):
    """Palette `index` of the engine's table, read from `root` (default: OMRA_SOURCE_PATH, else
    this repository)."""
    root = pathlib.Path(root or os.environ.get("OMRA_SOURCE_PATH") or ROOT)
    return read_palette(root / "res" / "palettes" / PALETTE_FILES[index])


class Frame:
    """One RGBA frame with its hotspot; `palette` (an index of the engine's table) and
    `properties` override the file's defaults for this frame."""

    def __init__(self, rgba, width=None, height=None, hotspot=None, palette=None, properties=None):
        if isinstance(rgba, np.ndarray):
            pixels = np.ascontiguousarray(rgba, dtype=np.uint8)
            if pixels.ndim != 3 or pixels.shape[2] != 4:
                raise ValueError("a frame array must have the shape (height, width, 4)")
        else:
            if width is None or height is None:
                raise ValueError("raw frame bytes need a width and a height")
            data = bytes(rgba)
            if len(data) != width * height * 4:
                raise ValueError(f"expected {width * height * 4} bytes of RGBA pixels, got {len(data)}")
            pixels = np.frombuffer(data, dtype=np.uint8).reshape(height, width, 4)
        self.pixels = pixels
        self.height, self.width = pixels.shape[:2]
        if self.width > MAX_SIDE or self.height > MAX_SIDE:
            raise ValueError(f"a frame of {self.width} x {self.height} is larger than {MAX_SIDE} pixels a side")
        self.hotspot = tuple(hotspot) if hotspot is not None else (self.width // 2, self.height)
        self.palette = palette
        self.properties = properties

    @classmethod
    def from_png(cls, path, hotspot=None, palette=None, properties=None):
        with Image.open(path) as image:
            return cls(image.convert("RGBA").tobytes(), *image.size, hotspot, palette, properties)


class RawFrame:
    """A frame given as command streams: `rows` holds, per row, None (a transparent row) or a
    (left, commands) or (left, right, commands) tuple, the commands ending with their own 0x0F."""

    def __init__(self, width, height, rows, hotspot=(0, 0), properties=0):
        if len(rows) != height:
            raise ValueError(f"expected {height} rows, got {len(rows)}")
        self.width, self.height, self.rows = width, height, rows
        self.hotspot, self.properties = tuple(hotspot), properties


def pack_slp(frames, comment=b"omraengine slp_writer"):
    """The bytes of an SLP file holding `frames` (RawFrame), each frame's outline table, then its
    command-offset table, then its rows, after the header and the frame table."""
    out = bytearray(b"2.0N" + struct.pack("<i", len(frames)) + comment[:24].ljust(24, b"\0"))
    out += bytes(32 * len(frames))
    for k, frame in enumerate(frames):
        outline_at = len(out)
        commands_at = outline_at + 4 * frame.height
        out += bytes(8 * frame.height)
        for j, row in enumerate(frame.rows):
            if row is None:
                struct.pack_into("<HH", out, outline_at + 4 * j, TRANSPARENT_ROW, TRANSPARENT_ROW)
                continue
            left, right, data = row if len(row) == 3 else (row[0], 0, row[1])
            struct.pack_into("<HH", out, outline_at + 4 * j, left, right)
            struct.pack_into("<I", out, commands_at + 4 * j, len(out))
            out += bytes(data)
        struct.pack_into("<IIIIiiii", out, 32 + 32 * k, commands_at, outline_at, 0, frame.properties,
                         frame.width, frame.height, frame.hotspot[0], frame.hotspot[1])
    return bytes(out)


class _ColourLookup:
    """Palette indices of RGB keys (r << 16 | g << 8 | b): the first index of an exact match, or
    the nearest colour when quantizing."""

    def __init__(self, colours, quantize):
        self.quantize = quantize
        self.rgb = np.array(colours, dtype=np.int64).reshape(-1, 3)
        keys = (self.rgb[:, 0] << 16) | (self.rgb[:, 1] << 8) | self.rgb[:, 2]
        order = np.argsort(keys, kind="stable")
        first = np.ones(len(order), dtype=bool)
        first[1:] = keys[order][1:] != keys[order][:-1]
        self.keys, self.indices = keys[order][first], order[first]
        self.has_white = bool(np.any(keys == 0xFFFFFF))

    def find(self, keys):
        """(indices, found) for an array of keys."""
        pos = np.clip(np.searchsorted(self.keys, keys), 0, len(self.keys) - 1)
        found = self.keys[pos] == keys
        indices = self.indices[pos]
        if self.quantize and not np.all(found):
            missing = np.unique(keys[~found])
            rgb = np.stack([(missing >> 16) & 0xFF, (missing >> 8) & 0xFF, missing & 0xFF], axis=1)
            nearest = np.argmin(((rgb[:, None, :] - self.rgb[None, :, :]) ** 2).sum(axis=2), axis=1)
            indices = indices.copy()
            indices[~found] = nearest[np.searchsorted(missing, keys[~found])]
            found = np.ones_like(found)
        return indices, found


def classify(frame, lookup):
    """(kinds, values) arrays of the frame's shape: the pixel kind and its palette index or
    player-colour byte."""
    p = frame.pixels.astype(np.int64)
    r, g, b, a = p[..., 0], p[..., 1], p[..., 2], p[..., 3]
    kinds = np.full(r.shape, -1, dtype=np.int8)
    values = np.zeros(r.shape, dtype=np.int64)

    dark = (r == 0) & (g == 0) & (b == 0)
    kinds[(a == 0) & dark] = TRANSPARENT
    kinds[(a == 100) & dark] = SHADOW
    player = (a == 0) & (g == 0) & (b == 0) & (r >= 1) & (r <= 254)
    kinds[player] = PLAYER
    values[player] = r[player] + 1

    opaque = a == 255
    keys = (r << 16) | (g << 8) | b
    indices, found = lookup.find(keys[opaque])
    opaque_kinds = np.where(found, COLOUR, -1).astype(np.int8)
    opaque_values = np.where(found, indices, 0)
    if not lookup.has_white:
        white = (keys[opaque] == 0xFFFFFF) & ~found
        opaque_kinds[white] = PLAYER
        opaque_values[white] = 0
    kinds[opaque], values[opaque] = opaque_kinds, opaque_values

    if lookup.quantize:
        kinds[(kinds == -1) & (a < 128)] = TRANSPARENT
        rest = kinds == -1
        indices, _ = lookup.find(keys[rest])
        kinds[rest], values[rest] = COLOUR, indices
    bad = np.argwhere(kinds == -1)
    if len(bad):
        y, x = bad[0]
        raise ValueError(f"pixel ({x}, {y}) of colour {tuple(int(v) for v in frame.pixels[y, x])} has no SLP encoding "
                         "(not in the palette, and not transparent, shadow or player colour)")
    return kinds, values


def _chunks(n, most):
    while n > 0:
        yield min(n, most)
        n -= most


def _skip(n):
    out = bytearray()
    for m in _chunks(n, 4095):
        out += bytes([m << 2 | 0x01]) if m < 64 else bytes([(m >> 8) << 4 | 0x03, m & 0xFF])
    return out


def _shadow(n):
    out = bytearray()
    for m in _chunks(n, 255):
        out += bytes([m << 4 | 0x0B]) if m < 16 else bytes([0x0B, m])
    return out


def _fill(n, value, low_nibble):
    out = bytearray()
    for m in _chunks(n, 255):
        out += bytes([m << 4 | low_nibble, value]) if m < 16 else bytes([low_nibble, m, value])
    return out


def _draw(values, most, short_limit, short_header, long_header):
    """Draw commands for `values`, at most `most` a command: a one-byte header below
    `short_limit` pixels, the command's longer form otherwise."""
    out = bytearray()
    for start in range(0, len(values), most):
        part = values[start:start + most]
        m = len(part)
        out += short_header(m) if m < short_limit else long_header(m)
        out += bytes(part)
    return out


def _colour_draw(values):
    # Lesser draw (count in the top six bits) or greater draw (count over twelve bits).
    return _draw(values, 4095, 64, lambda m: bytes([m << 2]), lambda m: bytes([(m >> 8) << 4 | 0x02, m & 0xFF]))


def _player_draw(values):
    # Player colour draw, with the count in the top nibble or in the next byte.
    return _draw(values, 255, 16, lambda m: bytes([m << 4 | 0x06]), lambda m: bytes([0x06, m]))


# Runs of at least this many equal pixels become fills; shorter ones join the draws around them.
FILL_THRESHOLD = 3


def encode_row(kinds, values):
    """None for a transparent row, else (left, right, commands)."""
    width = len(kinds)
    visible = np.flatnonzero(kinds != TRANSPARENT)
    if len(visible) == 0:
        return None
    left, last = int(visible[0]), int(visible[-1])
    right = width - 1 - last
    k, v = kinds[left:last + 1], values[left:last + 1]
    # Runs of equal (kind, value).
    change = np.flatnonzero((k[1:] != k[:-1]) | (v[1:] != v[:-1])) + 1
    starts = np.concatenate(([0], change))
    ends = np.concatenate((change, [len(k)]))

    out = bytearray()
    pending_kind, pending = None, []

    def flush():
        nonlocal pending_kind, pending
        if pending:
            out.extend(_colour_draw(pending) if pending_kind == COLOUR else _player_draw(pending))
        pending_kind, pending = None, []

    for s, e in zip(starts.tolist(), ends.tolist()):
        kind, value, n = int(k[s]), int(v[s]), e - s
        if kind in (COLOUR, PLAYER) and n < FILL_THRESHOLD:
            if pending_kind != kind:
                flush()
                pending_kind = kind
            pending.extend([value] * n)
            continue
        flush()
        if kind == TRANSPARENT:
            out += _skip(n)
        elif kind == SHADOW:
            out += _shadow(n)
        else:
            out += _fill(n, value, 0x07 if kind == COLOUR else 0x0A)
    flush()
    out.append(0x0F)
    return left, right, bytes(out)


def encode_frame(frame, colours, properties, quantize=False):
    """The RawFrame of one Frame, encoded against `colours`."""
    kinds, values = classify(frame, _ColourLookup(colours, quantize))
    rows = [encode_row(kinds[y], values[y]) for y in range(frame.height)]
    return RawFrame(frame.width, frame.height, rows, frame.hotspot, properties)


def encode_slp(frames, palette=0, quantize=False, root=None):
    """SLP bytes of `frames` (Frame objects). `palette` is an index of the engine's table, read
    from the resource root, or a list of (r, g, b) colours (the frames then select palette 0
    unless they give their own properties)."""
    if not frames:
        raise ValueError("an SLP file needs at least one frame")
    cache = {}

    def colours_of(index):
        if index not in cache:
            cache[index] = load_palette(index, root)
        return cache[index]

    raw = []
    for frame in frames:
        index = frame.palette if frame.palette is not None else palette
        if isinstance(index, int):
            colours, properties = colours_of(index), PALETTE_PROPERTIES[index]
        else:
            colours, properties = index, 0
        if frame.properties is not None:
            properties = frame.properties
        raw.append(encode_frame(frame, colours, properties, quantize))
    return pack_slp(raw)


def write_slp(path, frames, palette=0, quantize=False, root=None):
    data = encode_slp(frames, palette, quantize, root)
    pathlib.Path(path).write_bytes(data)
    return data


def main(argv=None):
    parser = argparse.ArgumentParser(description="Encode PNG frames into an SLP sprite file.")
    parser.add_argument("output")
    parser.add_argument("frames", nargs="+", help="PNG files, one per frame, in order")
    parser.add_argument("--palette", type=int, default=0, choices=range(len(PALETTE_FILES)),
                        help="index of the engine palette the frames use (default 0)")
    parser.add_argument("--hotspot", help="X,Y anchor of every frame (default: middle of the bottom edge)")
    parser.add_argument("--quantize", action="store_true",
                        help="map colours missing from the palette to the nearest one")
    parser.add_argument("--resources", help="resource root holding res/palettes (default: OMRA_SOURCE_PATH)")
    args = parser.parse_args(argv)
    hotspot = tuple(int(v) for v in args.hotspot.split(",")) if args.hotspot else None
    frames = [Frame.from_png(path, hotspot) for path in args.frames]
    data = write_slp(args.output, frames, args.palette, args.quantize, args.resources)
    print(f"{args.output}: {len(frames)} frames, {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
