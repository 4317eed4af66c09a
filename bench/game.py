"""Frame time of the demo game at its window size (960x640) with 200 soldiers (100 a side),
the computer commanding both sides, interface included, over the first seconds of a match in
real time: the armies set off and march. Then the same frame with the player's fog of war and
the minimap against the frame without them, in alternated runs, the median of each."""
import pathlib
import statistics
import sys
import time
from typing import Dict, List, Tuple

import omraengine as oe
from common import print_row

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "examples"))
from game.match import WINDOW_SIZE, Match  # noqa: E402

RUNS = 5


def median_frame_time(frames: int = 60, fog: bool = True) -> Tuple[float, int]:
    context = oe.Context(7)
    window = oe.Window_(WINDOW_SIZE)
    match = Match(window, 100, (0, 1), show_help=False, fog=fog, sounds=False)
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
    runs: Dict[bool, List[float]] = {True: [], False: []}
    for _ in range(RUNS):
        for fog in (True, False):
            runs[fog].append(median_frame_time(240, fog)[0])
    with_fog, without = statistics.median(runs[True]), statistics.median(runs[False])
    print_row("game frame with fog and minimap", f"{RUNS} runs", with_fog * 1e3, "ms")
    print_row("game frame without them", f"{RUNS} runs", without * 1e3, "ms")
    print(f"fog and minimap: {with_fog / without:.3f} x the frame without them")


if __name__ == "__main__":
    main()
