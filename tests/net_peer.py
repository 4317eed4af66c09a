"""One peer of a lockstep match, run as its own process by the multiplayer tests: a windowless
window with a flat terrain and a few units per player, which scripted players send walking by
commands. It prints one JSON object when its steps are done (or when it is refused)."""
import argparse
import json
import random
import struct
import sys
import time

import omraengine as oe

UNITS_PER_PLAYER = 4
FIELD = 32
HASH_EVERY = 30


# What the every-step timer reads: a function of this module (not a closure), so that a snapshot
# of the window, which the host sends to late or resynced peers, can save it.
PEER: dict = {}


def think():
    """Every few steps the scripted player sends one of its units somewhere."""
    window, net, args, events = (PEER[k] for k in ("window", "net", "args", "events"))
    soldiers = PEER["units"].getElements()
    step = window.simulationStep
    if step % HASH_EVERY == 0:
        events["hashes"][str(step)] = window.stateHash()
    if args.tamper is not None and step == args.tamper:
        soldiers[0].position = oe.Vec2(soldiers[0].position.x + 3.5, soldiers[0].position.y)
    if step % 7 == net.playerIndex and "chooser" in PEER:
        chooser = PEER["chooser"]
        payload = struct.pack("<Bff", chooser.randrange(UNITS_PER_PLAYER), chooser.uniform(1, FIELD - 1),
                              chooser.uniform(1, FIELD - 1))
        net.send(payload)
    if args.extra_after_join is not None and events["joined"] and step >= events["joined"][0][1] + args.extra_after_join:
        PEER["stopped"] = True
        window.close()
    if args.stall_at is not None and step == args.stall_at:
        print("stalled", net.playerIndex, flush=True)
        PEER["stopped"] = True
        window.close()


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", type=int)
    parser.add_argument("--players", type=int, default=2)
    parser.add_argument("--join", type=int)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--game-id", default="skirmish")
    parser.add_argument("--steps", type=int, default=1000)
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--tamper", type=int, help="moves one unit at this step, on this peer only")
    parser.add_argument("--no-resync", action="store_true")
    parser.add_argument("--raw", help="hex bytes sent to the host once joined, unchecked")
    parser.add_argument("--raw-pad", type=int, default=0, help="zero bytes appended to --raw")
    parser.add_argument("--retry", action="store_true", help="asks again while the host answers that the match is full")
    parser.add_argument("--extra-after-join", type=int, help="ends this many steps after a player joined")
    parser.add_argument("--stall-at", type=int, help="prints 'stalled' at this step and stops stepping")
    parser.add_argument("--hold-while-seat-free", action="store_true",
                        help="at the host: once started, no step while a seat is free, until a late joiner takes it")
    args = parser.parse_args()

    context = oe.Context(args.seed)
    window = oe.Window_.createWindowless()
    net = window.create(oe.NetSession)
    net.timeout = args.timeout
    net.hashInterval = HASH_EVERY
    terrain = window.create(oe.Heightmap, oe.iVec2(FIELD, FIELD))
    units = window.create(oe.UnitManager, terrain)
    timers = window.create(oe.TimerManager)
    asset = oe.UnitAsset(oe.Color(200, 40, 30, 255), oe.iVec2(20, 30))
    soldiers = [units.create(oe.Unit, asset, oe.Vec2(2 + 3 * i, 2 + 2 * (i % 5))) for i in range(4 * UNITS_PER_PLAYER)]
    for soldier in soldiers:
        soldier.speed = 2.0

    # A snapshot from the host makes the units anew: they are looked up in the manager each time.
    PEER.update(args=args, window=window, net=net, units=units)
    events = {"joined": [], "left": [], "desyncs": [], "commands": 0, "hashes": {}}

    def on_command(player, step, payload):
        assert step == window.simulationStep
        index, x, y = struct.unpack("<Bff", payload)
        soldiers = units.getElements()
        soldiers[(player * UNITS_PER_PLAYER + index) % len(soldiers)].setTarget(oe.Vec2(x, y))
        events["commands"] += 1

    PEER["events"] = events
    net.onCommand.bind(on_command)
    net.onPlayerJoined.bind(lambda player: events["joined"].append([player, window.simulationStep]))
    net.onPlayerLeft.bind(lambda player: events["left"].append([player, window.simulationStep]))
    net.onDesync.bind(lambda step, hashes: events["desyncs"].append([step, hashes]))
    if args.no_resync:
        net.resyncOnDesync = False
    net.holdWhileSeatFree = args.hold_while_seat_free

    # Before the handshake: the host compares the joiner's state with its own.
    timers.addTimer(think, 0, True)
    try:
        if args.host is not None:
            net.host(args.host, args.players, "127.0.0.1", gameId=args.game_id)
            print("listening", flush=True)
        else:
            while True:
                try:
                    net.join("127.0.0.1", args.join, gameId=args.game_id)
                    break
                except RuntimeError as error:
                    if not (args.retry and "the match is full" in str(error)):
                        raise
                    # Each refused try holds one of the host's connections for a moment.
                    time.sleep(0.05)
    except RuntimeError as error:
        print(json.dumps({"refused": str(error)}), flush=True)
        return 3
    if args.raw is not None:
        net._sendRaw(bytes.fromhex(args.raw) + bytes(args.raw_pad))
        print("sent", flush=True)
    # The scripted player's choices come from a generator of its own, which no other peer shares.
    PEER["chooser"] = random.Random(1000 + net.playerIndex)

    # Up to the step asked for: a snapshot from the host may move the window back or forth.
    done = 0
    while window.simulationStep < args.steps and not PEER.get("stopped"):
        ran = window.advance(args.steps - window.simulationStep, 0)
        done += ran
        if ran == 0:
            break
    if args.stall_at is not None:
        # Stops answering: the others must drop this peer; the test kills it.
        sys.stdin.read()
    print(json.dumps({
        "player": net.playerIndex,
        "steps": done,
        "step": window.simulationStep,
        "hash": window.stateHash(),
        "report": net.lastDesyncReport,
        "stats": net.stats,
        "connected": net.connectedPlayers,
        **events,
    }), flush=True)
    del context
    return 0


if __name__ == "__main__":
    sys.exit(main())
