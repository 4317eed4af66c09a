"""Small TrueType fonts written from scratch, for the font tests and the font fuzz corpus: one
square glyph drawn for the printable ASCII characters, and a character map of a chosen kind.

A font with only a Macintosh Roman character map is one FreeType opens but that has no Unicode
map, which Dear ImGui's font builder needs.

Command line:
  python3 tools/font_writer.py OUT_DIR     writes every font of FONTS into OUT_DIR (the tests'
                                           copies are in tests/data/fonts/)
"""
import argparse
import pathlib
import struct

UNITS_PER_EM = 1000
SQUARE = [(100, 0), (100, 700), (600, 700), (600, 0)]
FIRST_CHAR, LAST_CHAR = 0x20, 0x7E


def _square_glyph():
    """One closed contour of four on-curve points, coordinates as 16-bit deltas."""
    xs = [p[0] for p in SQUARE]
    ys = [p[1] for p in SQUARE]
    data = struct.pack(">hhhhh", 1, min(xs), min(ys), max(xs), max(ys))
    data += struct.pack(">HH", len(SQUARE) - 1, 0)  # end point of the contour, no instructions
    data += bytes([0x01] * len(SQUARE))  # on curve, 16-bit x and y deltas
    previous = (0, 0)
    deltas_x, deltas_y = b"", b""
    for x, y in SQUARE:
        deltas_x += struct.pack(">h", x - previous[0])
        deltas_y += struct.pack(">h", y - previous[1])
        previous = (x, y)
    return data + deltas_x + deltas_y


def _unicode_cmap_subtable():
    """Format 4: FIRST_CHAR..LAST_CHAR to glyph 1 through the glyph id array, then the end segment."""
    count = LAST_CHAR - FIRST_CHAR + 1
    segments = [(FIRST_CHAR, LAST_CHAR), (0xFFFF, 0xFFFF)]
    seg_x2 = 2 * len(segments)
    body = struct.pack(">" + "H" * len(segments), *(end for _, end in segments)) + b"\0\0"
    body += struct.pack(">" + "H" * len(segments), *(start for start, _ in segments))
    body += struct.pack(">hh", 0, 1)  # idDelta: the end segment maps 0xFFFF to glyph 0
    # The first segment's range offset points just past the range offsets, at the glyph id array.
    body += struct.pack(">HH", 4, 0)
    body += struct.pack(">" + "H" * count, *([1] * count))
    header = struct.pack(">HHHHHHH", 4, 14 + len(body), 0, seg_x2, 4, 1, 0)
    return header + body


def _mac_roman_cmap_subtable():
    """Format 0: one byte per character code."""
    glyphs = bytes(1 if FIRST_CHAR <= code <= LAST_CHAR else 0 for code in range(256))
    return struct.pack(">HHH", 0, 6 + 256, 0) + glyphs


def _cmap(unicode):
    subtable = _unicode_cmap_subtable() if unicode else _mac_roman_cmap_subtable()
    platform, encoding = (3, 1) if unicode else (1, 0)
    return struct.pack(">HHHHI", 0, 1, platform, encoding, 12) + subtable


def _name():
    strings = [(1, "Omra Test"), (2, "Regular"), (4, "Omra Test Regular")]
    records, storage = b"", b""
    for name_id, text in strings:
        encoded = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(encoded), len(storage))
        storage += encoded
    return struct.pack(">HHH", 0, len(strings), 6 + len(records)) + records + storage


def font_tables(unicode=True):
    glyphs = [b"", _square_glyph()]
    glyf = b"".join(g + b"\0" * (len(g) % 2) for g in glyphs)
    offsets = [0]
    for g in glyphs:
        offsets.append(offsets[-1] + len(g) + len(g) % 2)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UNITS_PER_EM, 0, 0,
                       100, 0, 600, 700, 0, 8, 2, 0, 0)
    hhea = struct.pack(">Ihhhhhhhhhh8xhH", 0x00010000, 800, -200, 0, 700, 0, 100, 600, 1, 0, 0, 0, len(glyphs))
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), len(SQUARE), 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">HhHh", 500, 0, 700, 100)
    loca = struct.pack(">" + "H" * len(offsets), *(o // 2 for o in offsets))
    post = struct.pack(">IihhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    return {b"cmap": _cmap(unicode), b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
            b"loca": loca, b"maxp": maxp, b"name": _name(), b"post": post}


def _checksum(data):
    padded = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF


def encode_font(unicode=True):
    """The bytes of a TrueType font; `unicode` False gives it a Macintosh Roman map only."""
    tables = font_tables(unicode)
    tags = sorted(tables)
    power = 1
    while power * 2 <= len(tags):
        power *= 2
    directory = struct.pack(">IHHHH", 0x00010000, len(tags), power * 16, power.bit_length() - 1,
                            (len(tags) - power) * 16)
    offset = len(directory) + 16 * len(tags)
    records, data = b"", b""
    for tag in tags:
        table = tables[tag]
        records += struct.pack(">4sIII", tag, _checksum(table), offset + len(data), len(table))
        data += table + b"\0" * (-len(table) % 4)
    return directory + records + data


FONTS = {
    "square.ttf": lambda: encode_font(unicode=True),
    "square_mac_roman.ttf": lambda: encode_font(unicode=False),
}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", type=pathlib.Path)
    args = parser.parse_args(argv)
    args.out.mkdir(parents=True, exist_ok=True)
    for name, make in FONTS.items():
        (args.out / name).write_bytes(make())


if __name__ == "__main__":
    main()
