"""What windows do with the OpenGL context they share: each draws and reads back with its own
viewport, and a window dropped without running releases what it owns of OpenGL."""
import gc

import pytest

import omraengine as oe
from support import SMALL, run_frames
from terrain_view import View, near, pixel

GREEN = (64, 135, 45, 255)


def resident_kilobytes():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS line")


class TestSharedViewport:
    @pytest.mark.parametrize("second_window_made", ["before the run", "during the run"])
    def test_a_second_window_leaves_the_first_ones_picture_and_picking(self, context, second_window_made):
        first = oe.Window_(SMALL)
        first.create(oe.Heightmap, oe.iVec2(40, 40))
        view = View.top_down(first, 20, 20, 10)
        others = []
        if second_window_made == "before the run":
            others.append(oe.Window_(oe.iVec2(160, 120)))
        picked = []

        def each_frame(frame):
            if frame == 1 and not others:
                others.append(oe.Window_(oe.iVec2(160, 120)))
            if frame == 3:
                picked.append(first.camera.screenToWorldPos(oe.iVec2(300, 20)))

        run_frames(first, 4, each_frame)
        frame = first.captureFrame()
        assert frame[0] == SMALL
        # The corner away from the origin: outside a smaller window's viewport.
        for column, row in [(315, 5), (5, 5), (160, 120), (315, 235)]:
            assert near(pixel(frame, column, row), GREEN), (column, row)
        x, y = view.project((picked[0].x, picked[0].y, 0.0))
        assert (x, y) == (pytest.approx(300.5, abs=1.0), pytest.approx(20.5, abs=1.0))


def drop_window_and_terrain():
    window = oe.Window_(oe.iVec2(640, 480))
    window.create(oe.Heightmap, oe.iVec2(64, 64))
    del window


def drop_window_then_its_terrain():
    window = oe.Window_(oe.iVec2(640, 480))
    terrain = window.create(oe.Heightmap, oe.iVec2(64, 64))
    del window
    gc.collect()
    del terrain


class TestDroppedWindows:
    # A leaked window leaks its camera's frame buffers and its components: a 64 x 64 terrain
    # alone holds about 2.5 MB of vertex data.
    @pytest.mark.parametrize("drop", [drop_window_and_terrain, drop_window_then_its_terrain])
    def test_fifty_dropped_windows_do_not_grow_the_process(self, context, drop):
        for _ in range(5):
            drop()
        gc.collect()
        before = resident_kilobytes()
        for _ in range(50):
            drop()
        gc.collect()
        # Names left waiting by the last drop go when a window makes the context current again.
        oe.Window_(oe.iVec2(64, 48))
        growth_mb = (resident_kilobytes() - before) / 1024
        assert growth_mb < 40


def test_the_window_shows_exactly_the_frame_a_capture_returns(window):
    """The scene is drawn off-screen and then put on the window: what the X server shows must be
    that frame, pixel for pixel, as `captureFrame` gives it."""
    from input_driver import displayed_pixels

    corners = 9 * 9
    heights = [((i * 7) % 5) * 0.3 for i in range(corners)]
    colors = [oe.Color((i * 37) % 256, (i * 91) % 256, (i * 53) % 256) for i in range(corners)]
    terrain = window.create(oe.Heightmap, oe.iVec2(8, 8), heights)
    terrain.setColors(colors)
    View(window, (4.0, -4.0, 7.0), (0.0, 1.0, -0.9))
    seen = []

    def look(index):
        if index >= 3:
            seen.append((window.captureFrame(), displayed_pixels(window)))

    run_frames(window, 6, look)
    (size, data), shown = seen[-1]
    assert seen[-2][0] == seen[-1][0], "the scene should be still by then"
    captured = [[tuple(data[(y * size.x + x) * 4:(y * size.x + x) * 4 + 3]) for x in range(size.x)] for y in range(size.y)]
    assert len(set(map(tuple, captured))) > 50, "the frame should show a varied picture"
    assert shown == captured
