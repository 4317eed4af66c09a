"""Heightmap grid: storage order, queries and their bounds, setters and their ranges, normals,
resizing, and the refusal of lists and sizes the grid cannot hold."""
import math
import re
import subprocess
import sys

import numpy as np
import pytest

import omraengine as oe
from support import run_frames

GREEN = (64, 135, 45, 255)
WRONG_SIZE = "Wrong size of argument, expected size {}"
SQRT_HALF = math.sqrt(0.5)
# The colours follow 24 bytes a vertex of positions and normals, six vertices a cell: the most
# cells whose colours start below 2 GiB, where llvmpipe's 32-bit attribute offsets end.
MAX_CELLS = (2 ** 31 - 1) // (6 * 24)


def terrain(window, cells, *lists):
    return window.create(oe.Heightmap, oe.iVec2(*cells), *lists)


def coded_heights(cells):
    """Heights that name their vertex: h(x, y) = 100 x + y."""
    nx, ny = cells[0] + 1, cells[1] + 1
    return [100.0 * x + y for x in range(nx) for y in range(ny)]


def too_many_cells(cx, cy):
    return (f"Wrong number of cells, a terrain holds at most {MAX_CELLS} cells (the last attribute of its vertex buffer "
            f"must start within 2 GiB), got {cx} x {cy}")


def vec3(v):
    return (v.x, v.y, v.z)


def assert_vec3(actual, expected, tolerance=1e-4):
    assert vec3(actual) == pytest.approx(expected, abs=tolerance)


class TestConstruction:
    def test_defaults_of_a_two_by_three_terrain(self, window):
        hm = terrain(window, (2, 3))
        assert hm.getNbVertices() == oe.iVec2(3, 4)
        assert hm.getNbCells() == oe.iVec2(2, 3)
        assert hm.maxCoord == oe.Vec2(2, 3)
        assert hm.getHeights() == [0.0] * 12
        assert [c.rgba for c in hm.getColors()] == [GREEN] * 12
        assert hm.getTextureIDs() == [-1] * 6
        assert hm.getNavigation() == [True] * 6
        assert (hm.smoothNormals, hm.smoothColors, hm.wireframe, hm.noNormalInShader) == (True, False, False, False)
        assert hm.originOffset == oe.Vec3(0, 0, 0)
        assert hm.window is window

    def test_given_heights_and_texture_ids(self, window):
        heights = coded_heights((2, 3))
        hm = terrain(window, (2, 3), heights, [0, 1, 2, 3, 4, 5])
        assert hm.getHeights() == heights
        assert hm.getTextureIDs() == [0, 1, 2, 3, 4, 5]
        assert hm.getNavigation() == [True] * 6

    @pytest.mark.parametrize("cells", [(0, 0), (0, 3), (3, 0)])
    def test_terrain_without_cells(self, window, cells):
        hm = terrain(window, cells)
        assert hm.getNbVertices() == oe.iVec2(cells[0] + 1, cells[1] + 1)
        assert hm.getTextureIDs() == []
        assert hm.isOutsideBounds(oe.Vec2(0, 0))
        run_frames(window, 2)

    @pytest.mark.parametrize("lists, expected", [
        (([0.0] * 11,), 12),
        (([0.0] * 13,), 12),
        (([],), 12),
        (([0.0] * 12, [-1] * 5), 6),
        (([0.0] * 12, [-1] * 7), 6),
    ], ids=["heights short", "heights long", "heights empty", "ids short", "ids long"])
    def test_lists_of_the_wrong_length_are_refused(self, window, lists, expected):
        with pytest.raises(IndexError, match=f"^{WRONG_SIZE.format(expected)}$"):
            oe.Heightmap(window, oe.iVec2(2, 3), *lists)
        assert window.getElements() == []

    @pytest.mark.parametrize("cells", [(-1, 2), (2, -1), (-5, -5)])
    @pytest.mark.parametrize("lists", [(), ([0.0] * 4,), ([0.0] * 4, [-1])], ids=["size", "heights", "ids"])
    def test_negative_cell_counts_are_refused(self, window, cells, lists):
        with pytest.raises(ValueError, match=r"^Wrong number of cells, expected non-negative counts, got \(-?\d+, -?\d+\)$"):
            oe.Heightmap(window, oe.iVec2(*cells), *lists)

    def test_grid_too_large_for_32_bit_vertex_numbers_is_refused(self, window):
        with pytest.raises(ValueError, match="^" + re.escape(too_many_cells(65536, 65536)) + "$"):
            oe.Heightmap(window, oe.iVec2(65536, 65536))

    def test_a_grid_without_cells_but_too_many_vertices_is_refused(self):
        """A side of 0 cells once sized lists of billions of vertices (22 GB before the kernel
        killed the process): in a child whose address space is capped, as the oversized grids."""
        sizes = [(0, 2_000_000_000), (2_000_000_000, 0), (0, 2 * MAX_CELLS + 2)]
        child = subprocess.run([sys.executable, "-c", CAPPED_CHILD.format(sizes=sizes)], capture_output=True, text=True,
                               timeout=120)
        assert child.returncode == 0, child.stdout + child.stderr[-2000:]
        expected = [f"Wrong number of cells, a terrain holds at most {2 * MAX_CELLS + 2} vertices, got {x} x {y}"
                    for x, y in sizes]
        assert child.stdout.splitlines() == expected

    def test_integer_arguments_refuse_floats(self, window):
        hm = terrain(window, (2, 2))
        with pytest.raises(TypeError, match=re.escape("setTextureIDs(): incompatible function arguments.")):
            hm.setTextureIDs([0.5] * 4)
        with pytest.raises(TypeError, match=re.escape("setHeights(): incompatible function arguments.")):
            hm.setHeights(["1"] * 9)


