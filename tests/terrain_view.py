"""Helpers of the terrain tests: placing the camera, projecting world points to window pixels the
way the camera does, reading captured pixels, and writing small texture images."""
import math

from PIL import Image

import omraengine as oe

FOV_DEGREES = 45.0


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _normalize(a):
    length = math.sqrt(_dot(a, a))
    return (a[0] / length, a[1] / length, a[2] / length)


class View:
    """A camera pose, installed on a window, and the projection of world points through it."""

    def __init__(self, window, position, direction, up=(0.0, 0.0, 1.0)):
        self.size = window.windowSize
        self.position, self.direction, self.up = position, _normalize(direction), up
        camera = window.camera
        camera.targetPosition = oe.Vec3(*position)
        camera.targetDirection = oe.Vec3(*direction)
        camera.targetUpVector = oe.Vec3(*up)

    @classmethod
    def top_down(cls, window, x, y, height):
        """Looking straight down at (x, y) from `height`, world +x to the right and +y up."""
        return cls(window, (x, y, height), (0.0, 0.0, -1.0), (0.0, 1.0, 0.0))

    def project(self, point):
        """Window coordinates (origin top-left, y down, pixel i spanning [i, i + 1)) of a world point."""
        f = self.direction
        s = _normalize(_cross(f, self.up))
        u = _cross(s, f)
        relative = _sub(point, self.position)
        depth = _dot(f, relative)
        t = math.tan(math.radians(FOV_DEGREES) / 2)
        aspect = self.size.x / self.size.y
        x_ndc = _dot(s, relative) / (aspect * t) / depth
        y_ndc = _dot(u, relative) / t / depth
        return ((x_ndc + 1) / 2 * self.size.x, self.size.y - (y_ndc + 1) / 2 * self.size.y)

    def pixel_of(self, point):
        """The pixel (column, row) that shows a world point."""
        x, y = self.project(point)
        return int(math.floor(x)), int(math.floor(y))


def pixel(capture, column, row):
    """(r, g, b, a) of a pixel of a `captureFrame()` result."""
    size, data = capture
    assert 0 <= column < size.x and 0 <= row < size.y, f"pixel ({column}, {row}) is outside the frame"
    offset = (row * size.x + column) * 4
    return tuple(data[offset:offset + 4])


def near(actual, expected, tolerance=3):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def solid_png(path, rgb, size=4):
    """A `size` x `size` opaque image of one colour."""
    Image.frombytes("RGBA", (size, size), bytes((*rgb, 255)) * (size * size)).save(path)
    return str(path)
