"""The SLP writer of tools/: the commands it chooses, the pixels it refuses, its file layout and
its command line. That the engine decodes its files back to the same pixels is tested by the
C++ round-trip tests, which decode them with the engine's own decoder."""
import struct

import numpy as np
import pytest
from PIL import Image

import slp_writer as w

# Pure data: no window, so no display.
pytestmark = pytest.mark.no_display

PALETTE = w.load_palette(0)
T = (0, 0, 0, 0)
SHADOW = (0, 0, 0, 100)


def c(index):
    return (*PALETTE[index], 255)


def player(byte):
    return (byte - 1, 0, 0, 0)


def row_of(*pixels):
    frame = w.Frame(np.array([pixels], dtype=np.uint8))
    kinds, values = w.classify(frame, w._ColourLookup(PALETTE, False))
    return w.encode_row(kinds[0], values[0])


def greater_draw_row(n):
    return [c(i % 2 + 1) for i in range(n)]


@pytest.mark.parametrize("pixels, expected", [
    ([T, T, T], None),
    ([T, T, c(5), c(6), c(7), T], (2, 1, bytes([0x0C, 5, 6, 7, 0x0F]))),
    ([c(5), c(5), c(6)], (0, 0, bytes([0x0C, 5, 5, 6, 0x0F]))),
    ([c(9)] * 5, (0, 0, bytes([0x57, 9, 0x0F]))),
    ([c(9)] * 20, (0, 0, bytes([0x07, 20, 9, 0x0F]))),
    ([c(9)] * 300, (0, 0, bytes([0x07, 255, 9, 0x07, 45, 9, 0x0F]))),
    ([c(1), T, T, c(1)], (0, 0, bytes([0x04, 1, 0x09, 0x04, 1, 0x0F]))),
    ([c(1)] + [T] * 100 + [c(1)], (0, 0, bytes([0x04, 1, 0x03, 100, 0x04, 1, 0x0F]))),
    ([c(1)] + [T] * 300 + [c(1)], (0, 0, bytes([0x04, 1, 0x13, 44, 0x04, 1, 0x0F]))),
    ([SHADOW] * 2, (0, 0, bytes([0x2B, 0x0F]))),
    ([SHADOW] * 20, (0, 0, bytes([0x0B, 20, 0x0F]))),
    ([player(7)], (0, 0, bytes([0x16, 7, 0x0F]))),
    ([player(7), player(8)], (0, 0, bytes([0x26, 7, 8, 0x0F]))),
    ([player(7)] * 3, (0, 0, bytes([0x3A, 7, 0x0F]))),
    ([player(7)] * 20, (0, 0, bytes([0x0A, 20, 7, 0x0F]))),
    ([player(i % 3 + 2) for i in range(20)], (0, 0, bytes([0x06, 20] + [i % 3 + 2 for i in range(20)] + [0x0F]))),
    (greater_draw_row(70), (0, 0, bytes([0x02, 70] + [i % 2 + 1 for i in range(70)] + [0x0F]))),
    (greater_draw_row(63), (0, 0, bytes([0xFC] + [i % 2 + 1 for i in range(63)] + [0x0F]))),
    ([c(3), player(4), SHADOW], (0, 0, bytes([0x04, 3, 0x16, 4, 0x1B, 0x0F]))),
])
def test_rows_are_encoded_with_the_expected_commands(pixels, expected):
    assert row_of(*pixels) == expected


def test_opaque_white_missing_from_the_palette_becomes_player_colour_zero():
    cliff = w.load_palette(1)
    assert (255, 255, 255) not in cliff
    frame = w.Frame(np.array([[(255, 255, 255, 255)]], dtype=np.uint8))
    kinds, values = w.classify(frame, w._ColourLookup(cliff, False))
    assert w.encode_row(kinds[0], values[0]) == (0, 0, bytes([0x16, 0, 0x0F]))


@pytest.mark.parametrize("pixel", [
    (1, 2, 3, 255),      # not in the palette
    (0, 0, 0, 50),       # partly transparent
    (10, 0, 0, 100),     # shadow of another colour
    (255, 0, 0, 0),      # player byte 256
    (0, 5, 0, 0),        # transparent but not black
])
def test_pixels_without_an_encoding_are_refused(pixel):
    frame = w.Frame(np.array([[c(1), pixel]], dtype=np.uint8))
    with pytest.raises(ValueError, match=r"pixel \(1, 0\) of colour .* has no SLP encoding"):
        w.encode_slp([frame])