class TestStorageOrder:
    """Vertex (1, 2) of a 2 x 3-cell grid is element 1 x 4 + 2 = 6; cell (1, 2) is element 1 x 3 + 2 = 5."""

    @pytest.mark.parametrize("setter, getter, value, index, unchanged", [
        ("setHeight", "getHeights", 7.5, 6, 0.0),
        ("setColor", "getColors", oe.Color(255, 0, 0), 6, oe.Color(*GREEN)),
        ("setTextureID", "getTextureIDs", 4, 5, -1),
        ("setIsNavigable", "getNavigation", False, 5, True),
    ])
    def test_element_of_position(self, window, setter, getter, value, index, unchanged):
        hm = terrain(window, (2, 3))
        getattr(hm, setter)(oe.iVec2(1, 2), value)
        values = getattr(hm, getter)()
        assert values[index] == value
        assert all(v == unchanged for i, v in enumerate(values) if i != index)

    def test_lists_are_copied_in_and_out(self, window):
        heights = coded_heights((2, 3))
        hm = terrain(window, (2, 3), heights)
        heights[0] = 99.0
        hm.getHeights()[1] = 99.0
        colors = hm.getColors()
        colors[0].r = 1
        assert hm.getHeights() == coded_heights((2, 3))
        assert hm.getColors()[0].rgba == GREEN

    @pytest.mark.parametrize("setter, getter, value", [
        ("setHeights", "getHeights", [float(i) for i in range(12)]),
        ("setColors", "getColors", [oe.Color(i, 2 * i, 3 * i) for i in range(12)]),
        ("setTextureIDs", "getTextureIDs", [3, -1, 0, 7, 1, 2]),
        ("setNavigation", "getNavigation", [True, False, False, True, False, True]),
    ])
    def test_whole_list_round_trip(self, window, setter, getter, value):
        hm = terrain(window, (2, 3))
        getattr(hm, setter)(value)
        assert getattr(hm, getter)() == value

    @pytest.mark.parametrize("setter, getter, value, expected", [
        ("setHeights", "getHeights", [1.0] * 13, 12),
        ("setHeights", "getHeights", [1.0] * 11, 12),
        ("setColors", "getColors", [oe.Color()] * 6, 12),
        ("setTextureIDs", "getTextureIDs", [0] * 12, 6),
        ("setNavigation", "getNavigation", [False] * 7, 6),
        ("setNavigation", "getNavigation", [], 6),
    ])
    def test_whole_list_of_the_wrong_length_is_refused(self, window, setter, getter, value, expected):
        hm = terrain(window, (2, 3))
        before = getattr(hm, getter)()
        with pytest.raises(IndexError, match=f"^{WRONG_SIZE.format(expected)}$"):
            getattr(hm, setter)(value)
        assert getattr(hm, getter)() == before

    @pytest.mark.parametrize("cells", [(2, 3), (5, 1), (0, 0)])
    def test_arrays_hold_the_lists_x_major_in_the_grids_shape(self, window, cells):
        hm = terrain(window, cells, coded_heights(cells))
        hm.setNavigation([(i * 7) % 3 != 0 for i in range(cells[0] * cells[1])])
        heights, navigation = hm.getHeightArray(), hm.getNavigationArray()
        assert (heights.dtype, heights.shape) == (np.float32, (cells[0] + 1, cells[1] + 1))
        assert (navigation.dtype, navigation.shape) == (np.bool_, cells)
        assert heights.ravel().tolist() == hm.getHeights()
        assert navigation.ravel().tolist() == hm.getNavigation()
        if cells == (2, 3):
            assert heights[1, 2] == 102.0 and not navigation[0, 0] and navigation[0, 1]

    def test_arrays_are_copies(self, window):
        hm = terrain(window, (2, 3))
        hm.getHeightArray()[:] = 5.0
        hm.getNavigationArray()[:] = False
        assert hm.getHeights() == [0.0] * 12 and hm.getNavigation() == [True] * 6

    def test_navigation_one_flag_too_many_on_four_by_four(self, window):
        hm = terrain(window, (4, 4))
        with pytest.raises(IndexError, match="^Wrong size of argument, expected size 16$"):
            hm.setNavigation([False] * 17)
        assert hm.getNavigation() == [True] * 16


