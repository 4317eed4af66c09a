"""The examples run unattended: the demo game draws its island and saves a screenshot, and the
timers example reports what its timers did."""
import os
import pathlib
import subprocess
import sys

from pngio import read_png

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"


def run_example(name, *args):
    return subprocess.run([sys.executable, str(EXAMPLES / name), *args], capture_output=True, text=True,
                          env=dict(os.environ), timeout=120, check=True)


def test_demo_draws_the_island_and_saves_a_screenshot(tmp_path):
    shot = tmp_path / "demo.png"
    run_example("demo.py", "--frames", "12", "--screenshot", str(shot))
    width, height, pixels = read_png(shot)
    assert (width, height) == (960, 640)
    colours = [tuple(pixels[i:i + 4]) for i in range(0, len(pixels), 4 * 7)]
    sea = sum(1 for r, g, b, a in colours if b > 100 and b > r + 40 and b > g + 20)
    grass = sum(1 for r, g, b, a in colours if g > 80 and g > r + 20 and g > b + 20)
    assert sea > len(colours) * 0.15, "the island lies in a sea"
    assert grass > len(colours) * 0.05, "the island is green"
    assert tuple(pixels[:4]) == (0, 0, 0, 255), "the sky above the horizon is empty"


def test_timers_example_reports_its_heartbeats():
    out = run_example("timers.py", "--seconds", "1.2").stdout
    assert "heartbeat 1," in out
    assert "simulation runs twice as fast from now on" in out
    assert "done after" in out and out.strip().splitlines()[-1].startswith("simulated ")
