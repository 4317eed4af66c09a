"""The user-interface example runs unattended and draws its windows over the background it paints."""
import os
import pathlib
import subprocess
import sys

from support import screenshot_pixels

EXAMPLE = pathlib.Path(__file__).resolve().parent.parent / "examples" / "ui.py"


def test_ui_example_draws_its_windows_and_saves_a_screenshot(tmp_path):
    shot = tmp_path / "ui.png"
    result = subprocess.run([sys.executable, str(EXAMPLE), "--frames", "8", "--screenshot", str(shot)],
                            capture_output=True, text=True, env=dict(os.environ), timeout=120, check=True)
    assert result.stdout.strip() == str(shot)
    width, height, pixels = screenshot_pixels(shot)
    assert (width, height) == (800, 600)

    def at(x, y):
        offset = (y * width + x) * 4
        return tuple(pixels[offset:offset + 3])

    # The background window in the settings' colour: red 0.2, brightness 40 %.
    assert at(400, 500) == (51, 20, 56)
    # The grass button of the settings window, and the help window's title bar at the right edge.
    r, g, b = at(60, 160)
    assert g > r + 20 and g > b + 20
    r, g, b = at(600, 30)
    assert b > r + 50 and b > g + 20
    assert at(790, 30) == (51, 20, 56)
