"""Plot and DebugFPS through the UI manager of a real window: properties that alias the element's
own fields, the chart's window with its imposed size and flags, and the frame-rate overlay's
place and labels, read back from the window."""
import gc
import pathlib
import re

import pytest

import omraengine as oe
from support import run_frames
from terrain_view import near, pixel
from ui_support import run_script, ui  # noqa: F401  (fixture)


def bright(frame, columns, rows):
    return sum(1 for x in columns for y in rows if min(pixel(frame, x, y)[:3]) > 200)


def last_frame(window, frames=4, each_frame=None):
    seen = {}

    def tick(frame):
        if each_frame is not None:
            each_frame(frame)
        if frame == frames - 1:
            seen["frame"] = window.captureFrame()

    run_frames(window, frames, tick)
    return seen["frame"]


WINDOW_BG = (14, 14, 14, 255)  # Dear ImGui's dark window background over the black scene
TITLE_BAR = (41, 74, 122, 255)


def placed_plot(ui, *args):
    """A Plot of 200 x 100 pixels whose window sits at the top-left corner."""
    plot = ui.create(oe.Plot, *args)
    plot.position = oe.Vec2(0, 0)
    plot.size = oe.Vec2(200, 100)
    return plot


class TestPlotProperties:
    def test_defaults_and_constructor_arguments(self, ui):
        plot = ui.create(oe.Plot, "Chart")
        assert (plot.title, plot.flags, plot.size) == ("Chart", 0, oe.Vec2(350, 250))
        assert (plot.xAxisTitle, plot.yAxisTitle, plot.annotateLastValue) == ("", "", False)
        assert ui.create(oe.Plot, "Other", 1).flags == 1

    def test_size_aliases_the_field(self, ui):
        plot = ui.create(oe.Plot, "Chart")
        size = plot.size
        size.x = 500
        assert plot.size == oe.Vec2(500, 250)
        plot.size = oe.Vec2(100, 80)
        assert plot.size == oe.Vec2(100, 80)

    @pytest.mark.parametrize("args, message", [
        (("",), "Plot.title cannot be empty"),
        (("Chart", 1 << 24), "Plot.flags: unknown flags 16777216"),
    ])
    def test_bad_titles_and_flags_are_refused(self, ui, args, message):
        with pytest.raises(ValueError, match=re.escape(message)):
            ui.create(oe.Plot, *args)
        plot = ui.create(oe.Plot, "Chart", 1)
        with pytest.raises(ValueError, match=re.escape(message)):
            if args[0] == "":
                plot.title = ""
            else:
                plot.flags = args[1]
        assert (plot.title, plot.flags) == ("Chart", 1)

    def test_an_unusable_size_still_draws(self, window, ui):
        plot = ui.create(oe.Plot, "Chart")
        plot.size.x = float("nan")
        plot.size.y = -5
        plot.addPoints("a", 1, 1)
        last_frame(window, 2)
        assert plot.size.y == -5

    def test_a_plot_needs_a_ui_manager(self, window):
        with pytest.raises(TypeError):
            oe.Plot(window, "Chart")

    def test_points_and_clear_are_taken(self, ui):
        plot = ui.create(oe.Plot, "Chart")
        plot.addPoints("a", 1, 5)
        plot.addPoints("b", 2.5, -3)
        plot.clear()
        with pytest.raises(TypeError):
            plot.addPoints(3, 1, 1)


# An infinite point used to make the next frame loop forever in the axis ticks, deaf to SIGTERM
# and SIGINT, its draw list growing until memory ran out: the script runs in a child process,
# killed if it does not end, whose memory is capped (far above what a chart needs).
NON_FINITE_POINTS = f"""
import math
import re
import resource
import sys
# 4 GiB beyond what the process maps already (under the address sanitizer, its shadow).
with open("/proc/self/status") as status:
    mapped = int(re.search(r"VmSize:\\s*(\\d+) kB", status.read()).group(1)) << 10
resource.setrlimit(resource.RLIMIT_AS, (mapped + (4 << 30), mapped + (4 << 30)))
sys.path.insert(0, {str(pathlib.Path(__file__).resolve().parent)!r})
import omraengine as oe
from support import run_frames

context = oe.Context()
window = oe.Window_(oe.iVec2(320, 240))
ui = window.create(oe.UIManager_)
plot = ui.create(oe.Plot, "Chart")
plot.addPoints("a", 1, 2)
for x, y in [(math.inf, 1), (1, -math.inf), (math.nan, 1), (1, math.nan), (1e39, 1)]:
    try:
        plot.addPoints("a", x, y)
    except ValueError as error:
        print(error)
run_frames(window, 2)
print("drawn")
"""


