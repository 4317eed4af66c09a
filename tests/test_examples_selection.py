"""The selection example, run unattended: its scripted rectangle selects soldiers, whose blue hit
boxes, team-coloured gauges and the white selection rectangle are in its screenshot."""
import os
import pathlib
import subprocess
import sys

from pngio import read_png

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"


def test_the_example_shows_a_selection(tmp_path):
    shot = tmp_path / "selection.png"
    subprocess.run([sys.executable, str(EXAMPLES / "selection.py"), "--frames", "8", "--screenshot", str(shot)],
                   capture_output=True, env=dict(os.environ), timeout=120, check=True)
    width, height, pixels = read_png(shot)

    def at(x, y):
        offset = 4 * (y * width + x)
        return tuple(pixels[offset:offset + 3])

    colours = [tuple(pixels[i:i + 3]) for i in range(0, len(pixels), 4)]
    hit_boxes = sum(1 for r, g, b in colours if b > 200 and r < 40 and g < 40)
    gold_gauges = sum(1 for r, g, b in colours if r > 230 and 180 < g < 225 and b < 60)
    assert hit_boxes > 200 and gold_gauges > 20
    # The top edge of the scripted rectangle (330, 260, 300, 200), where no unit stands.
    assert all(min(at(x, 260)) > 230 or min(at(x, 259)) > 230 for x in range(340, 360))
