"""Memory soak: a headless window under steady churn (units made and deleted, group orders and
fights, UI elements, textures, height edits, plots fed and cleared, unit assets swapped and
reloaded) for a bounded time, printing the process's anonymous resident memory at intervals. It
exits with status 1 when that memory still grows over the second half of the run, once caches
and allocators have settled.

    python3 bench/soak.py [--seconds 180] [--without assets,ui,...] [--only assets]
"""
import argparse
import os
import pathlib
import random
import sys
import tempfile
import time

from PIL import Image

ROOT = pathlib.Path(__file__).resolve().parent.parent
from common import print_row  # noqa: E402

# Headless: the engine renders offscreen without a display.
for variable in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
    os.environ.pop(variable, None)
os.environ.setdefault("OMRA_SOURCE_PATH", str(ROOT))

import omraengine as oe  # noqa: E402
from omraengine import imgui  # noqa: E402

CELLS = 48
UNITS = 120
STEPS_PER_ROUND = 10
SOLDIER = ("idle", "walk", "attack", "death")
CHURN = ("units", "orders", "ui", "textures", "heights", "plots", "assets")
# Growth over the second half of the run, in MiB per minute, above which the soak fails: a flat
# run's floor stays within a few MiB over the whole run, a leak of assets rises by hundreds.
MAX_GROWTH_MIB_PER_MINUTE = 1.0


