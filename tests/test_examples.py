"""The examples run unattended: the demo game draws its island and saves a screenshot, and the
timers example reports what its timers did."""
import importlib.util
import os
import pathlib
import re
import subprocess
import sys

import pytest

import omraengine as oe
from support import screenshot_pixels

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"


def load_example(name):
    # Examples import their sibling modules, as they do when run as scripts.
    if str(EXAMPLES) not in sys.path:
        sys.path.insert(0, str(EXAMPLES))
    module_spec = importlib.util.spec_from_file_location(name, EXAMPLES / f"{name}.py")
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


def run_example(name, *args):
    return subprocess.run([sys.executable, str(EXAMPLES / name), *args], capture_output=True, text=True,
                          env=dict(os.environ), timeout=120, check=True)


def test_demo_draws_the_island_and_saves_a_screenshot(tmp_path):
    shot = tmp_path / "demo.png"
    run_example("demo.py", "--frames", "12", "--screenshot", str(shot))
    width, height, pixels = screenshot_pixels(shot)
    assert (width, height) == (960, 640)
    colours = [tuple(pixels[i:i + 4]) for i in range(0, len(pixels), 4 * 7)]
    sea = sum(1 for r, g, b, a in colours if b > 100 and b > r + 40 and b > g + 20)
    grass = sum(1 for r, g, b, a in colours if g > 80 and g > r + 20 and g > b + 20)
    assert sea > len(colours) * 0.15, "the island lies in a sea"
    assert grass > len(colours) * 0.05, "the island is green"
    assert tuple(pixels[:4]) == (0, 0, 0, 255), "the sky above the horizon is empty"


def test_timers_example_reports_its_timers_on_simulated_time():
    # Driven by steps: 70 steps of 16 ms, whatever the machine's speed. Real-time figures vary.
    out = run_example("timers.py", "--steps", "70").stdout
    assert re.sub(r"\d+ ms (left|of real time)", r"N ms \1", out).splitlines() == [
        "[   512 ms simulated] heartbeat 1, N ms left",
        "[  1008 ms simulated] simulation runs twice as fast from now on",
        "[  1008 ms simulated] heartbeat 2, N ms left",
        "[  1120 ms simulated] done after N ms of real time",
        "simulated 1120 ms",
    ]


@pytest.fixture
def demo(window):
    demo = load_example("demo").Demo(window, 16)
    demo.selector.autoUpdatePointedPos = False
    return demo


def changed(before, after):
    return {index for index, (old, new) in enumerate(zip(before, after)) if old != new}


class TestDemoBrush:
    @pytest.mark.parametrize("side", [1, 2, 3, 4, 5])
    @pytest.mark.parametrize("pointed", [(8.0, 8.0), (5.7, 9.2), (0.4, 15.6)])
    def test_painting_covers_exactly_the_selector_cells_and_only_their_textures(self, demo, side, pointed):
        terrain = demo.terrain
        terrain.setTextureIDs([demo.texture_ids[0]] * 16 * 16)
        demo.current_texture = 1
        demo.set_brush_size(side)
        demo.selector.pointedPos = oe.Vec2(*pointed)
        textures, colours = terrain.getTextureIDs(), terrain.getColors()
        demo.paint_under_brush()
        painted = {(index // 16, index % 16) for index in changed(textures, terrain.getTextureIDs())}
        colours_after_painting = [c.rgba for c in terrain.getColors()]
        # The selector marks the first corner of each cell it covers.
        demo.selector.setPointedColor(oe.Color(1, 2, 3, 4))
        covered = {(index // 17, index % 17) for index in changed(colours, terrain.getColors())}
        assert painted and painted == {cell for cell in covered if cell[0] < 16 and cell[1] < 16}
        assert colours_after_painting == [c.rgba for c in colours]

    def test_unattended_strokes_keep_the_brush_colour_across_size_changes(self, demo):
        colour = demo.selector.color.rgba
        for frame in range(12):
            demo.scripted_stroke(frame, 12)
            assert demo.selector.color.rgba == colour, f"frame {frame}"
