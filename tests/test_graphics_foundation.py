"""Rendering foundation from scripts: Context log lines, Texture, and Camera with and without a window."""
import math
import os
import re
import struct
import subprocess
import sys
import zlib

import pytest

import omraengine as oe
from support import SMALL, run_frames

NO_CONTEXT = "Trying to access OpenGL functions without having a valid gl context. Please create a Window."
LOOP_ENDED = ("Trying to access OpenGL functions after the window's main loop has ended: its OpenGL context is gone. "
              "Please create a new Window.")
NO_VIEWPORT = "Camera has no viewport yet: it gets one when it is attached to a window"
NOT_TRUE_COLOR = "Error in Texture::loadFromFile: format is not true color ({path})"


def run_script(script):
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True,
                          env=dict(os.environ))


def png(width, height, color_type, channels, palette=None):
    """A PNG file of 8-bit samples whose bytes follow a simple pattern."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\0" + bytes((7 * x + 3 * y + c) % 256 for x in range(width) for c in range(channels))
                    for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    body = chunk(b"IHDR", header)
    if palette is not None:
        body += chunk(b"PLTE", palette)
    return b"\x89PNG\r\n\x1a\n" + body + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def test_context_logs_its_start_and_its_end():
    result = run_script("import omraengine as oe\nc = oe.Context()\nprint('alive')\ndel c\nprint('gone')\n")
    assert result.stdout.split() == ["alive", "gone"]
    lines = [line for line in result.stderr.splitlines() if "Omra Engine" in line]
    assert lines == ["INFO: Initializing Omra Engine", "INFO: Shutting down Omra Engine"]


def test_texture_before_any_window_needs_a_context():
    script = ("import omraengine as oe\nc = oe.Context()\n"
              "for args in [(), ('no/such/file.png',)]:\n"
              "    try:\n        oe.Texture(*args)\n    except RuntimeError as e:\n        print(e)\n")
    assert run_script(script).stdout.splitlines() == [NO_CONTEXT, NO_CONTEXT]


class TestTexture:
    @pytest.mark.parametrize("name, color_type, channels", [("rgb.png", 2, 3), ("rgba.png", 6, 4)])
    def test_true_colour_images_load(self, window, tmp_path, name, color_type, channels):
        path = tmp_path / name
        path.write_bytes(png(5, 3, color_type, channels))
        texture = oe.Texture(str(path))
        assert texture.filePath == str(path)

    def test_empty_texture_has_no_path(self, window):
        assert oe.Texture().filePath == ""

    @pytest.mark.parametrize("name, color_type, channels, palette", [
        ("grey.png", 0, 1, None),
        ("palette.png", 3, 1, bytes(range(256)) * 3),
    ])
    def test_other_images_are_refused(self, window, tmp_path, name, color_type, channels, palette):
        path = tmp_path / name
        path.write_bytes(png(4, 4, color_type, channels, palette))
        with pytest.raises(ValueError) as raised:
            oe.Texture(str(path))
        assert str(raised.value) == NOT_TRUE_COLOR.format(path=path)

    def test_missing_file_gives_sdls_error(self, window, tmp_path):
        with pytest.raises(RuntimeError, match="^" + re.escape(f"Couldn't open {tmp_path / 'missing.png'}: No such file or directory") + "$"):
            oe.Texture(str(tmp_path / "missing.png"))

    def test_file_path_is_read_only(self, window):
        with pytest.raises(AttributeError, match=re.escape("property of 'Texture' object has no setter")):
            oe.Texture().filePath = "x"


class TestCameraPose:
    def test_defaults(self):
        camera = oe.Camera()
        assert camera.targetPosition == oe.Vec3(0, 0, 0)
        assert camera.targetDirection == oe.Vec3(1, 0, 0)
        assert camera.targetUpVector == oe.Vec3(0, 0, 1)
        assert (camera.currentPosition, camera.currentDirection, camera.currentUpVector) == (
            oe.Vec3(0, 0, 0), oe.Vec3(1, 0, 0), oe.Vec3(0, 0, 1))
        assert camera.lerpTimeMs == 0

    def test_target_direction_is_stored_with_unit_length(self):
        camera = oe.Camera()
        camera.targetDirection = oe.Vec3(0, 3, 4)
        assert camera.targetDirection.y == pytest.approx(0.6)
        assert camera.targetDirection.z == pytest.approx(0.8)

    @pytest.mark.parametrize("direction", [oe.Vec3(0, 0, 0), oe.Vec3(math.nan, 1, 0), oe.Vec3(math.inf, 0, 0)])
    def test_direction_without_length_is_refused(self, direction):
        camera = oe.Camera()
        with pytest.raises(ValueError, match="^Camera direction must be a finite, non-zero vector$"):
            camera.targetDirection = direction
        assert camera.targetDirection == oe.Vec3(1, 0, 0)

    # Every pose value a script can assign, with its message. A non-finite pose draws nothing
    # and raises nothing later, so the assignment is where it is refused.
    @pytest.mark.parametrize("name, message", [
        ("targetPosition", "Camera target position must have finite coordinates"),
        ("targetDirection", "Camera direction must be a finite, non-zero vector"),
        ("targetUpVector", "Camera up vector must have finite coordinates"),
    ])
    @pytest.mark.parametrize("component", [0, 1, 2], ids=["x", "y", "z"])
    @pytest.mark.parametrize("value", [math.nan, math.inf, -math.inf], ids=["nan", "inf", "-inf"])
    def test_non_finite_pose_is_refused_and_changes_nothing(self, name, message, component, value):
        camera = oe.Camera()
        camera.targetPosition = oe.Vec3(1, 2, 3)
        camera.targetDirection = oe.Vec3(0, 3, 4)
        camera.targetUpVector = oe.Vec3(0, 1, 1)
        bad = [0.5, 0.5, 0.5]
        bad[component] = value
        with pytest.raises(ValueError, match=f"^{re.escape(message)}$"):
            setattr(camera, name, oe.Vec3(*bad))
        assert camera.targetPosition == oe.Vec3(1, 2, 3)
        assert camera.targetDirection == oe.Vec3(0, 0.6, 0.8)
        assert camera.targetUpVector == oe.Vec3(0, 1, 1)

    @pytest.mark.parametrize("value", [3e38, -3e38, 1e-38])
    def test_finite_pose_values_have_no_limits(self, value):
        camera = oe.Camera()
        camera.targetPosition = oe.Vec3(value, 0, -value)
        camera.targetUpVector = oe.Vec3(0, value, 0)
        assert camera.targetPosition == oe.Vec3(value, 0, -value)
        assert camera.targetUpVector == oe.Vec3(0, value, 0)

    def test_position_and_up_vector_are_stored_unchanged_and_editable_in_place(self):
        camera = oe.Camera()
        camera.targetPosition = oe.Vec3(1, 2, 3)
        camera.targetUpVector = oe.Vec3(0, 2, 0)
        camera.targetPosition.z += 1
        assert camera.targetPosition == oe.Vec3(1, 2, 4)
        assert camera.targetUpVector == oe.Vec3(0, 2, 0)

    @pytest.mark.parametrize("name", ["currentPosition", "currentDirection", "currentUpVector"])
    def test_current_pose_is_read_only(self, name):
        camera = oe.Camera()
        with pytest.raises(AttributeError, match=re.escape("property of 'Camera' object has no setter")):
            setattr(camera, name, oe.Vec3(1, 1, 1))
        getattr(camera, name).x = 5
        assert getattr(camera, name).x != 5

    def test_interpolate_from_and_copies(self):
        source = oe.Camera()
        camera = oe.Camera()
        camera.interpolateFrom(source, 500)
        assert camera.lerpTimeMs == 500
        camera.lerpTimeMs = 20
        copy = oe.Camera(camera)
        assert copy.lerpTimeMs == 20 and copy is not camera
        with pytest.raises(TypeError, match=re.escape("interpolateFrom(): incompatible function arguments.")):
            camera.interpolateFrom(source, 1.5)
        with pytest.raises(TypeError, match=re.escape("__init__(): incompatible constructor arguments.")):
            oe.Camera((0, 0, 0))

    def test_without_viewport_there_is_no_size_and_no_picking(self):
        camera = oe.Camera()
        with pytest.raises(RuntimeError) as raised:
            camera.getViewportSize
        assert str(raised.value) == NO_VIEWPORT
        with pytest.raises(RuntimeError) as raised:
            camera.screenToWorldPos(oe.iVec2(1, 1))
        assert str(raised.value) == NO_VIEWPORT


class TestCameraInWindow:
    def test_viewport_is_the_window_size(self, window):
        assert window.camera.getViewportSize == SMALL

    def test_viewport_can_be_set(self, window):
        window.camera.getViewportSize = oe.iVec2(100, 50)
        assert window.camera.getViewportSize == oe.iVec2(100, 50)

    def test_viewport_without_area_is_refused(self, window):
        with pytest.raises(ValueError, match="^Frame buffer size 0x50 is outside 1\\.\\.[0-9]+, the sides OpenGL can draw into$"):
            window.camera.getViewportSize = oe.iVec2(0, 50)
        assert window.camera.getViewportSize == SMALL

    def test_picking_an_empty_scene_gives_the_far_plane(self, window):
        picked = []
        run_frames(window, 2, lambda frame: picked.append(window.camera.screenToWorldPos(oe.iVec2(160, 120))))
        # The default camera looks along x from the origin; the far plane is 1000 away.
        assert picked[-1].x == pytest.approx(1000, rel=1e-3)
        assert picked[-1].y == pytest.approx(0, abs=1e-2)

    def test_picking_after_the_loop_ended_needs_a_context(self, window):
        run_frames(window, 1)
        with pytest.raises(RuntimeError) as raised:
            window.camera.screenToWorldPos(oe.iVec2(1, 1))
        assert str(raised.value) == LOOP_ENDED

    def test_camera_moves_to_a_later_window(self, context):
        first = oe.Window_(SMALL)
        camera = first.camera
        run_frames(first, 1)
        second = oe.Window_(SMALL)
        second.camera = camera
        picked = []
        run_frames(second, 2, lambda frame: picked.append(camera.screenToWorldPos(oe.iVec2(160, 120))))
        assert picked[-1].x == pytest.approx(1000, rel=1e-3)
