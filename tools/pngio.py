"""Minimal PNG reading and writing in pure Python, for our resource generators and tests.

Writes 8-bit RGBA (colour type 6) or RGB (colour type 2) images without interlacing; reads what
it writes, plus the other 8-bit non-interlaced colour types the tools meet (grey, grey+alpha,
palette).
"""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(width, height, pixels, channels=4):
    """PNG bytes of `pixels` (rows top to bottom, `channels` bytes a pixel: 3 = RGB, 4 = RGBA)."""
    if channels not in (3, 4):
        raise ValueError("channels must be 3 or 4")
    row_bytes = width * channels
    if len(pixels) != row_bytes * height:
        raise ValueError(f"expected {row_bytes * height} bytes of pixels, got {len(pixels)}")
    raw = b"".join(b"\x00" + bytes(pixels[y * row_bytes:(y + 1) * row_bytes]) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if channels == 4 else 2, 0, 0, 0)
    return SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b"")


def write_png(path, width, height, pixels, channels=4):
    with open(path, "wb") as f:
        f.write(encode_png(width, height, pixels, channels))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """(width, height, RGBA bytes rows top to bottom) of an 8-bit non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != SIGNATURE:
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, palette, transparency = 8, b"", None, b""
    width = height = colour_type = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace:
                raise ValueError(f"{path}: only 8-bit non-interlaced PNG files are read")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            transparency = body
        elif kind == b"IDAT":
            idat += body
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        filter_type = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            predictor = (0, left, up, (left + up) // 2, _paeth(left, up, corner))[filter_type]
            row[i] = (row[i] + predictor) & 0xFF
        rows.append(bytes(row))
        previous = row
    rgba = bytearray()
    for row in rows:
        for x in range(width):
            px = row[x * channels:(x + 1) * channels]
            if colour_type == 6:
                rgba += px
            elif colour_type == 2:
                rgba += px + b"\xff"
            elif colour_type == 0:
                rgba += bytes((px[0], px[0], px[0], 255))
            elif colour_type == 4:
                rgba += bytes((px[0], px[0], px[0], px[1]))
            else:
                index = px[0]
                alpha = transparency[index] if index < len(transparency) else 255
                rgba += palette[index * 3:index * 3 + 3] + bytes((alpha,))
    return width, height, bytes(rgba)
