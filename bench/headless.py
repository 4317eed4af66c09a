"""Fast-forward against rendered stepping: simulation steps per second of the example skirmish
with 1000 soldiers, fast-forward without frames, and with a 960 x 640 frame after every step."""
import pathlib
import sys

import omraengine as oe
from common import median_seconds, print_row

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "examples"))
import skirmish  # noqa: E402

UNITS = 1000
SIZE = oe.iVec2(960, 640)


def steps_per_second(steps, render_every, repeats):
    def match():
        window = oe.Window_(SIZE)
        skirmish.Skirmish(window, UNITS)
        window.run(steps, render_every)

    return steps / median_seconds(match, repeats=repeats, warmup=0)


def main():
    context = oe.Context(1)
    fast = steps_per_second(1000, 0, 3)
    rendered = steps_per_second(60, 1, 3)
    print_row("skirmish fast-forward", UNITS, fast, "steps/s")
    print_row("skirmish rendered 960x640 every step", UNITS, rendered, "steps/s")
    print_row("fast-forward / rendered", UNITS, fast / rendered, "x")
    del context


if __name__ == "__main__":
    main()
