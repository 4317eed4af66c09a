"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/, from our own tools:
SLP files from tools/slp_writer.py (encoded frames and raw command streams), palettes from
tools/make_palettes.py, description files, small PNG, BMP and JPEG images, every hostile file of
tools/hostile_files.py that the target reads, the fonts of tools/font_writer.py, the engine's
own shaders, input recordings (clicks, resizes, a resize too large, steps out of order, keyframes
whole and damaged), and saved states (payloads of empty and filled sections, a section longer than
the file, a whole file). The output is committed; libFuzzer adds what it finds to a working copy
under the build directory.

Usage: python3 fuzz/make_corpus.py [output directory, default fuzz/corpus]
"""
import ctypes
import pathlib
import struct
import sys
import tempfile
import zlib

import numpy as np
from PIL import Image

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
import font_writer  # noqa: E402
import hostile_files  # noqa: E402
import make_palettes  # noqa: E402
import saved_state  # noqa: E402
import slp_writer  # noqa: E402

# Larger files would raise libFuzzer's input length for every run of the target.
MAX_SEED_BYTES = 32768


def gradient(width, height, alpha=255):
    y, x = np.mgrid[0:height, 0:width]
    rgba = np.zeros((height, width, 4), dtype=np.uint8)
    rgba[..., 0] = (x * 255 // max(width - 1, 1))
    rgba[..., 1] = (y * 255 // max(height - 1, 1))
    rgba[..., 2] = 128
    rgba[..., 3] = alpha
    return rgba


def slp_seeds():
    sprite = gradient(12, 10)
    sprite[:, :3, 3] = 0          # transparent runs: skips and outline values
    sprite[4, 4:8] = (0, 0, 0, 100)  # shadow
    sprite[6, 5:9] = (7, 0, 0, 0)    # player colour
    frames = [slp_writer.Frame(sprite, hotspot=(6, 9)), slp_writer.Frame(gradient(5, 3), palette=2)]
    seeds = {
        "encoded.slp": slp_writer.encode_slp(frames, quantize=True, root=ROOT),
        "many_frames.slp": slp_writer.encode_slp([slp_writer.Frame(gradient(3, 2))] * 12, quantize=True, root=ROOT),
    }
    # Raw rows with every command kind, including the extended and unimplemented ones.
    every_command = [(0, [0x0C, 5, 6, 7, 0x0F]), (1, [0x01, 3, 0x2B, 0x0F]), (0, [0x27, 9, 0x17, 4, 0x0F]),
                     (0, [0x16, 3, 0x1A, 2, 0x0A, 3, 9, 0x0F]), (0, [0x4E, 0x5E, 4, 0x8E, 0x0B, 2, 0x0F]),
                     (0, [0x12, 2, *range(18), 0x03, 1, 0x0F])]
    seeds["every_command.slp"] = slp_writer.pack_slp([slp_writer.RawFrame(40, len(every_command), every_command),
                                                      slp_writer.RawFrame(4, 2, [None, (0, [0x0F])], properties=0x10000)])
    return seeds


def palette_seeds():
    name, builder = make_palettes.PALETTES[0]
    seeds = {name: make_palettes.jasc_text(make_palettes.palette_colours(builder)).encode()}
    seeds["short.pal"] = b"JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n40 50 60\r\n255 254 253\r\n"
    seeds["count_beyond_lines.pal"] = b"JASC-PAL\n0100\n2000000000\n1 2 3\n"
    return seeds


def description_seeds():
    return {
        "sheet.txt": b"# frames\n0, 0, 32, 48, 16, 44\n32 0 32 48 16 44\n\n64,0,32,48,16,44",
        "odd_fields.txt": b"1 2\n-5, 2147483648, 3 4 5 6\n#c\n9,9,9,9,9,9,9,9\n",
    }


def bmp(width, height):
    """A 24-bit BMP of a gradient, rows bottom to top, padded to 4 bytes."""
    row = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in reversed(range(height)):
        line = bytearray()
        for x in range(width):
            line += bytes((x * 40 % 256, y * 60 % 256, 128))
        pixels += line.ljust(row, b"\0")
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) + info + bytes(pixels)


def jpeg(width, height):
    """A JPEG written by SDL_image, through ctypes."""
    sdl = ctypes.CDLL("libSDL2-2.0.so.0")
    image = ctypes.CDLL("libSDL2_image-2.0.so.0")
    sdl.SDL_CreateRGBSurfaceWithFormat.restype = ctypes.c_void_p
    sdl.SDL_FreeSurface.argtypes = [ctypes.c_void_p]
    image.IMG_SaveJPG.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    surface = sdl.SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, 0x17101803)  # SDL_PIXELFORMAT_RGB24
    with tempfile.TemporaryDirectory() as directory:
        path = pathlib.Path(directory) / "seed.jpg"
        if image.IMG_SaveJPG(surface, str(path).encode(), 75) != 0:
            raise RuntimeError("IMG_SaveJPG failed")
        sdl.SDL_FreeSurface(surface)
        return path.read_bytes()


def image_seeds():
    return {
        "rgba.png": hostile_files.png_bytes(Image.fromarray(gradient(6, 4))),
        "rgb.png": hostile_files.png_bytes(Image.fromarray(np.ascontiguousarray(gradient(5, 3)[..., :3]))),
        "gradient.bmp": bmp(5, 3),
        "grey.jpg": jpeg(9, 7),
    }


def font_seeds():
    return {name: make() for name, make in font_writer.FONTS.items()}


def shader_seeds():
    seeds = {path.name: path.read_bytes() for path in sorted((ROOT / "shaders").rglob("*")) if path.is_file()}
    seeds["zero_byte.frag"] = b"out vec4 color;\nvoid main() { color = vec4(1.0); }\n\0trailing"
    return seeds


def recording(events, seed=7):
    """An input recording without its closing checksum (the target adds it): `events` are
    (step, SDL event bytes) pairs."""
    header = b"OMRAINPT" + struct.pack("<IIQQ", 1, 56, seed, len(events))
    return header + b"".join(struct.pack("<Q", step) + event.ljust(56, b"\0") for step, event in events)


def mouse_button(kind, x, y):
    # SDL_MouseButtonEvent: type, timestamp, windowID, which, button, state, clicks, padding, x, y.
    return struct.pack("<IIIIBBBBii", kind, 0, 1, 0, 1, 1 if kind == 0x401 else 0, 1, 0, x, y)


def resize(width, height):
    # SDL_WindowEvent: type, timestamp, windowID, event (SDL_WINDOWEVENT_RESIZED), padding, data1, data2.
    return struct.pack("<IIIBBBBii", 0x200, 0, 1, 5, 0, 0, 0, width, height)


def state_payload(step=12, time=192, digest=0x1234, sections=(b"", b"", b"", b"")):
    """The payload of a saved state, without its header (the target wraps it in one)."""
    return saved_state.payload(step, time, digest, sections)


def snapshot(step, sections=(b"", b"", b"", b"")):
    """A whole snapshot file of empty or given sections."""
    return saved_state.write(step, step * 16, 0, sections)


def recording_with_keyframes(events, steps, keyframes, seed=7):
    """A version 2 recording without its closing checksum: `keyframes` are (step, bytes) pairs."""
    body = b"OMRAINPT" + struct.pack("<IIQQ", 2, 56, seed, len(events))
    body += b"".join(struct.pack("<Q", step) + event.ljust(56, b"\0") for step, event in events)
    body += struct.pack("<QQ", steps, len(keyframes))
    return body + b"".join(struct.pack("<QQ", step, len(data)) + data for step, data in keyframes)


def recording_seeds():
    clicks = [(3, mouse_button(0x401, 40, 60)), (3, mouse_button(0x402, 40, 60)), (9, mouse_button(0x401, 200, 90))]
    return {
        "keyframes": recording_with_keyframes(clicks, 12, [(0, snapshot(0)), (6, snapshot(6, (b"a", b"bc", b"", b"def")))]),
        "keyframe_damaged": recording_with_keyframes([], 4, [(0, snapshot(0)[:-1] + b"x")]),
        "empty": recording([]),
        "clicks": recording(clicks),
        "resize": recording([(1, resize(320, 240))]),
        "resize_too_large": recording([(1, resize(100000, 100000))]),
        "steps_back": recording([(5, mouse_button(0x401, 1, 1)), (2, mouse_button(0x402, 1, 1))]),
    }


def state_seeds():
    return {
        "empty_sections": state_payload(),
        "sections": state_payload(sections=(b"\x00" * 8, b"engine", b"\x80\x05classes", b"\x80\x05script")),
        "section_too_long": state_payload()[:24] + struct.pack("<Q", 1 << 40),
        "header_only": b"OMRASAVE" + struct.pack("<IQQQ", 1, 0, 0, 0),
        "whole_file": snapshot(12, (b"", b"engine", b"", b"")),
    }


def protocol_seeds():
    """Messages of the lockstep protocol (src/net/net_protocol.h): a kind byte, then the fields."""
    text = lambda b: struct.pack("<Q", len(b)) + b
    return {
        "hello": b"\x00" + struct.pack("<I", 1) + text(b"omraengine") + struct.pack("<Q", 7) + text(b"skirmish")
        + struct.pack("<qQ", 0, 0x1234),
        "welcome": b"\x01\x01\x02" + struct.pack("<II", 4, 30),
        "refuse": b"\x02" + text(b"the match is full (2 players)"),
        "start": b"\x03" + struct.pack("<qQ", 0, 2) + b"\x00" + struct.pack("<q", 1) + b"\x01" + struct.pack("<q", 1),
        "turn": b"\x04\x01" + struct.pack("<qQ", 5, 1) + text(b"\x00\x00\x00\x80\x3f\x00\x00\x80\x3f"),
        "hash": b"\x05\x01" + struct.pack("<qQQQQ", 30, 99, 2, 1, 2),
        "left": b"\x07\x01" + struct.pack("<q", 154),
        "desync": b"\x08" + struct.pack("<qQQQ", 120, 2, 1, 2) + text(b"Desync after step 120"),
        "snapshot": b"\x09" + struct.pack("<q", 10) + text(b"OMRASAVE"),
        "huge_count": b"\x04\x01" + struct.pack("<qQ", 5, 1 << 40),
    }


def hostile_seeds(suffixes):
    return {name: make() for name, make in hostile_files.FINDINGS.items() if name.endswith(suffixes)}


def main(argv=None):
    out = pathlib.Path((argv or sys.argv[1:] or [ROOT / "fuzz" / "corpus"])[0])
    corpora = {
        "slp": {**slp_seeds(), **hostile_seeds((".slp",))},
        "palette": palette_seeds(),
        "description": description_seeds(),
        "image": {**image_seeds(), **hostile_seeds((".png", ".bmp", ".jpg"))},
        "font": font_seeds(),
        "shader": shader_seeds(),
        "recording": recording_seeds(),
        "state": state_seeds(),
        "protocol": protocol_seeds(),
    }
    for target, seeds in corpora.items():
        directory = out / target
        directory.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            if len(data) <= MAX_SEED_BYTES:
                (directory / name).write_bytes(data)


if __name__ == "__main__":
    main()