class TestQueries:
    @pytest.mark.parametrize("pos, expected", [
        ((0.0, 0.0), 0.0),
        ((0.5, 0.5), 1.5),
        ((0.25, 0.0), 0.25),
        ((0.0, 0.75), 1.5),
        ((1.0, 0.0), 1.0),
        ((0.5, 1.0), 2.5),
        ((0.99, 0.99), 0.99 * 1 * 0.01 + 0.01 * 0.99 * 2 + 0.99 * 0.99 * 3),
    ])
    def test_bilinear_height(self, window, pos, expected):
        # h(0,0)=0, h(1,0)=1, h(0,1)=2, h(1,1)=3 on a 2 x 2-cell grid (3 x 3 vertices, x-major).
        hm = terrain(window, (2, 2), [0, 2, 4, 1, 3, 5, 2, 4, 6])
        assert hm.getHeight(oe.Vec2(*pos)) == pytest.approx(expected, rel=1e-6)

    INSIDE = [(0.0, 0.0), (1.5, 2.5), (1.999, 2.999), (0.0, 2.5)]
    OUTSIDE = [(2.0, 1.0), (1.0, 3.0), (2.0, 3.0), (-0.001, 1.0), (1.0, -0.5), (-3.0, 0.0), (1e9, 1.0),
               (math.nan, 1.0), (1.0, math.inf), (-math.inf, 0.0)]

    @pytest.mark.parametrize("pos", INSIDE)
    def test_inside_points_have_a_containing_cell(self, window, pos):
        hm = terrain(window, (2, 3), [5.0] * 12, list(range(6)))
        cell = (int(pos[0]), int(pos[1]))
        hm.setIsNavigable(oe.iVec2(*cell), False)
        hm.setColor(oe.iVec2(*cell), oe.Color(1, 2, 3))
        p = oe.Vec2(*pos)
        assert not hm.isOutsideBounds(p)
        assert hm.getHeight(p) == 5.0
        assert hm.getTextureID(p) == cell[0] * 3 + cell[1]
        assert hm.getIsNavigable(p) is False
        assert hm.getColor(p).rgba == (1, 2, 3, 255)

    @pytest.mark.parametrize("pos", OUTSIDE)
    def test_outside_points_read_neutral_values(self, window, pos):
        hm = terrain(window, (2, 3), [5.0] * 12, [2] * 6)
        p = oe.Vec2(*pos)
        assert hm.isOutsideBounds(p)
        assert hm.getHeight(p) == 0.0
        assert hm.getTextureID(p) == 0
        assert hm.getIsNavigable(p) is False
        assert hm.getColor(p) == oe.Color()
        assert_vec3(hm.getCellNormal(p), (0, 0, 1))
        assert hm.getTexture(p) is None

    def test_texture_id_outside_reads_zero_not_minus_one(self, window):
        hm = terrain(window, (2, 2))
        assert hm.getTextureID(oe.Vec2(-1, 0)) == 0
        assert hm.getTextureID(oe.Vec2(0.5, 0.5)) == -1


