"""Frame time of the demo game at its window size (960x640) with 200 soldiers (100 a side),
the computer commanding both sides, interface included, over the first seconds of a match in
real time: the armies set off and march."""
import pathlib
import statistics
import sys
import time
from typing import List, Tuple

import omraengine as oe
from common import print_row

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "examples"))
from game.match import WINDOW_SIZE, Match  # noqa: E402


def median_frame_time(frames: int = 60) -> Tuple[float, int]:
    context = oe.Context(7)
    window = oe.Window_(WINDOW_SIZE)
    match = Match(window, 100, (0, 1), show_help=False)
    stamps: List[float] = []

    def tick() -> None:
        stamps.append(time.perf_counter())
        if len(stamps) >= frames:
            window.close()

    window.create(oe.TimerManager).addAbsoluteTimer(tick, 0, True)
    window.run()
    steps: int = window.simulationStep
    match.ui.delete()
    del window, context
    # The first frames build the programs and upload the meshes: leave them out.
    return statistics.median(b - a for a, b in zip(stamps[5:], stamps[6:])), steps


def main() -> None:
    seconds, steps = median_frame_time(240)
    print_row("game frame, 960x640, 200 soldiers", f"{steps} steps", seconds * 1e3, "ms")


if __name__ == "__main__":
    main()
