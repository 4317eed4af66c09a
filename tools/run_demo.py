"""Runs the demo game. With no display it runs the same scene under a private Xvfb for a fixed
number of frames, saves a screenshot and prints its path."""
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
from virtual_display import virtual_display  # noqa: E402

DEMO = ROOT / "examples" / "demo.py"


def main():
    env = dict(os.environ)
    env.setdefault("OMRA_SOURCE_PATH", str(ROOT))
    if os.environ.get("DISPLAY"):
        return subprocess.run([sys.executable, str(DEMO), *sys.argv[1:]], env=env).returncode
    screenshot = ROOT / "out" / "demo.png"
    screenshot.parent.mkdir(exist_ok=True)
    with virtual_display() as display:
        env["DISPLAY"] = display
        status = subprocess.run([sys.executable, str(DEMO), "--frames", "120", "--screenshot", str(screenshot),
                                 *sys.argv[1:]], env=env).returncode
    if status == 0:
        print(f"No display: ran the demo headless for 120 frames; screenshot saved to {screenshot}")
    return status


if __name__ == "__main__":
    sys.exit(main())
