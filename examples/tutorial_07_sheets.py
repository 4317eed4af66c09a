"""Step 7 of the tutorial: animations from a PNG sheet.

A unit's animation can come from a plain PNG image holding a grid of equal frames (here a beetle
drawn by tools/make_beetle_sheet.py: 5 rows, one per orientation the engine expects, of 4 walking
steps each). A sprite-sheet description file tells the engine where each frame is and which of
its pixels stands on the ground; UnitAsset.writeGridDescription writes it for a grid.
"""
import argparse
import pathlib
import random
import tempfile

import omraengine as oe

import tutorial_run
from tutorial_02_terrain import CELLS, build_island, look_at_island

# Kept for the life of the program: the asset reads its description whenever it loads.
DESCRIPTIONS = tempfile.TemporaryDirectory()


def beetle_asset() -> oe.AnimatedUnitAsset:
    """One walking animation cut from the sheet: 32 x 32 frames in 8 orientations (5 rows drawn,
    3 mirrored), anchored at the middle of the frame, 26 pixels down; a cycle lasts 0.4 s."""
    sheet = tutorial_run.resource("res", "units", "beetle", "walk.png")
    layer = oe.UnitAsset.writeGridDescription(sheet, pathlib.Path(DESCRIPTIONS.name) / "walk.txt",
                                              oe.iVec2(32, 32), orientations=8, hotspot=oe.Vec2(16, 26))
    return oe.AnimatedUnitAsset([layer], [0.4], [0.0])


def build(window: oe.Window_, options: argparse.Namespace) -> None:
    window.create(oe.EventManager)
    window.title = "Beetles"
    terrain = build_island(window)
    camera = look_at_island(window, terrain)
    camera.radius = 14.0
    units = window.create(oe.UnitManager, terrain)
    units.baseUnitSizeFactor = 0.05              # world units per sprite pixel
    asset = beetle_asset()
    rng = random.Random(3)
    for _ in range(10):
        start = oe.Vec2(rng.uniform(CELLS / 2 - 5, CELLS / 2 + 5), rng.uniform(CELLS / 2 - 5, CELLS / 2 + 5))
        beetle = units.create(oe.Unit, asset, start)
        beetle.speed = 1.0
        beetle.startAnimation(0)                 # the walk: its only layer
        beetle.moveTo(oe.Vec2(rng.uniform(8, CELLS - 8), rng.uniform(8, CELLS - 8)))


if __name__ == "__main__":
    tutorial_run.main(__doc__, build)
