"""Heightmap rendering, read back from the window: colours and textures where the camera sees
them, texture groups, lighting switches, the render offset, wireframe, and picking through the
depth buffer."""
import re

import pytest

import omraengine as oe
from support import run_frames
from terrain_view import View, near, pixel, solid_png

GREEN = (64, 135, 45, 255)
RED = (200, 40, 30, 255)
BLUE = (30, 60, 210, 255)
BLACK = (0, 0, 0, 255)
BACKGROUND = (0, 0, 0, 255)  # what the window shows where nothing was drawn: opaque black


def terrain(window, cells, *lists):
    return window.create(oe.Heightmap, oe.iVec2(*cells), *lists)


def capture_after_frames(window, frames=3):
    run_frames(window, frames)
    return window.captureFrame()


class TestColours:
    @pytest.mark.parametrize("offset", [(0, 0, 0), (1, -1, 0), (-20, 30, 0)])
    def test_painted_cell_appears_where_the_camera_sees_it(self, window, offset):
        hm = terrain(window, (4, 4))
        hm.setColor(oe.iVec2(1, 2), oe.Color(*RED))
        hm.originOffset = oe.Vec3(*offset)
        # The camera follows the offset: a terrain drawn without it would sit off-centre.
        view = View.top_down(window, 2 + offset[0], 2 + offset[1], 6)
        frame = capture_after_frames(window)

        def seen(x, y):
            return pixel(frame, *view.pixel_of((x + offset[0], y + offset[1], 0)))

        assert near(seen(1.5, 2.5), RED)
        assert near(seen(1.2, 2.8), RED)
        for x, y in [(0.5, 0.5), (2.5, 2.5), (1.5, 1.5), (0.5, 2.5)]:
            assert near(seen(x, y), GREEN), (x, y)
        assert seen(-0.5, 2.0) == BACKGROUND

    def test_origin_offset_is_bound_to_the_field(self, window):
        hm = terrain(window, (1, 1))
        hm.originOffset.x += 2
        assert hm.originOffset == oe.Vec3(2, 0, 0)

    def test_smooth_colours_blend_across_cells(self, window):
        hm = terrain(window, (2, 2))
        hm.setColor(oe.iVec2(1, 1), oe.Color(*RED))
        view = View.top_down(window, 1, 1, 4)
        frames = {}

        def each_frame(frame):
            if frame == 2:
                frames["flat"] = window.captureFrame()
                hm.smoothColors = True
            if frame == 4:
                frames["smooth"] = window.captureFrame()

        run_frames(window, 5, each_frame)
        flat, smooth = frames["flat"], frames["smooth"]
        assert near(pixel(flat, *view.pixel_of((0.5, 0.5, 0))), GREEN)
        assert near(pixel(flat, *view.pixel_of((1.5, 1.5, 0))), RED)
        # With smooth colours the red corner (1, 1) bleeds into all four cells.
        for x, y in [(0.6, 0.6), (1.4, 0.6), (0.6, 1.4)]:
            seen = pixel(smooth, *view.pixel_of((x, y, 0)))
            assert seen[0] > GREEN[0] + 15 and seen[1] < GREEN[1] - 10, (x, y, seen)
        assert near(pixel(smooth, *view.pixel_of((0.05, 0.05, 0))), GREEN, 12)


class TestLighting:
    # The sun stands low toward -x: ground rising with x faces it.
    @pytest.mark.parametrize("rise, brighter", [(0.5, True), (-0.5, False)], ids=["facing the sun", "facing away"])
    def test_slopes_are_shaded_unless_normals_are_ignored(self, context, rise, brighter):
        looks = {}
        for ignore in (False, True):
            window = oe.Window_(oe.iVec2(320, 240))
            hm = window.create(oe.Heightmap, oe.iVec2(4, 4), [rise * x for x in range(5) for _ in range(5)])
            hm.noNormalInShader = ignore
            view = View.top_down(window, 2, 2, 8)
            frame = capture_after_frames(window)
            looks[ignore] = pixel(frame, *view.pixel_of((2.3, 2.3, rise * 2.3)))
        assert near(looks[True], GREEN)
        assert not near(looks[False], GREEN, 5)
        assert (looks[False][1] > GREEN[1]) == brighter

    def test_flat_ground_shows_its_colour_exactly_when_lit(self, window):
        terrain(window, (2, 2))
        view = View.top_down(window, 1, 1, 4)
        frame = capture_after_frames(window)
        assert near(pixel(frame, *view.pixel_of((0.7, 0.3, 0))), GREEN, 1)


