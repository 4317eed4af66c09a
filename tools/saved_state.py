"""Saved states (snapshots' bytes, save game files) taken apart and put together in Python, as
src/base/state_file.h lays them out: a header (magic "OMRASAVE", format version, the deflated
payload's size, its checksum, its inflated size), then the payload deflated with zlib: the step,
the simulated time, the state hash and four sections (unit assets, engine state, unit classes,
the script's pickled side), each with its length. For tests that hand the engine files it did
not write, and for the fuzz corpus."""
import struct
import zlib

MAGIC = b"OMRASAVE"
VERSION = 1
SECTIONS = ("assets", "engine", "classes", "script")

MASK = (1 << 64) - 1
PRIME1, PRIME2 = 0x9E3779B185EBCA87, 0xC2B2AE3D27D4EB4F


def _round(lane, word):
    mixed = (lane + word * PRIME2) & MASK
    return (((mixed << 31) | (mixed >> 33)) & MASK) * PRIME1 & MASK


def checksum(data):
    """The checksum of a file's deflated payload, as src/base/state_hasher.h digests a byte string."""
    rotl = lambda x, r: ((x << r) | (x >> (64 - r))) & MASK  # noqa: E731
    lanes, words = [(PRIME1 + PRIME2) & MASK, PRIME2, 0, -PRIME1 & MASK], 0
    halves = [len(data) & 0xFFFFFFFF, len(data) >> 32]
    padded = data + bytes(-len(data) % 4)
    halves += [struct.unpack_from("<I", padded, i)[0] for i in range(0, len(padded), 4)]
    for i in range(0, len(halves) - 1, 2):
        lanes[words & 3] = _round(lanes[words & 3], halves[i] | halves[i + 1] << 32)
        words += 1
    pending = halves[-1] if len(halves) % 2 else None
    h = (rotl(lanes[0], 1) + rotl(lanes[1], 7) + rotl(lanes[2], 12) + rotl(lanes[3], 18)) & MASK
    for lane in lanes:
        h = ((h ^ _round(0, lane)) * PRIME1 + 0x85EBCA77C2B2AE63) & MASK
    h ^= words * 2 + (pending is not None)
    h = (h ^ _round(0, pending or 0)) * PRIME1 & MASK
    for shift, factor in ((33, PRIME2), (29, 0x165667B19E3779F9), (32, 1)):
        h ^= h >> shift
        h = h * factor & MASK
    return h



def payload(step, time, digest, sections):
    return struct.pack("<qqQ", step, time, digest) + b"".join(struct.pack("<Q", len(s)) + s for s in sections)


def write(step, time, digest, sections, version=VERSION):
    """A whole file holding these sections, its checksum right."""
    inflated = payload(step, time, digest, sections)
    deflated = zlib.compress(inflated, 1)
    return MAGIC + struct.pack("<IQQQ", version, len(deflated), checksum(deflated), len(inflated)) + deflated


def read(data):
    """(step, time, digest, {section name: bytes}) of a whole file."""
    assert data[:8] == MAGIC
    _, size, _, inflated_size = struct.unpack_from("<IQQQ", data, 8)
    inflated = zlib.decompress(data[36:36 + size])
    assert len(inflated) == inflated_size
    step, time, digest = struct.unpack_from("<qqQ", inflated, 0)
    at, sections = 24, {}
    for name in SECTIONS:
        (length,) = struct.unpack_from("<Q", inflated, at)
        sections[name] = inflated[at + 8:at + 8 + length]
        at += 8 + length
    return step, time, digest, sections