def rss_mib():
    """The process's anonymous resident memory: its heap and the driver's, without the file pages
    (libraries) that the kernel may drop and read again under memory pressure."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("RssAnon:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no RssAnon in /proc/self/status")


def sprite_sheet(folder, index, rng):
    """A 5-frame sprite sheet of 16 x 24 frames in a colour of its own, with its description."""
    width, height = 5 * 16, 24
    colour = bytes((rng.randrange(256), rng.randrange(256), rng.randrange(256), 255))
    image = folder / f"sheet{index}.png"
    Image.frombytes("RGBA", (width, height), colour * (width * height)).save(image)
    description = folder / f"sheet{index}.txt"
    description.write_text("".join(f"{16 * i} 0 16 24 8 24\n" for i in range(5)))
    return f"{image}:{description}"


class Note(oe.UIElement):
    # Dear ImGui keeps every window it has seen, by name, for the life of its context: the notes
    # take their names from a few slots, as a game's panels would.
    SLOTS = 8

    def __init__(self, manager, text, slot):
        super().__init__(manager)
        self.text, self.slot = text, slot
        self.texture = None

    def buildFrame(self):
        imgui.begin(f"note {self.slot}")
        imgui.text(self.text)
        if self.texture is not None:
            oe.image(self.texture, oe.Vec2(16, 16))
        imgui.end()


class Soak:
    def __init__(self, window, churn, folder, seed=1):
        self.window, self.churn, self.folder = window, churn, folder
        self.rng = random.Random(seed)
        self.round = 0
        self.terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS))
        self.units = window.create(oe.UnitManager, self.terrain)
        self.ui = window.create(oe.UIManager_)
        self.plot = self.ui.create(oe.Plot, "soak")
        self.notes = []
        self.sheets = [sprite_sheet(folder, i, self.rng) for i in range(4)]
        self.asset = self.new_asset()
        self.army = [self.spawn() for _ in range(UNITS)]
        self.timers = window.create(oe.TimerManager)
        self.timers.addTimer(self.step, 0, True)

    def new_asset(self):
        # The soldier's SLP animations every other time, a generated sprite sheet otherwise.
        if self.rng.random() < 0.5:
            return oe.AnimatedUnitAsset([str(ROOT / "res" / "units" / "soldier" / f"{name}.slp") for name in SOLDIER], [], [])
        return oe.AnimatedUnitAsset([self.rng.choice(self.sheets)], [], [])

    def spawn(self):
        where = oe.Vec2(self.rng.uniform(1, CELLS - 1), self.rng.uniform(1, CELLS - 1))
        unit = self.units.create(oe.Unit, self.asset, where)
        unit.speed = self.rng.uniform(1, 4)
        unit.direction = oe.Vec2(self.rng.uniform(-1, 1), self.rng.uniform(-1, 1))
        return unit

    def anywhere(self):
        return oe.Vec2(self.rng.uniform(1, CELLS - 1), self.rng.uniform(1, CELLS - 1))

    def step(self):
        """Once per simulation step; the churn runs once a round."""
        if self.window.simulationStep % STEPS_PER_ROUND:
            return
        self.round += 1
        for kind in self.churn:
            getattr(self, "churn_" + kind)()

    def churn_units(self):
        for _ in range(10):
            self.army.pop(0).delete()
            self.army.append(self.spawn())

    def churn_orders(self):
        group = self.rng.sample(self.army, 20)
        self.units.moveUnitsTo(group, self.anywhere())
        for unit in self.rng.sample(self.army, 10):
            unit.setTarget(self.anywhere())
        # Fights: two soldiers go for each other.
        for _ in range(5):
            a, b = self.rng.sample(self.army, 2)
            a.setTarget(b)
            b.setTarget(a)

    def churn_ui(self):
        self.notes.append(self.ui.create(Note, f"round {self.round}", self.round % Note.SLOTS))
        if len(self.notes) > 5:
            self.notes.pop(0).delete()

    def churn_textures(self):
        note = self.notes[-1] if self.notes else None
        texture = oe.Texture(self.rng.choice(self.sheets).split(":")[0])
        if note is not None:
            note.texture = texture

    def churn_heights(self):
        for _ in range(20):
            cell = oe.iVec2(self.rng.randrange(CELLS + 1), self.rng.randrange(CELLS + 1))
            self.terrain.setHeight(cell, self.rng.uniform(0, 2))

    def churn_plots(self):
        seconds = self.window.simulationTime / 1000
        self.plot.addPoints("units", seconds, len(self.army))
        self.plot.addPoints("rss", seconds, rss_mib())
        if self.round % 50 == 0:
            self.plot.clear()

    def churn_assets(self):
        # A new asset for the units made from now on, and a reload of the one in use.
        if self.round % 2:
            self.asset = self.new_asset()
        else:
            self.asset.load()
        for unit in self.rng.sample(self.army, 10):
            self.army.remove(unit)
            unit.delete()
            self.army.append(self.spawn())


def growth_per_minute(samples):
    """How fast the floor of memory rises over the second half of the run, in MiB per minute:
    the lowest sample of its last quarter against the lowest of the quarter before. Loads come
    and go between samples; a leak raises the floor that they fall back to."""
    late = samples[len(samples) // 2:]
    first, last = late[:len(late) // 2], late[len(late) // 2:]
    if not first or not last:
        return 0.0
    minutes = (sum(t for t, _ in last) / len(last) - sum(t for t, _ in first) / len(first)) / 60
    return (min(m for _, m in last) - min(m for _, m in first)) / minutes if minutes > 0 else 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=180, help="how long to churn (default 180)")
    parser.add_argument("--interval", type=float, default=5, help="seconds between memory samples (default 5)")
    parser.add_argument("--without", default="", help=f"churn kinds left out, comma-separated: {','.join(CHURN)}")
    parser.add_argument("--only", default="", help="the only churn kinds, comma-separated")
    parser.add_argument("--render-every", type=int, default=1, help="steps between rendered frames (default 1)")
    args = parser.parse_args()
    wanted = [k for k in args.only.split(",") if k] or list(CHURN)
    left_out = {k for k in args.without.split(",") if k}
    unknown = (set(wanted) | left_out) - set(CHURN)
    if unknown:
        parser.error(f"unknown churn kinds: {', '.join(sorted(unknown))}")
    churn = [k for k in CHURN if k in wanted and k not in left_out]

    context = oe.Context(1)
    window = oe.Window_(oe.iVec2(320, 240))
    window.minFPSForAcceleratedSim = 0
    samples = []
    with tempfile.TemporaryDirectory() as folder:
        soak = Soak(window, churn, pathlib.Path(folder))
        print(f"churn: {', '.join(churn) or 'none'}; {args.seconds:.0f} s, a sample every {args.interval:.0f} s", flush=True)
        print(f"{'seconds':>8} {'rounds':>8} {'MiB':>9}", flush=True)
        start = time.monotonic()

        def sample():
            elapsed = time.monotonic() - start
            if samples and elapsed < samples[-1][0] + args.interval:
                return
            samples.append((elapsed, rss_mib()))
            print(f"{elapsed:8.0f} {soak.round:8d} {samples[-1][1]:9.1f}", flush=True)
            if elapsed >= args.seconds:
                window.close()

        soak.timers.addTimer(sample, 0, True)
        # Fast-forward, with frames: the drawing is part of the churn.
        window.run(-1, args.render_every)
    growth = growth_per_minute(samples)
    print(f"anonymous memory {samples[0][1]:.1f} -> {samples[-1][1]:.1f} MiB; the second half's floor rises {growth:+.2f} MiB/min "
          f"(limit {MAX_GROWTH_MIB_PER_MINUTE:.2f})", flush=True)
    print_row("soak: anonymous memory growth", f"{args.seconds:.0f} s", growth, "MiB/min")
    del soak, window, context
    return 1 if growth > MAX_GROWTH_MIB_PER_MINUTE else 0


if __name__ == "__main__":
    sys.exit(main())