def test_quantize_takes_the_nearest_colour_and_drops_faint_pixels():
    r, g, b = PALETTE[40]
    frame = w.Frame(np.array([[(r, g, min(b + 1, 255), 255), (200, 10, 10, 30), (r, g, b, 200)]], dtype=np.uint8))
    kinds, values = w.classify(frame, w._ColourLookup(PALETTE, True))
    assert kinds.tolist() == [[w.COLOUR, w.TRANSPARENT, w.COLOUR]]
    assert values[0, 0] == 40 and values[0, 2] == 40


@pytest.mark.parametrize("make, message", [
    (lambda: w.Frame(np.zeros((2, 2, 3), np.uint8)), "shape"),
    (lambda: w.Frame(bytes(15), 2, 2), "expected 16 bytes"),
    (lambda: w.Frame(bytes(16)), "need a width and a height"),
    (lambda: w.Frame(np.zeros((1, 16385, 4), np.uint8)), "larger than 16384"),
    (lambda: w.encode_slp([]), "at least one frame"),
])
def test_bad_frames_are_refused(make, message):
    with pytest.raises(ValueError, match=message):
        make()


def test_file_layout_header_frame_table_and_tables():
    img = np.zeros((3, 4, 4), np.uint8)
    img[1, 1] = c(8)
    fire = np.zeros((3, 4, 4), np.uint8)
    fire[0, 0] = (*w.load_palette(6)[200], 255)
    data = w.encode_slp([w.Frame(img, hotspot=(2, 3)), w.Frame(fire, palette=6)])
    assert struct.unpack_from("<i", data, 4)[0] == 2
    first = struct.unpack_from("<IIIIiiii", data, 32)
    second = struct.unpack_from("<IIIIiiii", data, 64)
    assert first[3:] == (0, 4, 3, 2, 3)
    assert second[3:] == (0x60000, 4, 3, 2, 3)  # default hotspot: middle of the bottom edge
    commands, outline = first[0], first[1]
    rows = [struct.unpack_from("<HH", data, outline + 4 * j) for j in range(3)]
    assert rows == [(0x8000, 0x8000), (1, 2), (0x8000, 0x8000)]
    start = struct.unpack_from("<I", data, commands + 4)[0]
    assert data[start:start + 3] == bytes([0x04, 8, 0x0F])


def test_raw_frames_are_packed_as_given():
    data = w.pack_slp([w.RawFrame(3, 2, [(1, bytes([0x04, 5, 0x0F])), None], hotspot=(1, 2), properties=7)])
    commands, outline, _, properties, width, height, hx, hy = struct.unpack_from("<IIIIiiii", data, 32)
    assert (properties, width, height, hx, hy) == (7, 3, 2, 1, 2)
    assert struct.unpack_from("<HHHH", data, outline) == (1, 0, 0x8000, 0x8000)
    start = struct.unpack_from("<I", data, commands)[0]
    assert data[start:] == bytes([0x04, 5, 0x0F])


def test_command_line_encodes_png_frames(tmp_path, capsys):
    paths, oak = [], w.load_palette(2)
    for i in range(2):
        pixels = bytearray(5 * 4 * 4)
        pixels[0:4] = bytes((*oak[10 + i], 255))
        path = tmp_path / f"frame{i}.png"
        Image.frombytes("RGBA", (5, 4), bytes(pixels)).save(path)
        paths.append(str(path))
    out = tmp_path / "unit.slp"
    assert w.main([str(out), *paths, "--palette", "2", "--hotspot", "1,2"]) == 0
    data = out.read_bytes()
    assert capsys.readouterr().out.strip() == f"{out}: 2 frames, {len(data)} bytes"
    assert struct.unpack_from("<i", data, 4)[0] == 2
    for k in range(2):
        assert struct.unpack_from("<Iiiii", data, 32 + 32 * k + 12) == (0x20000, 5, 4, 1, 2)