class TestSetterRanges:
    def test_far_corner_vertex_is_in_the_vertex_range(self, window):
        hm = terrain(window, (2, 3))
        hm.setHeight(oe.iVec2(2, 3), 5.0)
        hm.setColor(oe.iVec2(2, 3), oe.Color(9, 9, 9))
        assert hm.getHeights()[11] == 5.0
        assert hm.getColors()[11] == oe.Color(9, 9, 9)

    @pytest.mark.parametrize("setter, getter, value, pos", [
        ("setHeight", "getHeights", 5.0, (3, 0)),
        ("setHeight", "getHeights", 5.0, (0, 4)),
        ("setHeight", "getHeights", 5.0, (-1, 0)),
        ("setColor", "getColors", oe.Color(1, 1, 1), (3, 3)),
        ("setColor", "getColors", oe.Color(1, 1, 1), (0, -1)),
        ("setTextureID", "getTextureIDs", 1, (2, 0)),
        ("setTextureID", "getTextureIDs", 1, (0, 3)),
        ("setTextureID", "getTextureIDs", 1, (-1, -1)),
        ("setIsNavigable", "getNavigation", False, (2, 2)),
        ("setIsNavigable", "getNavigation", False, (1, 3)),
        ("setIsNavigable", "getNavigation", False, (-2147483648, 0)),
    ])
    def test_positions_outside_the_range_are_ignored(self, window, setter, getter, value, pos):
        hm = terrain(window, (2, 3))
        before = getattr(hm, getter)()
        getattr(hm, setter)(oe.iVec2(*pos), value)
        assert getattr(hm, getter)() == before


class TestNormals:
    def test_flat_ground_points_up(self, window):
        hm = terrain(window, (3, 2))
        for x in range(4):
            for y in range(3):
                assert_vec3(hm.getVertexNormal(oe.iVec2(x, y)), (0, 0, 1), 0)
        for x, y in [(0.5, 0.5), (2.9, 1.9), (1.0, 1.0)]:
            assert_vec3(hm.getCellNormal(oe.Vec2(x, y)), (0, 0, 1), 1e-6)

    @pytest.mark.parametrize("vertex", [(0, 2), (1, 0), (2, 2), (3, 4), (4, 1)])
    def test_slope_h_equals_x(self, window, vertex):
        # Interior vertices take central differences (sx = 2); the border ones one-sided
        # differences over 1: both give the same tangent on a plane.
        cells = (4, 4)
        hm = terrain(window, cells, [float(x) for x in range(5) for _ in range(5)])
        assert_vec3(hm.getVertexNormal(oe.iVec2(*vertex)), (-SQRT_HALF, 0, SQRT_HALF))

    def test_cell_normal_of_the_slope_is_not_normalised_again(self, window):
        hm = terrain(window, (4, 4), [float(x) for x in range(5) for _ in range(5)])
        normal = hm.getCellNormal(oe.Vec2(1.5, 2.5))
        assert_vec3(normal, (-2 / 3, 0, 2 / 3))
        assert math.hypot(normal.x, normal.z) == pytest.approx(math.sqrt(8) / 3, abs=1e-5)

    def test_one_sided_difference_where_a_neighbour_has_the_centre_height(self, window):
        # Along x: 0, 0, 1. At x = 1, xm equals the centre: sx = 1 and the tangent is (1, 0, 1).
        hm = terrain(window, (2, 1), [0.0, 0.0, 0.0, 0.0, 1.0, 1.0])
        tx = (SQRT_HALF, 0, SQRT_HALF)
        assert_vec3(hm.getVertexNormal(oe.iVec2(1, 0)), (-tx[2], 0, tx[0]))

    @pytest.mark.parametrize("vertex", [(-1, 0), (5, 0), (0, 5), (2147483647, 2147483647)])
    def test_vertex_normal_outside_the_range_points_up(self, window, vertex):
        hm = terrain(window, (4, 4), [float(x) for x in range(5) for _ in range(5)])
        assert_vec3(hm.getVertexNormal(oe.iVec2(*vertex)), (0, 0, 1), 0)

    def test_normals_change_at_the_next_frame_not_at_the_edit(self, window):
        hm = terrain(window, (4, 4))
        hm.setHeights([float(x) for x in range(5) for _ in range(5)])
        assert_vec3(hm.getVertexNormal(oe.iVec2(2, 2)), (0, 0, 1), 0)
        seen = []
        run_frames(window, 1, lambda frame: seen.append(vec3(hm.getVertexNormal(oe.iVec2(2, 2)))))
        assert seen[0] == pytest.approx((-SQRT_HALF, 0, SQRT_HALF), abs=1e-4)

    def test_apply_edits_rebuilds_at_once(self, window):
        hm = terrain(window, (4, 4))
        hm.setHeight(oe.iVec2(2, 2), 1.0)
        hm.applyEdits()
        assert vec3(hm.getVertexNormal(oe.iVec2(1, 2)))[0] < 0

    @pytest.mark.parametrize("prop", ["smoothNormals", "smoothColors"])
    def test_smooth_switches_read_back(self, window, prop):
        hm = terrain(window, (2, 2))
        initial = getattr(hm, prop)
        setattr(hm, prop, initial)
        assert getattr(hm, prop) == initial
        setattr(hm, prop, not initial)
        assert getattr(hm, prop) == (not initial)


