"""The seeded demo match, both sides played by the computer, fast-forward with one frame at the
end: prints the module it ran on, then the state hash every `--every` steps ("step hash"), then
the soldiers left on each side. tests/test_core_determinism_builds.py runs it once against each
build of the module and compares what they print.

Usage: PYTHONPATH=BUILD_DIR python3 tests/seeded_match_hashes.py --steps 10000 --every 250
"""
import argparse
import pathlib
import sys

import omraengine as oe

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"
sys.path.insert(0, str(EXAMPLES))
from checkout import use_checkout_resources  # noqa: E402
from game.army import SIDES  # noqa: E402
from game.match import WINDOW_SIZE, Match  # noqa: E402


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--steps", type=int, required=True)
    parser.add_argument("--every", type=int, required=True)
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()
    use_checkout_resources()
    context = oe.Context(args.seed)
    window = oe.Window_(WINDOW_SIZE)
    match = Match(window, computer_sides=(0, 1), show_help=False)
    print("module", oe.__file__, flush=True)
    print(0, window.stateHash(), flush=True)
    count = [0]

    def after_step() -> None:
        count[0] += 1
        if count[0] % args.every == 0:
            print(count[0], window.stateHash(), flush=True)

    # A timer manager created last sees each step after the soldiers have moved and thought.
    window.create(oe.TimerManager).addTimer(after_step, 0, True)
    window.run(args.steps, 0)
    print("left", *(len(match.battle.armies[side.index]) for side in SIDES), flush=True)
    match.ui.delete()
    del context
    return 0


if __name__ == "__main__":
    sys.exit(main())
