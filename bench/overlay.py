"""What the world overlay adds to the demo game's frame: the game at 960x640 with 200 soldiers
in real time (as bench/game.py), with and without 1 000 rings and 1 000 lines on the island,
the two measured in alternated runs of one process; the ratio is the figure that counts."""
import pathlib
import statistics
import sys
import time
from typing import List

import omraengine as oe
from common import print_row

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "examples"))
from game.match import ISLAND_CELLS, WINDOW_SIZE, Match  # noqa: E402

SHAPES = 1000


def add_shapes(overlay: oe.WorldOverlay) -> None:
    """Rings and lines spread over the island on a grid: the same shapes in every run."""
    side = 32
    for i in range(SHAPES):
        x, y = 4 + (i % side) * (ISLAND_CELLS - 8) / side, 4 + (i // side) * (ISLAND_CELLS - 8) / side
        overlay.addRing(oe.Vec2(x, y), 0.5, 0.7, oe.Color(250, 230, 90, 200))
        overlay.addLine(oe.Vec2(x - 1, y + 1), oe.Vec2(x + 1, y + 1), oe.Color(120, 230, 255, 200), 0.1)


def median_frame_time(with_shapes: bool, frames: int) -> float:
    context = oe.Context(7)
    window = oe.Window_(WINDOW_SIZE)
    match = Match(window, 100, (0, 1), show_help=False)
    if with_shapes:
        add_shapes(match.marks.overlay)
    # The whole island in view, so that every shape is drawn in every frame.
    match.camera.radius = 70.0
    match.look_at(oe.Vec2(ISLAND_CELLS / 2, ISLAND_CELLS / 2))
    stamps: List[float] = []

    def tick() -> None:
        stamps.append(time.perf_counter())
        if len(stamps) >= frames:
            window.close()

    window.create(oe.TimerManager).addAbsoluteTimer(tick, 0, True)
    window.run()
    match.ui.delete()
    del window, context
    # The first frames build the programs and upload the meshes: leave them out.
    return statistics.median(b - a for a, b in zip(stamps[5:], stamps[6:]))


def main() -> None:
    without: List[float] = []
    with_: List[float] = []
    for _ in range(3):
        without.append(median_frame_time(False, 180))
        with_.append(median_frame_time(True, 180))
    plain, drawn = statistics.median(without), statistics.median(with_)
    print_row("game frame, 960x640, 200 soldiers", "no extra shapes", plain * 1e3, "ms")
    print_row("game frame, 960x640, 200 soldiers", f"{SHAPES} rings + {SHAPES} lines", drawn * 1e3, "ms")
    print_row("overlay's share of the frame", f"{SHAPES} rings + {SHAPES} lines", 100 * (drawn / plain - 1), "%")


if __name__ == "__main__":
    main()
