"""Frame time of the demo scene: the 64² island with its textures and brush, at the demo's
window size, with and without a brush stroke every frame."""
import pathlib
import statistics
import sys
import time

import omraengine as oe
from common import print_row

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "examples"))
from demo import Demo  # noqa: E402


def median_frame_time(stroke, frames=60):
    context = oe.Context()
    window = oe.Window_(oe.iVec2(960, 640))
    demo = Demo(window, 64)
    stamps = []

    def tick():
        if stroke:
            demo.scripted_stroke(len(stamps), frames)
        stamps.append(time.perf_counter())
        if len(stamps) >= frames:
            window.close()

    window.create(oe.TimerManager).addAbsoluteTimer(tick, 0, True)
    window.run()
    del window, context
    # The first frames build the programs and upload the mesh: leave them out.
    return statistics.median(b - a for a, b in zip(stamps[5:], stamps[6:]))


def main():
    print_row("demo scene frame (960x640)", "64² cells", median_frame_time(False) * 1e3, "ms")
    print_row("demo scene frame with a brush stroke", "64² cells", median_frame_time(True) * 1e3, "ms")


if __name__ == "__main__":
    main()
