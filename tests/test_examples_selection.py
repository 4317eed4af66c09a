"""The selection example, run unattended: its scripted rectangle selects soldiers, whose blue hit
boxes, team-coloured gauges and the white selection rectangle are in its screenshot. In it and in
the skirmish, each team's soldiers wear their team's colour."""
import importlib.util
import os
import pathlib
import subprocess
import sys

import pytest

import omraengine as oe
from skirmish_support import skirmish
from support import run_frames, screenshot_pixels

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"


def test_the_example_shows_a_selection(tmp_path):
    shot = tmp_path / "selection.png"
    subprocess.run([sys.executable, str(EXAMPLES / "selection.py"), "--frames", "8", "--screenshot", str(shot)],
                   capture_output=True, env=dict(os.environ), timeout=120, check=True)
    width, height, pixels = screenshot_pixels(shot)

    def at(x, y):
        offset = 4 * (y * width + x)
        return tuple(pixels[offset:offset + 3])

    colours = [tuple(pixels[i:i + 3]) for i in range(0, len(pixels), 4)]
    hit_boxes = sum(1 for r, g, b in colours if b > 200 and r < 40 and g < 40)
    gold_gauges = sum(1 for r, g, b in colours if r > 230 and 180 < g < 225 and b < 60)
    assert hit_boxes > 200 and gold_gauges > 20
    # The top edge of the scripted rectangle (330, 260, 300, 200), where no unit stands.
    assert all(min(at(x, 260)) > 230 or min(at(x, 259)) > 230 for x in range(340, 360))


def selection_teams(window):
    """The selection example's soldiers on `window`, by team (they alternate, Blue first)."""
    sys.path.insert(0, str(EXAMPLES))
    try:
        found = importlib.util.spec_from_file_location("selection", EXAMPLES / "selection.py")
        selection = importlib.util.module_from_spec(found)
        found.loader.exec_module(selection)
    finally:
        sys.path.remove(str(EXAMPLES))
    game = selection.Game(window)
    # The chart would cover the soldiers in a window this small.
    game.chart.enabled = False
    return game.selector, [game.soldiers[0::2], game.soldiers[1::2]]


def skirmish_teams(window):
    """The skirmish's soldiers on `window`, by team (unit type 0 blue, 1 red), with a selector
    for their screen rectangles."""
    match = skirmish.Skirmish(window, 60)
    match.window.camera.radius = 25.0
    units = list(match.soldiers)
    return window.create(oe.UnitSelector, match.manager), [[u for u in units if u.type == team] for team in (0, 1)]


def tunic_colour(frame, rects):
    """The mean colour of the strongly coloured pixels inside `rects` that are not the green
    ground: the tunics, drawn in the asset's player colour. Returns it and the pixel count."""
    size, data = frame
    found = []
    for rect in rects:
        for row in range(max(rect.y, 0), min(rect.y + rect.w, size.y)):
            for column in range(max(rect.x, 0), min(rect.x + rect.z, size.x)):
                offset = (row * size.x + column) * 4
                r, g, b = data[offset:offset + 3]
                if max(r, g, b) - min(r, g, b) > 90 and not (g > r and g > b):
                    found.append((r, g, b))
    return tuple(sum(c[k] for c in found) / max(len(found), 1) for k in range(3)), len(found)


@pytest.mark.parametrize("teams", [selection_teams, skirmish_teams], ids=["selection", "skirmish"])
def test_each_team_wears_its_own_colour(window, teams):
    # How much of each tunic shows depends on the soldiers' first facings and frames: the same
    # ones in every run.
    oe.Context.setSeed(5)
    selector, (first, second) = teams(window)
    # Soldiers that stand still are where their rectangles say in the next frame too, however
    # many steps a loaded machine would otherwise run between the two.
    window.paused = True
    seen = {}

    def each_frame(frame):
        if frame == 2:
            seen["rects"] = [[u.screenRect for u in team] for team in (first, second)]
        if frame == 3:
            seen["frame"] = window.captureFrame()

    run_frames(window, 4, each_frame)
    (blue, blue_pixels), (other, other_pixels) = (tunic_colour(seen["frame"], rects) for rects in seen["rects"])
    assert blue_pixels > 50 and other_pixels > 50, (blue_pixels, other_pixels)
    # The first team is blue; the second (gold or red) is warm: red well above blue.
    assert blue[2] > blue[0] + 80, blue
    assert other[0] > other[2] + 80, other