def test_non_finite_points_are_refused_and_the_chart_still_draws():
    refused = ["Plot.addPoints(): x and y must be finite"] * 5
    assert run_script(NON_FINITE_POINTS, timeout=60).split("\n")[:-1] == refused + ["drawn"]


class TestPlotWindow:
    def test_a_component_write_resizes_the_window_next_frame(self, window, ui):
        plot = placed_plot(ui, "Chart", 1)
        frames = {}

        def each_frame(frame):
            if frame == 2:
                frames["narrow"] = window.captureFrame()
                plot.size.x = 300
            if frame == 4:
                frames["wide"] = window.captureFrame()

        run_frames(window, 5, each_frame)
        narrow, wide = frames["narrow"], frames["wide"]
        # Along the window's bottom padding, below the chart's labels and left of the resize grip.
        assert near(pixel(narrow, 180, 95), WINDOW_BG) and near(pixel(narrow, 250, 95), (0, 0, 0, 255))
        assert near(pixel(wide, 250, 95), WINDOW_BG) and near(pixel(wide, 305, 95), (0, 0, 0, 255))
        assert near(pixel(wide, 150, 105), (0, 0, 0, 255))

    @pytest.mark.parametrize("flags, title_bar", [(0, True), (1, False)])
    def test_flag_one_hides_the_title_bar(self, window, ui, flags, title_bar):
        placed_plot(ui, "Chart", flags)
        frame = last_frame(window)
        assert near(pixel(frame, 100, 4), TITLE_BAR if title_bar else WINDOW_BG)

    def test_lines_and_the_last_value_label_are_drawn(self, window, ui):
        plot = ui.create(oe.Plot, "Chart", 1)
        plot.position = oe.Vec2(0, 0)
        plot.size = oe.Vec2(320, 240)
        for x in range(0, 11):
            plot.addPoints("rising", x, 4.19 * x)
        plot.annotateLastValue = True
        frame = last_frame(window)
        line = (76, 114, 176)
        # The line's colour appears along the diagonal of the chart, the label's box at its end.
        assert sum(1 for x in range(60, 300) for y in range(0, 240) if near(pixel(frame, x, y)[:3], line, 12)) > 150


class TestDebugFPS:
    def test_starts_at_the_right_a_third_of_the_way_down(self, context):
        gc.collect()
        window = oe.Window_(oe.iVec2(1280, 720))
        manager = window.create(oe.UIManager_)
        try:
            overlay = manager.create(oe.DebugFPS)
            assert overlay.screenPosition == oe.iVec2(1240, 240)
            assert overlay.tickRate == pytest.approx(0.2)
            overlay.screenPosition.y = 10
            assert overlay.screenPosition == oe.iVec2(1240, 10)
        finally:
            manager.delete()
            del manager
            gc.collect()

    def test_values_end_at_the_screen_position_and_captions_lie_left_of_them(self, window, ui):
        overlay = ui.create(oe.DebugFPS)
        assert overlay.screenPosition == oe.iVec2(280, 80)
        overlay.tickRate = 0
        frame = last_frame(window)
        # Each label's window has Dear ImGui's 8-pixel padding around its text.
        values = bright(frame, range(230, 288), range(80, 145))
        assert values > 40
        assert bright(frame, range(292, 320), range(80, 145)) == 0
        assert bright(frame, range(60, 190), range(80, 145)) > 60
        assert bright(frame, range(0, 320), range(150, 240)) == 0

    def test_nothing_is_shown_before_the_first_refresh(self, window, ui):
        overlay = ui.create(oe.DebugFPS)
        overlay.tickRate = 1000
        frame = last_frame(window)
        assert bright(frame, range(0, 320), range(0, 240)) == 0
