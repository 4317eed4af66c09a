"""Every example runs headless on the session's display for a few steps and draws what it is about;
the tutorial's steps each show what they teach."""
import importlib
import os
import pathlib
import subprocess
import sys

import pytest

import omraengine as oe
from support import run_frames, screenshot_pixels
from terrain_view import View, pixel

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"

# How each runnable example is told to run a few steps unattended. Examples that save their last
# frame take --screenshot as well.
SHORT_RUNS = {
    "demo.py": ["--frames", "3", "--size", "16"],
    "demo_units.py": ["--frames", "3"],
    "selection.py": ["--frames", "3"],
    "skirmish.py": ["--steps", "5", "--units", "20"],
    "timers.py": ["--steps", "5"],
    "ui.py": ["--frames", "3"],
    "tutorial_01_window.py": ["--frames", "3"],
    "tutorial_02_terrain.py": ["--frames", "3"],
    "tutorial_03_units.py": ["--frames", "3"],
    # The scripted selection is made at 0.2 s of simulated time: 13 steps of 16 ms.
    "tutorial_04_selection.py": ["--frames", "16"],
    "tutorial_05_interface.py": ["--frames", "16"],
    # Samples every 0.25 s: the chart has a few points after 40 steps.
    "tutorial_06_plots.py": ["--frames", "40"],
    "tutorial_07_sheets.py": ["--frames", "3"],
}
WITHOUT_SCREENSHOT = {"timers.py"}


def runnable_examples():
    return sorted(path.name for path in EXAMPLES.glob("*.py") if 'if __name__ == "__main__":' in path.read_text())


def run_headless(name, shot, env=None):
    args = SHORT_RUNS[name] + ([] if name in WITHOUT_SCREENSHOT else ["--screenshot", str(shot)])
    result = subprocess.run([sys.executable, str(EXAMPLES / name), *args], capture_output=True, text=True,
                            env=dict(os.environ) if env is None else env, timeout=180)
    assert result.returncode == 0, result.stderr


def in_tree_build_environment():
    """The environment of an example run from the in-tree build as docs/getting-started.md shows it
    (`PYTHONPATH=build python3 examples/...`) and with OMRA_SOURCE_PATH unset: the module has no
    resources beside it, so only the example can tell the engine where they are."""
    module_dir = pathlib.Path(oe.__file__).resolve().parent
    if (module_dir / "shaders").is_dir():
        pytest.skip("the module under test is installed with its resources: there is no in-tree build to run")
    env = {key: value for key, value in os.environ.items() if key != "OMRA_SOURCE_PATH"}
    env["PYTHONPATH"] = str(module_dir)
    return env


def test_every_runnable_example_has_a_short_run():
    assert runnable_examples() == sorted(SHORT_RUNS)


@pytest.mark.parametrize("name", sorted(name for name in SHORT_RUNS
                                         if name not in WITHOUT_SCREENSHOT and not name.startswith("tutorial_")))
def test_each_example_runs_headless_and_draws_something(name, tmp_path):
    shot = tmp_path / "shot.png"
    run_headless(name, shot)
    width, height, pixels = screenshot_pixels(shot)
    colours = {bytes(pixels[i:i + 3]) for i in range(0, len(pixels), 4 * 5)}
    assert width > 0 and height > 0 and len(colours) > 10, "an example draws more than a blank window"


def test_the_timers_example_runs_headless():
    run_headless("timers.py", None)


@pytest.mark.parametrize("name", sorted(SHORT_RUNS))
def test_each_example_runs_from_the_in_tree_build_without_omra_source_path(name, tmp_path):
    shot = tmp_path / "shot.png"
    run_headless(name, shot, in_tree_build_environment())
    assert name in WITHOUT_SCREENSHOT or shot.stat().st_size > 0


def share(pixels, test):
    """The fraction of the pixels (sampled every third) whose (r, g, b) passes `test`."""
    samples = [tuple(pixels[i:i + 3]) for i in range(0, len(pixels), 4 * 3)]
    return sum(1 for rgb in samples if test(*rgb)) / len(samples)


def is_sea(r, g, b):
    return b > 100 and b > r + 40 and b > g + 20


def is_grass(r, g, b):
    return g > 80 and g > r + 20 and g > b + 20


