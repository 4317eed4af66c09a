"""Heightmap selector: snapping the cursor to the grid, reading and writing heights and colours
under it (also half outside the terrain), its colour and size, drawing, and following the mouse."""
import re
import subprocess

import pytest

import omraengine as oe
from support import run_frames
from terrain_view import View, near, pixel

GREEN = (64, 135, 45, 255)
CURSOR = (0, 0, 0, 80)


def coded_heights(cells):
    """h(x, y) = 100 x + y + 1: never 0, and naming its vertex."""
    return [100.0 * x + y + 1 for x in range(cells[0] + 1) for y in range(cells[1] + 1)]


@pytest.fixture
def ground(window):
    return window.create(oe.Heightmap, oe.iVec2(16, 16), coded_heights((16, 16)))


def selector(window, hm, size=None):
    args = (hm,) if size is None else (hm, oe.iVec2(*size))
    s = window.create(oe.HeightmapSelector, *args)
    s.autoUpdatePointedPos = False
    return s


def cursor_origin(s):
    """The terrain vertex under cursor vertex (0, 0), read through the heights it copies."""
    h = s.getHeights()[0]
    x = int((h - 1) // 100)
    return x, int(h - 1 - 100 * x)


class TestConstruction:
    def test_defaults(self, window, ground):
        s = window.create(oe.HeightmapSelector, ground)
        assert s.size == oe.iVec2(1, 1)
        assert s.autoUpdatePointedPos is True
        assert s.color.rgba == CURSOR
        assert s.pointedPos == oe.Vec2(0, 0)
        assert len(s.getHeights()) == 4

    def test_terrain_is_required(self, window):
        with pytest.raises(ValueError, match="^Invalid Heightmap object$"):
            oe.HeightmapSelector(window, None)
        with pytest.raises(ValueError, match="^Invalid Heightmap object$"):
            oe.HeightmapSelector(window, None, oe.iVec2(2, 2))

    def test_terrain_must_be_a_heightmap(self, window):
        with pytest.raises(TypeError, match=re.escape("__init__(): incompatible constructor arguments.")):
            oe.HeightmapSelector(window, window)

    @pytest.mark.parametrize("size", [(-1, 1), (2, -3)])
    def test_negative_size_is_refused(self, window, ground, size):
        with pytest.raises(ValueError, match="^Wrong number of cells, expected non-negative counts"):
            oe.HeightmapSelector(window, ground, oe.iVec2(*size))


class TestSnapping:
    @pytest.mark.parametrize("size, placed, origin, pointed", [
        ((1, 1), (10.7, 3.2), (10, 3), (10, 3)),
        ((3, 3), (10.7, 3.2), (9, 2), (10, 3)),
        ((2, 2), (5.0, 5.0), (4, 4), (5, 5)),
        ((4, 1), (6.9, 0.1), (4, 0), (6, 0)),
        ((1, 1), (0.5, 15.99), (0, 15), (0, 15)),
        ((3, 3), (2.5, 2.5), (1, 1), (2, 2)),
    ])
    def test_cursor_snaps_around_the_point(self, window, ground, size, placed, origin, pointed):
        s = selector(window, ground, size)
        s.pointedPos = oe.Vec2(*placed)
        assert s.pointedPos == oe.Vec2(*pointed)
        assert cursor_origin(s) == origin
        assert len(s.getHeights()) == (size[0] + 1) * (size[1] + 1)

    def test_three_by_three_cursor_covers_cells_9_to_11_by_2_to_4(self, window, ground):
        s = selector(window, ground, (3, 3))
        s.pointedPos = oe.Vec2(10.7, 3.2)
        heights = s.getHeights()
        assert len(heights) == 16
        assert heights == [100.0 * x + y + 1 for x in range(9, 13) for y in range(2, 6)]

    @pytest.mark.parametrize("placed, pointed", [((-0.5, -1.5), (0, -1)), ((-2.7, 3.0), (-2, 3))])
    def test_truncation_goes_toward_zero(self, window, ground, placed, pointed):
        s = selector(window, ground)
        s.pointedPos = oe.Vec2(*placed)
        assert s.pointedPos == oe.Vec2(*pointed)

    @pytest.mark.parametrize("placed", [(float("nan"), 1.0), (1.0, float("inf"))])
    def test_points_that_are_not_finite_leave_the_cursor(self, window, ground, placed):
        s = selector(window, ground)
        s.pointedPos = oe.Vec2(3.5, 4.5)
        s.pointedPos = oe.Vec2(*placed)
        assert s.pointedPos == oe.Vec2(3, 4)

    def test_far_points_are_harmless(self, window, ground):
        s = selector(window, ground, (2, 2))
        s.pointedPos = oe.Vec2(3e38, -3e38)
        heights = s.getHeights()
        s.setHeights([5.0] * 9)
        s.setPointedColor(oe.Color(1, 2, 3))
        assert ground.getHeights() == coded_heights((16, 16))
        assert heights == [0.0] * 9


class TestEditing:
    def test_heights_round_trip_under_the_cursor(self, window, ground):
        s = selector(window, ground, (2, 2))
        s.pointedPos = oe.Vec2(5.0, 5.0)
        s.setHeights([float(i) for i in range(9)])
        for i in range(3):
            for j in range(3):
                assert ground.getHeights()[(4 + i) * 17 + 4 + j] == 3 * i + j
        assert ground.getHeights()[7 * 17 + 4] == 705.0
        assert s.getHeights() == [float(i) for i in range(9)]

    @pytest.mark.parametrize("size, count", [((1, 1), 9), ((2, 2), 4), ((2, 2), 10)])
    def test_height_list_of_the_wrong_length_is_refused(self, window, ground, size, count):
        s = selector(window, ground, size)
        s.pointedPos = oe.Vec2(5, 5)
        expected = (size[0] + 1) * (size[1] + 1)
        with pytest.raises(IndexError, match=f"^Wrong size of argument, expected size {expected}$"):
            s.setHeights([0.0] * count)
        assert ground.getHeights() == coded_heights((16, 16))

    @pytest.mark.parametrize("placed, inside", [
        ((0.0, 0.0), lambda i, j: i >= 1 and j >= 1),          # origin (-1, -1)
        ((16.0, 16.0), lambda i, j: i <= 1 and j <= 1),        # origin (15, 15): the far corner
        ((16.0, 3.0), lambda i, j: i <= 1),                    # origin (15, 2)
    ])
    def test_half_outside_cursor_touches_only_existing_vertices(self, window, ground, placed, inside):
        s = selector(window, ground, (2, 2))
        s.pointedPos = oe.Vec2(8.0, 8.0)
        before = s.getHeights()
        s.pointedPos = oe.Vec2(*placed)
        ox, oy = int(placed[0]) - 1, int(placed[1]) - 1
        heights = s.getHeights()
        for i in range(3):
            for j in range(3):
                expected = 100.0 * (ox + i) + oy + j + 1 if inside(i, j) else before[i * 3 + j]
                assert heights[i * 3 + j] == expected, (i, j)

        s.setHeights([-float(k) - 1 for k in range(9)])
        terrain = ground.getHeights()
        changed = {(k // 17, k % 17) for k, h in enumerate(terrain) if h != coded_heights((16, 16))[k]}
        assert changed == {(ox + i, oy + j) for i in range(3) for j in range(3) if inside(i, j)}
        for x, y in changed:
            assert terrain[x * 17 + y] == -float((x - ox) * 3 + (y - oy)) - 1

    def test_pointed_colour_paints_the_first_corner_of_each_covered_cell(self, window, ground):
        s = selector(window, ground, (2, 2))
        s.pointedPos = oe.Vec2(5.0, 5.0)
        s.setPointedColor(oe.Color(255, 0, 0))
        painted = {(k // 17, k % 17) for k, c in enumerate(ground.getColors()) if c.rgba != GREEN}
        assert painted == {(4, 4), (5, 4), (4, 5), (5, 5)}
        assert ground.getColors()[4 * 17 + 4] == oe.Color(255, 0, 0)

    def test_pointed_colour_half_outside(self, window, ground):
        s = selector(window, ground, (3, 3))
        s.pointedPos = oe.Vec2(16.0, 0.0)   # origin (15, -1): cells 15..17 x -1..1
        s.setPointedColor(oe.Color(1, 2, 3))
        painted = {(k // 17, k % 17) for k, c in enumerate(ground.getColors()) if c.rgba != GREEN}
        assert painted == {(15, 0), (15, 1), (16, 0), (16, 1)}

    def test_zero_sized_cursor_paints_nothing(self, window, ground):
        s = selector(window, ground, (0, 0))
        s.pointedPos = oe.Vec2(3, 3)
        s.setPointedColor(oe.Color(1, 2, 3))
        assert all(c.rgba == GREEN for c in ground.getColors())
        assert s.color == oe.Color()
        assert s.getHeights() == [304.0]


class TestColourAndSize:
    def test_colour_round_trip(self, window, ground):
        s = selector(window, ground, (2, 2))
        s.color = oe.Color(10, 20, 30, 40)
        assert s.color.rgba == (10, 20, 30, 40)

    def test_size_change_resets_the_colour_and_keeps_the_centre(self, window, ground):
        s = selector(window, ground, (3, 3))
        s.pointedPos = oe.Vec2(10.7, 3.2)
        s.color = oe.Color(255, 0, 0, 128)
        s.size = oe.iVec2(2, 2)
        assert s.size == oe.iVec2(2, 2)
        assert s.color.rgba == CURSOR
        assert s.pointedPos == oe.Vec2(10, 3)
        assert cursor_origin(s) == (9, 2)
        assert len(s.getHeights()) == 9

    def test_same_size_keeps_the_colour(self, window, ground):
        s = selector(window, ground, (2, 2))
        s.color = oe.Color(255, 0, 0, 128)
        s.size = oe.iVec2(2, 2)
        assert s.color.rgba == (255, 0, 0, 128)

    def test_negative_size_is_refused_and_nothing_changes(self, window, ground):
        s = selector(window, ground, (2, 2))
        s.pointedPos = oe.Vec2(5, 5)
        s.color = oe.Color(255, 0, 0, 128)
        with pytest.raises(ValueError, match=re.escape("Wrong number of cells, expected non-negative counts, got (-2, 2)")):
            s.size = oe.iVec2(-2, 2)
        assert (s.size, s.pointedPos, s.color.rgba) == (oe.iVec2(2, 2), oe.Vec2(5, 5), (255, 0, 0, 128))


class TestDrawing:
    def test_overlay_darkens_the_covered_cells_on_raised_ground(self, window):
        # Ground at height 2: a cursor that did not copy the relief would be hidden under it.
        hm = window.create(oe.Heightmap, oe.iVec2(4, 4), [2.0] * 25)
        s = selector(window, hm, (2, 1))
        s.pointedPos = oe.Vec2(2.5, 2.5)   # origin (1, 2): cells (1, 2) and (2, 2)
        view = View.top_down(window, 2, 2, 8)
        run_frames(window, 3)
        frame = window.captureFrame()
        darkened = tuple(round(c * (1 - 80 / 255)) for c in GREEN[:3])
        for x, y in [(1.5, 2.5), (2.5, 2.5), (1.2, 2.8)]:
            assert near(pixel(frame, *view.pixel_of((x, y, 2)))[:3], darkened), (x, y)
        for x, y in [(0.5, 2.5), (3.5, 2.5), (1.5, 1.5), (2.5, 3.5)]:
            assert near(pixel(frame, *view.pixel_of((x, y, 2))), GREEN), (x, y)

    def test_painting_shows_at_the_next_frame(self, window):
        hm = window.create(oe.Heightmap, oe.iVec2(4, 4))
        s = selector(window, hm, (1, 1))
        s.pointedPos = oe.Vec2(0.5, 0.5)
        s.color = oe.Color(0, 0, 0, 0)
        view = View.top_down(window, 2, 2, 8)
        seen = []

        def each_frame(frame):
            if frame == 1:
                s.setPointedColor(oe.Color(200, 40, 30))
            if frame == 3:
                seen.append(window.captureFrame())

        run_frames(window, 4, each_frame)
        assert near(pixel(seen[0], *view.pixel_of((0.5, 0.5, 0))), (200, 40, 30, 255))
        assert near(pixel(seen[0], *view.pixel_of((1.5, 0.5, 0))), GREEN)


class TestMouse:
    def test_cursor_follows_the_pointer_unless_fixed(self, window):
        from input_driver import x11_window

        window.create(oe.EventManager)
        hm = window.create(oe.Heightmap, oe.iVec2(12, 12))
        following = window.create(oe.HeightmapSelector, hm)
        fixed = selector(window, hm)
        fixed.pointedPos = oe.Vec2(1.5, 1.5)
        View(window, (6, -4, 10), (0, 10, -10))
        target = (200, 90)
        state = {}

        def each_frame(frame):
            if frame == 1:
                # Through another spot first, so that the pointer really moves even if an earlier
                # test left it at the target.
                move = ["mousemove", "--sync", "--window", str(x11_window(window))]
                state["mover"] = subprocess.Popen(["xdotool", *move, "10", "10", *move, *map(str, target)])
            mover = state.get("mover")
            if mover is not None and mover.poll() is not None:
                state["settled"] = state.get("settled", 0) + 1
                if state["settled"] == 4:
                    picked = window.camera.screenToWorldPos(oe.iVec2(*target))
                    state["expected"] = oe.Vec2(int(picked.x), int(picked.y))
                    state["followed"] = following.pointedPos
                    window.close()

        run_frames(window, 300, each_frame)
        assert "expected" in state, "the pointer never reached the window"
        assert not hm.isOutsideBounds(state["expected"])
        assert state["followed"] == state["expected"]
        assert fixed.pointedPos == oe.Vec2(1, 1)
