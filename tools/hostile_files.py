"""Small files that claim far more than they hold: the cases the engine's loaders must refuse
quickly, in little memory. The tests load them, and the fuzz corpus starts from them.

Command line:
  python3 tools/hostile_files.py OUT_DIR     writes every file below into OUT_DIR
"""
import argparse
import io
import pathlib
import struct
import sys
import zlib

from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from slp_writer import RawFrame, pack_slp  # noqa: E402

TRANSPARENT_ROW = 0x8000
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_chunk(kind, data):
    """One PNG chunk with its length and checksum, for files no image library would write."""
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes(image):
    """The PNG file of a Pillow image."""
    out = io.BytesIO()
    image.save(out, "PNG")
    return out.getvalue()


def png_header(width, height, depth=8, colour_type=6):
    """A PNG of a header and an end, no pixel data: 45 bytes claiming width x height pixels."""
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return PNG_SIGNATURE + png_chunk(b"IHDR", header) + png_chunk(b"IEND", b"")


def png_header_with_data(width, height, data_bytes=11):
    """A PNG header followed by a short deflate stream of zero rows, cut after `data_bytes`."""
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = zlib.compress(bytes(1 << 16), 9)[:data_bytes]
    return PNG_SIGNATURE + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data) + png_chunk(b"IEND", b"")


def png_long_chunks(chunks=3):
    """A small PNG whose extra chunks each claim 2 GB that the file does not hold: a reader that
    does not stop at the end of the data checksums 2 GB per chunk."""
    good = blank_png(5, 3)
    after_header = 8 + 25  # the signature and the IHDR chunk
    claims = b"".join(struct.pack(">I", 0x7FFFFFFF) + b"tEXt" + b"k" * 8 for _ in range(chunks))
    return good[:after_header] + claims + good[after_header:]


def blank_png(width, height):
    """A real, complete PNG of transparent pixels: small on disk however long its side."""
    return png_bytes(Image.new("RGBA", (width, height), (0, 0, 0, 0)))


def bmp_header(width, height, bits=32, compression=0):
    """The two headers of a BMP file and no pixels: 54 bytes claiming width x height pixels."""
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info), 0, 0, 14 + len(info)) + info


def jpeg_header(width, height):
    """The start of a baseline JPEG: a frame header claiming width x height, then the end."""
    frame = struct.pack(">BHHB", 8, height, width, 1) + bytes([1, 0x11, 0])
    return b"\xff\xd8" + b"\xff\xc0" + struct.pack(">H", 2 + len(frame)) + frame + b"\xff\xd9"


def shared_stream_slp(frames, rows, stream_bytes):
    """An SLP whose frames of 1 x `rows` pixels all point every row at one command stream of
    `stream_bytes` outline commands that draw nothing: decoding it naively costs
    frames x rows x stream_bytes steps for a file of about stream_bytes bytes."""
    out = bytearray(b"2.0N" + struct.pack("<i", frames) + bytes(24))
    out += bytes(32 * frames)
    outline_at = len(out)
    out += struct.pack("<HH", 0, 0) * rows
    commands_at = len(out)
    stream_at = commands_at + 4 * rows
    out += struct.pack("<I", stream_at) * rows
    out += b"\x4e" * (stream_bytes - 1) + b"\x0f"
    for k in range(frames):
        struct.pack_into("<IIIIiiii", out, 32 + 32 * k, commands_at, outline_at, 0, 0, 1, rows, 0, 0)
    return bytes(out)


def wide_transparent_slp(width, height):
    """One frame of width x height pixels whose rows are all transparent, sharing one table:
    a few kilobytes that claim a sheet of width x height pixels."""
    out = bytearray(b"2.0N" + struct.pack("<i", 1) + bytes(24))
    out += bytes(32)
    table_at = len(out)
    out += struct.pack("<HH", TRANSPARENT_ROW, TRANSPARENT_ROW) * height
    struct.pack_into("<IIIIiiii", out, 32, table_at, table_at, 0, 0, width, height, 0, 0)
    return bytes(out)


def strip_slp(width, height):
    """A real SLP of one fully transparent frame of width x height (a wide or a tall sheet)."""
    return pack_slp([RawFrame(width, height, [None] * height)])


# Every finding, by file name: what the loaders must refuse or bound.
FINDINGS = {
    "png_65535_square_header.png": lambda: png_header(65535, 65535),
    "png_4000_square_header.png": lambda: png_header_with_data(4000, 4000),
    "png_16385_wide.png": lambda: blank_png(16385, 1),
    "png_chunks_claiming_2gb.png": png_long_chunks,
    "png_16384_wide.png": lambda: blank_png(16384, 1),
    "png_16384_tall.png": lambda: blank_png(1, 16384),
    "bmp_30000_square_header.bmp": lambda: bmp_header(30000, 30000),
    "jpeg_65535_square_header.jpg": lambda: jpeg_header(65535, 65535),
    "slp_shared_stream.slp": lambda: shared_stream_slp(1, 2000, 4000),
    "slp_wide_transparent.slp": lambda: wide_transparent_slp(16384, 1024),
    "slp_wide_strip.slp": lambda: strip_slp(16384, 1),
    "slp_tall_strip.slp": lambda: strip_slp(1, 16384),
}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out_dir")
    args = parser.parse_args(argv)
    out = pathlib.Path(args.out_dir)
    out.mkdir(parents=True, exist_ok=True)
    for name, make in FINDINGS.items():
        (out / name).write_bytes(make())


if __name__ == "__main__":
    main()
