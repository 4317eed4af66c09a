"""Runs the demo game. With no display it plays a scripted match (the computer on both sides) on
a private Xvfb for a fixed number of steps, saves screenshots into out/ and prints the winner
and the frame figures."""
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
from virtual_display import virtual_display  # noqa: E402

GAME = ROOT / "examples" / "game"
HEADLESS_STEPS = 2400


def main() -> int:
    env = dict(os.environ)
    env.setdefault("OMRA_SOURCE_PATH", str(ROOT))
    if os.environ.get("DISPLAY"):
        return subprocess.run([sys.executable, str(GAME), *sys.argv[1:]], env=env).returncode
    folder = ROOT / "out"
    with virtual_display() as display:
        env["DISPLAY"] = display
        status = subprocess.run([sys.executable, str(GAME), "--autoplay", "--steps", str(HEADLESS_STEPS), "--render-every", "4",
                                 "--screenshots", str(folder), *sys.argv[1:]], env=env).returncode
    if status == 0:
        print(f"No display: played a scripted match of {HEADLESS_STEPS} steps; screenshots saved to {folder}/game-*.png")
    return status


if __name__ == "__main__":
    sys.exit(main())
