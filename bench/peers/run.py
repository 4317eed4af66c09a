"""The moving-sprite scene in the engine and in its peers (Arcade, pygame, a raw-GL program doing
the engine's sprite draws alone or its whole frame with the ground), for N sprites of 32 x 32 and
of 2 x 2 pixels; prints the frame times and the largest N each program draws at 55 FPS, with the
engine's ratio to each.

The peers live in a virtual environment of their own, made here from requirements.txt (pinned
versions) the first time; the tests never need them. Each measurement is a fresh process. For
each N the programs run one after the other, in an order that rotates from one N to the next, so
that the load of a shared machine falls on all of them alike. A program whose frame took longer
than SLOW_MS is not run at larger N, and no run starts once --seconds have passed.

Usage: python3 bench/peers/run.py [--seconds 900] [--counts 1000,2000,...] [--sides 32,2]"""
import argparse
import json
import os
import pathlib
import subprocess
import sys
import time
import venv

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / "tools"))
from virtual_display import virtual_display  # noqa: E402

COUNTS = (1000, 2000, 5000, 10000, 20000, 50000)
SIDES = (32, 2)
TARGET_MS = 1000 / 55
SLOW_MS = 150
ENGINE = "engine"
# (name, interpreter, script, style)
PROGRAMS = (
    (ENGINE, ENGINE, "engine_scene.py", ""),
    ("engine, shadowed sprite", ENGINE, "engine_scene.py", "shadow"),
    ("raw GL, 1 pass", "peers", "rawgl_scene.py", "one-pass"),
    ("raw GL, 2 passes", "peers", "rawgl_scene.py", "two-pass"),
    # The engine's whole frame: the ground and an off-screen frame buffer copied to the window.
    ("raw GL, ground + 1 pass", "peers", "rawgl_scene.py", "ground-one-pass"),
    ("raw GL, ground + 2 passes", "peers", "rawgl_scene.py", "ground-two-pass"),
    ("Arcade, attributes", "peers", "arcade_scene.py", "attributes"),
    ("Arcade, numpy", "peers", "arcade_scene.py", "numpy"),
    ("pygame", "peers", "pygame_scene.py", ""),
)

NAME_WIDTH = max(len(p[0]) for p in PROGRAMS)


def peers_python():
    """The virtual environment's interpreter, made and filled on first use."""
    folder = pathlib.Path(os.environ.get("OMRA_PEERS_VENV", ROOT / "build" / "peers-venv"))
    python = folder / "bin" / "python"
    stamp = folder / "requirements.txt"
    wanted = (HERE / "requirements.txt").read_text()
    if not python.exists() or not stamp.exists() or stamp.read_text() != wanted:
        print(f"installing the peers into {folder}", flush=True)
        venv.create(folder, with_pip=True, clear=True)
        subprocess.run([str(python), "-m", "pip", "install", "-q", "-r", str(HERE / "requirements.txt")], check=True)
        stamp.write_text(wanted)
    return str(python)


def measure(interpreter, script, count, side, style, env):
    command = [interpreter, str(HERE / script), str(count), str(side)] + ([style] if style else [])
    try:
        done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=180)
    except subprocess.TimeoutExpired:
        return None
    for line in reversed(done.stdout.splitlines()):
        if line.startswith("{"):
            return json.loads(line)["median_ms"]
    sys.stderr.write(f"{command} failed:\n{done.stderr[-2000:]}\n")
    return None


def largest_at_target(times):
    """(largest measured N within TARGET_MS, N where the frame time crosses TARGET_MS by linear
    interpolation between measured N; None when even the smallest N misses it)."""
    points = sorted((n, t) for n, t in times.items() if t is not None)
    good = [n for n, t in points if t <= TARGET_MS]
    if not good:
        return None, None
    best = max(good)
    after = [(n, t) for n, t in points if n > best]
    if not after:
        return best, best
    t0 = times[best]
    n1, t1 = after[0]
    return best, int(best + (n1 - best) * (TARGET_MS - t0) / (t1 - t0))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=900)
    parser.add_argument("--counts", default=",".join(map(str, COUNTS)))
    parser.add_argument("--sides", default=",".join(map(str, SIDES)))
    args = parser.parse_args()
    counts = [int(c) for c in args.counts.split(",")]
    sides = [int(s) for s in args.sides.split(",")]
    interpreters = {ENGINE: sys.executable, "peers": peers_python()}
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", PYTHONPATH=os.pathsep.join(
        [str(HERE)] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]))
    env.setdefault("OMRA_SOURCE_PATH", str(ROOT))
    print(f"load before: {os.getloadavg()[0]:.1f} {os.getloadavg()[1]:.1f} {os.getloadavg()[2]:.1f}", flush=True)
    started = time.monotonic()
    results = {}
    with virtual_display() as display:
        env["DISPLAY"] = display
        for side in sides:
            slow = set()
            for k, count in enumerate(counts):
                order = PROGRAMS[k % len(PROGRAMS):] + PROGRAMS[:k % len(PROGRAMS)]
                for name, interpreter, script, style in order:
                    if name in slow or time.monotonic() - started > args.seconds:
                        continue
                    ms = measure(interpreters[interpreter], script, count, side, style, env)
                    results[(side, name, count)] = ms
                    print(f"  {side}x{side} {name:<{NAME_WIDTH}} {count:>6} {'failed' if ms is None else f'{ms:.1f} ms'}", flush=True)
                    if ms is None or ms > SLOW_MS:
                        slow.add(name)
    print(f"load after: {os.getloadavg()[0]:.1f} {os.getloadavg()[1]:.1f} {os.getloadavg()[2]:.1f};"
          f" {time.monotonic() - started:.0f} s", flush=True)
    print_tables(results, counts, sides)


def print_tables(results, counts, sides):
    names = [p[0] for p in PROGRAMS]
    for side in sides:
        print(f"\nFrame time (ms, median), {side} x {side} sprites, 960 x 640")
        print("| N | " + " | ".join(names) + " |")
        print("|---" * (len(names) + 1) + "|")
        for count in counts:
            cells = []
            for name in names:
                ms = results.get((side, name, count))
                cells.append("—" if ms is None else f"{ms:.1f}")
            print(f"| {count} | " + " | ".join(cells) + " |")
        print(f"\nLargest N at 55 FPS ({TARGET_MS:.1f} ms), {side} x {side}: measured N (interpolated N); engine's ratio")
        best = {name: largest_at_target({c: results.get((side, name, c)) for c in counts}) for name in names}
        engine = best[ENGINE][1]
        print("| program | largest N measured | interpolated | engine / program |")
        print("|---|---|---|---|")
        for name in names:
            measured, estimate = best[name]
            ratio = f"{engine / estimate:.2f}" if engine and estimate else "—"
            # A program that held 55 FPS at the largest N measured may hold it further.
            top = measured == estimate and measured is not None
            shown = f"≥ {estimate}" if top else (estimate or "—")
            print(f"| {name} | {measured or 'below ' + str(counts[0])} | {shown} | {'≤ ' if top else ''}{ratio} |")


if __name__ == "__main__":
    main()
