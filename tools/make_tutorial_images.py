"""Makes the screenshots of the getting-started tutorial under docs/images/: runs every step of
examples/tutorial_*.py headless for a fixed number of simulation steps and stores its last frame
as an RGB PNG (the frame is opaque, so the alpha channel would only add bytes).

Usage: python3 tools/make_tutorial_images.py [output directory]
The engine module must be importable (installed, or PYTHONPATH=build after `make build`).
"""
import os
import pathlib
import subprocess
import sys
import tempfile

from PIL import Image

from virtual_display import virtual_display

ROOT = pathlib.Path(__file__).resolve().parent.parent
EXAMPLES = ROOT / "examples"

# Simulation steps of 16 ms each step runs before its picture: enough for the soldiers to be
# walking, for the scripted selection (at 0.2 s) to be made, and for the chart to have a history.
STEPS = {
    "tutorial_01_window": 5,
    "tutorial_02_terrain": 5,
    "tutorial_03_units": 40,
    "tutorial_04_selection": 40,
    "tutorial_05_interface": 40,
    "tutorial_06_plots": 250,
    "tutorial_07_sheets": 40,
}


def screenshot(step, frames, target):
    with tempfile.TemporaryDirectory() as folder:
        shot = pathlib.Path(folder) / "shot.png"
        subprocess.run([sys.executable, str(EXAMPLES / f"{step}.py"), "--frames", str(frames), "--screenshot", str(shot)],
                       check=True, stdout=subprocess.DEVNULL, env=dict(os.environ))
        with Image.open(shot) as image:
            image.convert("RGB").save(target)


def main():
    output = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "docs" / "images"
    output.mkdir(parents=True, exist_ok=True)
    os.environ.setdefault("OMRA_SOURCE_PATH", str(ROOT))
    with virtual_display(still_in_use=lambda: True):
        for step, frames in STEPS.items():
            target = output / f"{step}.png"
            screenshot(step, frames, target)
            print(target)


if __name__ == "__main__":
    main()
