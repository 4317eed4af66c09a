"""What the world overlay adds to the demo game's frame: the game at 960x640 with 200 soldiers
in real time (as bench/game.py), with and without 1 000 rings and 1 000 lines on the island,
the two measured in alternated runs of one process; the ratio is the figure that counts. Then the
game's own marks: its 100 soldiers selected (a ring under each, following it as it marches, and
the first one's reach) and a move order's fading marker, against the same selection without them."""
import contextlib
import pathlib
import statistics
import sys
import time
import unittest.mock
from typing import List

import omraengine as oe
from common import print_row

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "examples"))
from game.marks import Marks  # noqa: E402
from game.match import ISLAND_CELLS, PLAYER, WINDOW_SIZE, Match  # noqa: E402

SHAPES = 1000


def add_shapes(overlay: oe.WorldOverlay) -> None:
    """Rings and lines spread over the island on a grid: the same shapes in every run."""
    side = 32
    for i in range(SHAPES):
        x, y = 4 + (i % side) * (ISLAND_CELLS - 8) / side, 4 + (i // side) * (ISLAND_CELLS - 8) / side
        overlay.addRing(oe.Vec2(x, y), 0.5, 0.7, oe.Color(250, 230, 90, 200))
        overlay.addLine(oe.Vec2(x - 1, y + 1), oe.Vec2(x + 1, y + 1), oe.Color(120, 230, 255, 200), 0.1)


def frame_stamps(window: oe.Window_, frames: int) -> List[float]:
    stamps: List[float] = []

    def tick() -> None:
        stamps.append(time.perf_counter())
        if len(stamps) >= frames:
            window.close()

    window.create(oe.TimerManager).addAbsoluteTimer(tick, 0, True)
    window.run()
    return stamps


def median_of(stamps: List[float]) -> float:
    # The first frames build the programs and upload the meshes: leave them out.
    return statistics.median(b - a for a, b in zip(stamps[5:], stamps[6:]))


def median_frame_time(with_shapes: bool, frames: int) -> float:
    context = oe.Context(7)
    window = oe.Window_(WINDOW_SIZE)
    match = Match(window, 100, (0, 1), show_help=False)
    if with_shapes:
        add_shapes(match.marks.overlay)
    # The whole island in view, so that every shape is drawn in every frame.
    match.camera.radius = 70.0
    match.look_at(oe.Vec2(ISLAND_CELLS / 2, ISLAND_CELLS / 2))
    stamps = frame_stamps(window, frames)
    match.ui.delete()
    del window, context
    return median_of(stamps)


def median_marks_frame_time(with_marks: bool, frames: int) -> float:
    """The game as played: the player's soldiers all selected and sent across the island, seen
    from the game's own camera; without marks the overlay stays empty."""
    context = oe.Context(7)
    window = oe.Window_(WINDOW_SIZE)
    # Without marks, the frame timer that lays them is never set.
    with unittest.mock.patch.object(Marks, "follow_selection", lambda self: None) if not with_marks else contextlib.nullcontext():
        match = Match(window, 100, (0, 1), show_help=False)
    for soldier in match.battle.armies[PLAYER]:
        match.selector.addToSelection(soldier.unit)
    if with_marks:
        match.marks.order(oe.Vec2(ISLAND_CELLS / 2, ISLAND_CELLS / 2))
    match.look_at_selection()
    stamps = frame_stamps(window, frames)
    match.ui.delete()
    del window, context
    return median_of(stamps)


def compare(measure, label: str, plain_name: str, drawn_name: str) -> None:
    without: List[float] = []
    with_: List[float] = []
    for _ in range(3):
        without.append(measure(False, 180))
        with_.append(measure(True, 180))
    plain, drawn = statistics.median(without), statistics.median(with_)
    print_row(label, plain_name, plain * 1e3, "ms")
    print_row(label, drawn_name, drawn * 1e3, "ms")
    print_row("overlay's share of the frame", drawn_name, 100 * (drawn / plain - 1), "%")


def main() -> None:
    compare(median_frame_time, "game frame, 960x640, 200 soldiers", "no extra shapes", f"{SHAPES} rings + {SHAPES} lines")
    compare(median_marks_frame_time, "game frame, 100 soldiers selected", "no marks", "the game's marks")


if __name__ == "__main__":
    main()
