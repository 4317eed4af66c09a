"""Runs every benchmark in this folder on a display (a private Xvfb when none is set) and prints
their tables, then the comparison with the peers (peers/run.py, its time capped by
OMRA_PEERS_SECONDS, 900 by default). Each benchmark is a script printing rows of: what, size,
median, unit."""
import os
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(ROOT / "tools"))
from virtual_display import virtual_display  # noqa: E402


def main():
    scripts = sorted(p for p in HERE.glob("*.py") if p.name not in ("run.py", "common.py"))
    env = dict(os.environ)
    env.setdefault("OMRA_SOURCE_PATH", str(ROOT))
    status = 0
    with virtual_display() as display:
        env["DISPLAY"] = display
        for script in scripts:
            print(f"== {script.name}", flush=True)
            status |= subprocess.run([sys.executable, str(script)], env=env).returncode
        print("== peers/run.py", flush=True)
        seconds = os.environ.get("OMRA_PEERS_SECONDS", "900")
        status |= subprocess.run([sys.executable, str(HERE / "peers" / "run.py"), "--seconds", seconds], env=env).returncode
    return status


if __name__ == "__main__":
    sys.exit(main())
