"""Opens a window and shows the engine's clocks at work: simulation timers, real-time timers,
a countdown and a delegate, printing what happens until the window closes itself."""
import argparse

import omraengine as oe


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--seconds", type=float, default=3.0, help="how long to run before closing")
    args = parser.parse_args()

    context = oe.Context()
    window = oe.Window_(oe.iVec2(640, 480))
    timers = window.create(oe.TimerManager)
    countdown = oe.Chrono(int(args.seconds * 1000))
    announce = oe.Delegate()
    announce.bind(lambda what: print(f"[{window.simulationTime:6d} ms simulated] {what}"))

    ticks = [0]

    def heartbeat():
        ticks[0] += 1
        announce.broadcast(f"heartbeat {ticks[0]}, {countdown.getRemainingTime()} ms left")

    def speed_up():
        window.simulationSpeedFactor = 2.0
        announce.broadcast("simulation runs twice as fast from now on")

    def finish():
        announce.broadcast(f"done after {countdown.getElapsedTime()} ms of real time")
        window.close()

    timers.addTimer(heartbeat, 0.5, True)
    timers.addTimer(speed_up, 1.0, False)
    timers.addAbsoluteTimer(finish, args.seconds, False)
    window.run()
    print(f"simulated {window.simulationTime} ms in {args.seconds} s of real time")
    del context


if __name__ == "__main__":
    main()
