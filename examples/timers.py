"""Opens a window and shows the engine's clocks at work: simulation timers, real-time timers,
a countdown and a delegate, printing what happens until the window closes itself."""
import argparse

import omraengine as oe

from checkout import use_checkout_resources


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--seconds", type=float, default=3.0, help="how long to run, in real time, before closing")
    parser.add_argument("--steps", type=int,
                        help="run exactly this many simulation steps instead, however fast the machine is")
    args = parser.parse_args()

    use_checkout_resources()
    context = oe.Context()
    window = oe.Window_(oe.iVec2(640, 480))
    timers = window.create(oe.TimerManager)
    budget_ms = int(args.seconds * 1000) if args.steps is None else args.steps * window.simulationStepTime
    countdown = oe.Chrono(budget_ms)
    announce = oe.Delegate()
    announce.bind(lambda what: print(f"[{window.simulationTime:6d} ms simulated] {what}"))

    ticks = [0]

    def heartbeat() -> None:
        ticks[0] += 1
        announce.broadcast(f"heartbeat {ticks[0]}, {countdown.getRemainingTime()} ms left")

    def speed_up() -> None:
        window.simulationSpeedFactor = 2.0
        announce.broadcast("simulation runs twice as fast from now on")

    timers.addTimer(heartbeat, 0.5, True)
    timers.addTimer(speed_up, 1.0, False)
    if args.steps is None:
        timers.addAbsoluteTimer(window.close, args.seconds, False)
        window.run()
    else:
        window.run(args.steps)
    announce.broadcast(f"done after {countdown.getElapsedTime()} ms of real time")
    print(f"simulated {window.simulationTime} ms")
    del context


if __name__ == "__main__":
    main()