class TestTextures:
    @pytest.fixture
    def images(self, tmp_path):
        return solid_png(tmp_path / "red.png", RED[:3]), solid_png(tmp_path / "blue.png", BLUE[:3])

    def test_each_texture_group_is_drawn_with_its_texture(self, window, images):
        # Cells (0,0), (0,1), (1,0), (1,1) with ids -1, 0, 1, 3; only ids 0 and 1 have textures.
        hm = terrain(window, (2, 2), [0.0] * 9, [-1, 0, 1, 3])
        assert [hm.loadTexture(path) for path in images] == [0, 1]
        view = View.top_down(window, 1, 1, 4)
        frame = capture_after_frames(window)
        expected = {(0.5, 0.5): GREEN, (0.5, 1.5): RED, (1.5, 0.5): BLUE, (1.5, 1.5): BLACK}
        for (x, y), colour in expected.items():
            for dx, dy in [(0, 0), (-0.3, 0.3), (0.3, -0.3)]:
                assert near(pixel(frame, *view.pixel_of((x + dx, y + dy, 0))), colour), (x + dx, y + dy)

    def test_ids_minus_one_zero_and_three_with_two_textures(self, window, images):
        hm = terrain(window, (3, 1), [0.0] * 8, [-1, 0, 3])
        for path in images:
            hm.loadTexture(path)
        view = View.top_down(window, 1.5, 0.5, 4)
        picked = []

        def each_frame(frame):
            if frame == 2:
                picked.append(window.camera.screenToWorldPos(oe.iVec2(*view.pixel_of((2.5, 0.5, 0)))))

        run_frames(window, 3, each_frame)
        frame = window.captureFrame()
        assert near(pixel(frame, *view.pixel_of((0.5, 0.5, 0))), GREEN)
        assert near(pixel(frame, *view.pixel_of((1.5, 0.5, 0))), RED)
        # The id-3 cell is black like the background, but it is there: its depth was written.
        assert near(pixel(frame, *view.pixel_of((2.5, 0.5, 0))), BLACK)
        assert (picked[0].x, picked[0].y) == pytest.approx((2.5, 0.5), abs=0.05)

    def test_a_texture_edit_shows_at_the_next_frame(self, window, images):
        hm = terrain(window, (2, 2))
        hm.loadTexture(images[1])
        view = View.top_down(window, 1, 1, 4)
        seen = []

        def each_frame(frame):
            if frame == 1:
                hm.setTextureID(oe.iVec2(1, 1), 0)
            if frame == 3:
                seen.append(window.captureFrame())

        run_frames(window, 4, each_frame)
        assert near(pixel(seen[0], *view.pixel_of((1.5, 1.5, 0))), BLUE)
        assert near(pixel(seen[0], *view.pixel_of((0.5, 0.5, 0))), GREEN)

    def test_paths_are_compared_as_strings(self, window, images, tmp_path, monkeypatch):
        monkeypatch.chdir(tmp_path)
        hm = terrain(window, (1, 1))
        assert hm.loadTexture("red.png") == 0
        assert hm.loadTexture("red.png") == 0
        assert hm.loadTexture("./red.png") == 1
        assert hm.getTexture(0).filePath == "red.png"
        assert hm.getTexture(1).filePath == "./red.png"
        assert hm.getTexture(0) is hm.getTexture(0)

    def test_failed_load_consumes_no_id(self, window, images, tmp_path):
        hm = terrain(window, (1, 1))
        with pytest.raises(RuntimeError, match="^" + re.escape(f"Couldn't open {tmp_path / 'missing.png'}: No such file or directory") + "$"):
            hm.loadTexture(str(tmp_path / "missing.png"))
        assert hm.getTexture(0) is None
        assert hm.loadTexture(images[0]) == 0

    def test_get_texture_by_id_and_position(self, window, images):
        hm = terrain(window, (2, 2), [0.0] * 9, [1, -1, 0, 7])
        for path in images:
            hm.loadTexture(path)
        assert hm.getTexture(-1) is None
        assert hm.getTexture(5) is None
        assert hm.getTexture(1).filePath == images[1]
        assert hm.getTexture(oe.Vec2(0.5, 0.5)).filePath == images[1]
        assert hm.getTexture(oe.Vec2(0.5, 1.5)) is None
        assert hm.getTexture(oe.Vec2(1.5, 1.5)) is None
        # Outside the terrain the id reads as 0.
        assert hm.getTexture(oe.Vec2(-3, 0)).filePath == images[0]


class TestWireframe:
    def test_wireframe_draws_edges_and_later_draws_stay_filled(self, window):
        lines = terrain(window, (2, 2))
        lines.wireframe = True
        filled = terrain(window, (2, 2))
        filled.originOffset = oe.Vec3(3, 0, 0)
        view = View.top_down(window, 2.5, 1, 5)
        frame = capture_after_frames(window)

        assert lines.wireframe and not filled.wireframe
        # Inside a triangle of the wireframe terrain: nothing; along its edges: the terrain.
        for x, y in [(0.25, 0.3), (1.3, 1.75), (0.7, 1.25)]:
            assert pixel(frame, *view.pixel_of((x, y, 0))) == BACKGROUND, (x, y)
        row = view.pixel_of((0, 1, 0))[1]
        edge_pixels = [pixel(frame, column, row) for column in range(*[view.pixel_of((x, 1, 0))[0] for x in (0.1, 1.9)])]
        assert any(near(p, GREEN, 40) for p in edge_pixels)
        # The terrain drawn after it is filled.
        for x, y in [(3.25, 0.3), (4.3, 1.75), (3.7, 1.25), (3.5, 0.5)]:
            assert near(pixel(frame, *view.pixel_of((x, y, 0))), GREEN), (x, y)


class TestPicking:
    PIXELS = [(160, 120), (60, 70), (260, 50), (90, 200), (250, 190), (5, 230)]

    def test_screen_to_world_returns_the_terrain_point_under_the_pixel(self, window):
        # A tilted plane is drawn exactly as the bilinear height describes it.
        cells = (12, 12)
        heights = [0.3 * x + 0.2 * y + 1 for x in range(13) for y in range(13)]
        hm = terrain(window, cells, heights)
        view = View(window, (6, -5, 10), (0, 12, -9))
        picked = {}

        def each_frame(frame):
            if frame == 2:
                for p in self.PIXELS:
                    picked[p] = window.camera.screenToWorldPos(oe.iVec2(*p))

        run_frames(window, 3, each_frame)
        for p, world in picked.items():
            assert not hm.isOutsideBounds(world), (p, world)
            point = (world.x, world.y, hm.getHeight(world))
            x, y = view.project(point)
            # The pick reads the depth at a pixel's centre but places it at the pixel's corner.
            assert abs(x - p[0]) < 1.0 and abs(y - p[1]) < 1.0, (p, world, (x, y))