def is_soldier_tunic(r, g, b):
    # The soldiers' blue tunics and brown skin are the only saturated warm or dark-blue sprite colours.
    return r > 90 and r > g + 30 and r > b + 40


def is_hit_box(r, g, b):
    return b > 200 and r < 40 and g < 40


def is_beetle_shell(r, g, b):
    # The beetles' red shells: no other colour of the island is this red.
    return r > 150 and g < 80 and b < 80


def is_plot_line(r, g, b):
    # The second series of the chart is drawn in orange.
    return r > 200 and 90 < g < 170 and b < 110


TUTORIAL_PICTURES = [
    ("tutorial_01_window.py", lambda p: share(p, lambda r, g, b: r == g == b == 0) > 0.8
     and share(p, lambda r, g, b: b > r + 40) > 0.005),  # a black window, a blue title bar
    ("tutorial_02_terrain.py", lambda p: share(p, is_sea) > 0.2 and share(p, is_grass) > 0.1),
    ("tutorial_03_units.py", lambda p: share(p, is_grass) > 0.1 and share(p, is_soldier_tunic) > 0.005),
    ("tutorial_04_selection.py", lambda p: share(p, is_hit_box) > 0.001),
    ("tutorial_05_interface.py", lambda p: share(p, lambda r, g, b: r > 200 and 150 < g < 200 and b < 60) > 0.005),
    ("tutorial_06_plots.py", lambda p: share(p, is_plot_line) > 0.0005),
    ("tutorial_07_sheets.py", lambda p: share(p, is_grass) > 0.1 and share(p, is_beetle_shell) > 0.01),
]


@pytest.mark.parametrize("name, shows_the_step", TUTORIAL_PICTURES, ids=[name for name, _ in TUTORIAL_PICTURES])
def test_each_tutorial_step_shows_what_it_teaches(name, shows_the_step, tmp_path):
    shot = tmp_path / "shot.png"
    run_headless(name, shot)
    width, height, pixels = screenshot_pixels(shot)
    assert (width, height) == (480, 320)
    assert shows_the_step(pixels)


def test_the_game_runs_from_the_in_tree_build_without_omra_source_path():
    result = subprocess.run([sys.executable, str(EXAMPLES / "game"), "--autoplay", "--steps", "30", "--render-every", "0"],
                            capture_output=True, text=True, env=in_tree_build_environment(), timeout=180)
    assert result.returncode == 0, result.stderr
    assert "Winner: " in result.stdout


def load_tutorial_step(name):
    sys.path.insert(0, str(EXAMPLES))
    try:
        return importlib.import_module(name)
    finally:
        sys.path.remove(str(EXAMPLES))


def shore_cells(terrain, cells):
    """The sea cells (no texture) with a corner on land: those whose colour meets the shore."""
    ids = terrain.getTextureIDs()
    return [(x, y) for x in range(cells) for y in range(cells) if ids[x * cells + y] == -1
            and any(terrain.getHeight(oe.Vec2(x + dx, y + dy)) >= 0.0 for dx in (0, 1) for dy in (0, 1))]


def test_the_tutorial_island_has_no_white_seam_along_its_shore(window):
    step = load_tutorial_step("tutorial_02_terrain")
    terrain = step.build_island(window)
    camera = step.look_at_island(window, terrain)
    size = window.windowSize
    seen = {}

    def each_frame(frame):
        if frame == 2:
            seen["view"] = View(window, *((v.x, v.y, v.z) for v in (camera.currentPosition, camera.currentDirection,
                                                                   camera.currentUpVector)))
        if frame == 3:
            seen["frame"] = window.captureFrame()

    run_frames(window, 4, each_frame)
    shown = []
    for x, y in shore_cells(terrain, step.CELLS):
        # Points across the cell, each at the ground's height there.
        for fx, fy in ((0.5, 0.5), (0.2, 0.2), (0.8, 0.2), (0.2, 0.8), (0.8, 0.8)):
            point = oe.Vec2(x + fx, y + fy)
            column, row = seen["view"].pixel_of((point.x, point.y, terrain.getHeight(point)))
            if 0 <= column < size.x and 0 <= row < size.y:
                shown.append(((x, y), pixel(seen["frame"], column, row)[:3]))
    assert len(shown) > 100, "the shore is in view"
    near_white = [(cell, rgb) for cell, rgb in shown if min(rgb) > 170 and max(rgb) - min(rgb) < 50]
    assert near_white == []
