"""Small fonts written from scratch, for the font tests and the font fuzz corpus: TrueType fonts
of one square glyph drawn for a range of characters, with a character map of a chosen kind, and
BDF bitmap fonts.

Besides the plain square font, each of FONTS is one FreeType opens but Dear ImGui 1.86's font
builder cannot take: without a Unicode character map it refuses it; with none of the characters
it draws it leaves the font unloaded; with no glyph that renders, with glyphs far larger than
the line (a tiny ascender and descender) or with 2-bit grey bitmaps it asserts or writes past its
buffers.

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


def _unicode_cmap_subtable(first, last):
    """Format 4: first..last to glyph 1 through the glyph id array, then the end segment."""
    count = last - first + 1
    segments = [(first, last), (0xFFFF, 0xFFFF)]
    seg_x2 = 2 * len(segments)
    body = struct.pack(">" + "H" * len(segments), *(end for _, end in segments)) + b"\0\0"
    body += struct.pack(">" + "H" * len(segments), *(start for start, _ in segments))
    body += struct.pack(">hh", 0, 1)  # idDelta: the end segment maps 0xFFFF to glyph 0
    # The first segment's range offset points just past the range offsets, at the glyph id array.
    body += struct.pack(">HH", 4, 0)
    body += struct.pack(">" + "H" * count, *([1] * count))
    header = struct.pack(">HHHHHHH", 4, 14 + len(body), 0, seg_x2, 4, 1, 0)
    return header + body


def _mac_roman_cmap_subtable(first, last):
    """Format 0: one byte per character code."""
    glyphs = bytes(1 if first <= code <= last else 0 for code in range(256))
    return struct.pack(">HHH", 0, 6 + 256, 0) + glyphs


def _cmap(unicode, chars):
    subtable = _unicode_cmap_subtable(*chars) if unicode else _mac_roman_cmap_subtable(*chars)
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


def font_tables(unicode=True, chars=(FIRST_CHAR, LAST_CHAR), line=(800, -200), broken_glyph=False):
    """The tables of a square font: `chars` (first, last) map to the square, `line` is the
    ascender and descender, and `broken_glyph` replaces the square's outline with bytes that
    FreeType cannot load."""
    square = _square_glyph()
    glyphs = [b"", b"\xff" * len(square) if broken_glyph else square]
    glyf = b"".join(g + b"\0" * (len(g) % 2) for g in glyphs)
    offsets = [0]
    for g in glyphs:
        offsets.append(offsets[-1] + len(g) + len(g) % 2)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, UNITS_PER_EM, 0, 0,
                       100, 0, 600, 700, 0, 8, 2, 0, 0)
    hhea = struct.pack(">Ihhhhhhhhhh8xhH", 0x00010000, *line, 0, 700, 0, 100, 600, 1, 0, 0, 0, len(glyphs))
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), len(SQUARE), 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">HhHh", 500, 0, 700, 100)
    loca = struct.pack(">" + "H" * len(offsets), *(o // 2 for o in offsets))
    post = struct.pack(">IihhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    return {b"cmap": _cmap(unicode, chars), b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
            b"loca": loca, b"maxp": maxp, b"name": _name(), b"post": post}


def _checksum(data):
    padded = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF


def encode_font(unicode=True, **options):
    """The bytes of a TrueType font; `unicode` False gives it a Macintosh Roman map only; the
    options are those of font_tables."""
    tables = font_tables(unicode, **options)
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


# Rows of the BDF glyphs "A" (a hollow square) and "?", one byte a row, at 1 and 2 bits per pixel.
BDF_ROWS = {1: (["F0", "90", "90", "F0"], ["60", "10", "20", "20"]),
            2: (["FF", "C3", "C3", "FF"], ["3C", "03", "0C", "0C"])}


def bdf_font(bits_per_pixel=1):
    """A BDF bitmap font of 4 x 4 glyphs for "A" and "?" under a Unicode registry, at 1 or 2
    bits per pixel."""
    def glyph(name, code, rows):
        return (f"STARTCHAR {name}\nENCODING {code}\nSWIDTH 1000 0\nDWIDTH 5 0\nBBX 4 4 0 0\nBITMAP\n"
                + "".join(row + "\n" for row in rows) + "ENDCHAR\n")
    rows_a, rows_q = BDF_ROWS[bits_per_pixel]
    depth = "" if bits_per_pixel == 1 else f" {bits_per_pixel}"
    return ("STARTFONT 2.1\nFONT -omra-square-medium-r-normal--4-40-75-75-c-40-iso10646-1\n"
            f"SIZE 4 75 75{depth}\nFONTBOUNDINGBOX 4 4 0 0\nSTARTPROPERTIES 4\n"
            'CHARSET_REGISTRY "ISO10646"\nCHARSET_ENCODING "1"\nFONT_ASCENT 4\nFONT_DESCENT 0\nENDPROPERTIES\n'
            f"CHARS 2\n{glyph('A', 65, rows_a)}{glyph('question', 63, rows_q)}ENDFONT\n").encode()


FONTS = {
    "square.ttf": lambda: encode_font(),
    "square.bdf": lambda: bdf_font(),
    "square_mac_roman.ttf": lambda: encode_font(unicode=False),
    "square_cjk_only.ttf": lambda: encode_font(chars=(0x4E00, 0x4E00)),
    "square_broken_glyph.ttf": lambda: encode_font(broken_glyph=True),
    "square_tiny_line.ttf": lambda: encode_font(line=(10, 0)),
    "square_grey2.bdf": lambda: bdf_font(bits_per_pixel=2),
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