class TestResize:
    def four_by_four(self, window):
        hm = terrain(window, (4, 4), coded_heights((4, 4)), list(range(16)))
        for x in range(5):
            for y in range(5):
                hm.setColor(oe.iVec2(x, y), oe.Color(x, y, 7))
        hm.setNavigation([(x + y) % 2 == 0 for x in range(4) for y in range(4)])
        return hm

    @pytest.mark.parametrize("rect", [(1, 1, 2, 2), (0, 0, 6, 6), (-1, -2, 3, 4), (3, 0, 3, 2), (10, 10, 2, 1),
                                      (-2147483648, 2147483647, 1, 1)])
    def test_new_vertex_i_j_is_old_vertex_x0_plus_i_y0_plus_j(self, window, rect):
        hm = self.four_by_four(window)
        x0, y0, cx, cy = rect
        hm.resize(oe.iVec4(*rect))
        assert hm.getNbCells() == oe.iVec2(cx, cy)

        def old_vertex(i, j):
            x, y = x0 + i, y0 + j
            return (x, y) if 0 <= x <= 4 and 0 <= y <= 4 else None

        def old_cell(i, j):
            x, y = x0 + i, y0 + j
            return (x, y) if 0 <= x < 4 and 0 <= y < 4 else None

        heights, colors = hm.getHeights(), hm.getColors()
        for i in range(cx + 1):
            for j in range(cy + 1):
                old = old_vertex(i, j)
                index = i * (cy + 1) + j
                assert heights[index] == (100.0 * old[0] + old[1] if old else 0.0)
                assert colors[index].rgba == ((old[0], old[1], 7, 255) if old else GREEN)
        ids, navigation = hm.getTextureIDs(), hm.getNavigation()
        for i in range(cx):
            for j in range(cy):
                old = old_cell(i, j)
                index = i * cy + j
                assert ids[index] == (old[0] * 4 + old[1] if old else -1)
                assert navigation[index] == ((old[0] + old[1]) % 2 == 0 if old else True)

    def test_resize_by_size_keeps_the_part_at_the_origin(self, window):
        hm = self.four_by_four(window)
        hm.resize(oe.iVec2(6, 6))
        assert hm.getNbVertices() == oe.iVec2(7, 7)
        assert hm.getHeights()[4 * 7 + 4] == 404.0
        assert hm.getHeights()[5 * 7 + 5] == 0.0
        hm.resize(oe.iVec2(1, 2))
        assert hm.getHeights() == [0.0, 1.0, 2.0, 100.0, 101.0, 102.0]

    def test_resize_rebuilds_at_once(self, window):
        hm = terrain(window, (2, 2))
        hm.setHeights([float(x) for x in range(3) for _ in range(3)])
        hm.resize(oe.iVec2(4, 4))
        assert_vec3(hm.getVertexNormal(oe.iVec2(1, 1)), (-SQRT_HALF, 0, SQRT_HALF))
        assert_vec3(hm.getVertexNormal(oe.iVec2(4, 4)), (0, 0, 1))
        run_frames(window, 2)

    @pytest.mark.parametrize("arg", [oe.iVec2(-1, 3), oe.iVec4(0, 0, 2, -3)])
    def test_negative_size_is_refused_and_nothing_changes(self, window, arg):
        hm = self.four_by_four(window)
        with pytest.raises(ValueError, match=r"^Wrong number of cells, expected non-negative counts"):
            hm.resize(arg)
        assert hm.getNbCells() == oe.iVec2(4, 4)
        assert hm.getHeights() == coded_heights((4, 4))


