"""Terrain chunks outside the camera's frustum are not drawn, and that changes no pixel: frames
drawn with culling are compared, byte for byte, with frames of the same view drawn unculled."""
import math

import pytest

import omraengine as oe
from support import run_frames
from terrain_view import solid_png

CELLS = 160


def hills(n):
    return [2 * math.sin(x * 0.13) * math.cos(y * 0.09) for x in range(n + 1) for y in range(n + 1)]


def patches(n):
    """Texture ids in 12-cell patches: two textures, plain colour and an id without a texture."""
    return [((x // 12) + 2 * (y // 12)) % 4 - 1 for x in range(n) for y in range(n)]


@pytest.fixture
def textured_terrain(window, tmp_path):
    hm = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS), hills(CELLS), patches(CELLS))
    hm.loadTexture(solid_png(tmp_path / "sand.png", (200, 180, 90)))
    hm.loadTexture(solid_png(tmp_path / "rock.png", (110, 110, 120)))
    return hm


def culled_and_unculled(window, hm, edit=None):
    """Two frames of the same view, the first culled and the second not, and the chunks each drew."""
    frames, drawn = {}, {}

    def each_frame(frame):
        if frame == 1 and edit is not None:
            edit()
        if frame == 3:
            frames["culled"], drawn["culled"] = window.captureFrame(), hm.drawnChunks
            hm.frustumCulling = False
        if frame == 5:
            frames["unculled"], drawn["unculled"] = window.captureFrame(), hm.drawnChunks

    run_frames(window, 6, each_frame)
    return frames, drawn


def strategy_camera(window, hm, aim, theta=-90.0, radius=15.0):
    camera = oe.HeightmapCamera(hm)
    camera.aim2DPosition = oe.Vec2(*aim)
    camera.theta = theta
    camera.radius = radius
    window.camera = camera
    return camera


CHUNKS = math.ceil(CELLS / oe.Heightmap.chunkCells) ** 2


@pytest.mark.parametrize("aim, theta, radius", [
    ((80, 80), -90.0, 15.0),   # the default strategy view, mid-map
    ((3, 150), 0.0, 15.0),      # at a border, looking along it
    ((40, 120), 45.0, 60.0),    # far out, many chunks at the frustum's edges
], ids=["default", "border", "far"])
def test_culling_changes_no_pixel(window, textured_terrain, aim, theta, radius):
    strategy_camera(window, textured_terrain, aim, theta, radius)
    frames, drawn = culled_and_unculled(window, textured_terrain)
    assert drawn["unculled"] == CHUNKS
    assert 0 < drawn["culled"] < CHUNKS
    assert frames["culled"] == frames["unculled"]


def test_a_peak_outside_the_ground_view_is_still_drawn(window, textured_terrain):
    # Ground far behind the view's foot rises into view: its chunk is seen for its height alone.
    hm = textured_terrain
    heights = hm.getHeights()
    for x in range(60, 100):
        for y in range(150, 161):
            heights[x * (CELLS + 1) + y] = 40.0
    hm.setHeights(heights)
    strategy_camera(window, hm, (80, 40))
    frames, drawn = culled_and_unculled(window, hm)
    assert drawn["culled"] < CHUNKS
    assert frames["culled"] == frames["unculled"]


def test_a_brush_edit_in_view_changes_no_pixel_against_the_unculled_drawing(window, textured_terrain):
    hm = textured_terrain
    strategy_camera(window, hm, (64, 64))

    def brush():
        for x in range(60, 68):
            for y in range(60, 68):
                hm.setHeight(oe.iVec2(x, y), 3.0)
                hm.setTextureID(oe.iVec2(x, y), 0)

    before = hm.meshChunkRebuilds, hm.indexChunkRebuilds
    frames, _ = culled_and_unculled(window, hm, brush)
    # The brush straddles the corner of four chunks; the two cells behind it in x and y (whose
    # normals it moves) are in the same four.
    assert (hm.meshChunkRebuilds - before[0], hm.indexChunkRebuilds - before[1]) == (4, 4)
    assert frames["culled"] == frames["unculled"]