# The start of a child whose address space is capped at 3 GiB beyond what it maps already
# (under the address sanitizer, its shadow), with a window: a regression that sizes a huge grid
# fails the child, not the suite, and cannot take the machine's memory.
CAPPED_WINDOW = """
import re, resource
import omraengine as oe
with open("/proc/self/status") as status:
    mapped = int(re.search(r"VmSize:\\s*(\\d+) kB", status.read()).group(1)) << 10
resource.setrlimit(resource.RLIMIT_AS, (mapped + (3 << 30), mapped + (3 << 30)))
context = oe.Context()
window = oe.Window_(oe.iVec2(320, 240))
"""

# Each size of `sizes` given to a terrain; prints each error.
CAPPED_CHILD = CAPPED_WINDOW + """
for cells in {sizes}:
    try:
        oe.Heightmap(window, oe.iVec2(*cells))
        print("accepted", cells, flush=True)
    except ValueError as error:
        print(error, flush=True)
"""


# A 4096 x 4096 terrain once took 5 GB and crashed llvmpipe in its second frame, as does every
# grid whose colours start at 2 GiB or beyond. Each entry point refuses such a grid before it
# sizes anything; a refused resize leaves the terrain as it was, drawn in the two frames that
# follow. In a capped child.
OVERSIZED_SIZES = [(4096, 4096), (3862, 3862), (MAX_CELLS + 1, 1)]
OVERSIZED_CHILD = CAPPED_WINDOW + f"""
SIZES = {OVERSIZED_SIZES}
hm = window.create(oe.Heightmap, oe.iVec2(4, 4))
for cells in SIZES:
    for name, attempt in [
        ("size", lambda: window.create(oe.Heightmap, oe.iVec2(*cells))),
        ("heights", lambda: window.create(oe.Heightmap, oe.iVec2(*cells), [])),
        ("ids", lambda: window.create(oe.Heightmap, oe.iVec2(*cells), [], [])),
        ("resize", lambda: hm.resize(oe.iVec2(*cells))),
        ("resize rect", lambda: hm.resize(oe.iVec4(1, 1, *cells))),
    ]:
        try:
            attempt()
            print(name, "accepted", flush=True)
        except ValueError as error:
            print(name, error, flush=True)
window.run(2, 1)
print("kept", hm.getNbCells().x, hm.getNbCells().y, len(window.getElements()), hm.drawnChunks, flush=True)
"""


def test_grids_whose_mesh_the_driver_cannot_draw_are_refused_by_every_entry_point():
    child = subprocess.run([sys.executable, "-c", OVERSIZED_CHILD], capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, child.stdout + child.stderr[-2000:]
    names = ["size", "heights", "ids", "resize", "resize rect"]
    expected = [f"{name} {too_many_cells(*cells)}" for cells in OVERSIZED_SIZES for name in names]
    assert child.stdout.splitlines() == expected + ["kept 4 4 1 1"]
    assert oe.Heightmap.maxCells == MAX_CELLS == 14913080



CLOSED = "This window is closed: its main loop has ended and its SDL window no longer exists"


class TestAfterTheWindowClosed:
    def test_no_terrain_on_a_closed_window(self, window):
        run_frames(window, 1)
        with pytest.raises(RuntimeError, match=f"^{re.escape(CLOSED)}$"):
            oe.Heightmap(window, oe.iVec2(2, 2))

    def test_data_stays_editable_and_queries_answer(self, window):
        hm = terrain(window, (2, 2))
        run_frames(window, 1)
        hm.setHeights([float(x) for x in range(3) for _ in range(3)])
        hm.setTextureID(oe.iVec2(1, 1), 2)
        hm.applyEdits()
        hm.resize(oe.iVec4(1, 0, 3, 2))
        assert hm.getNbCells() == oe.iVec2(3, 2)
        assert hm.getHeight(oe.Vec2(0.5, 1.0)) == pytest.approx(1.5)
        assert hm.getTextureIDs()[1] == 2
        assert_vec3(hm.getVertexNormal(oe.iVec2(0, 1)), (-SQRT_HALF, 0, SQRT_HALF))
        with pytest.raises(RuntimeError, match="^Trying to access OpenGL functions"):
            hm.loadTexture("anything.png")
