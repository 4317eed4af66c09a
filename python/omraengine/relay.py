"""A relay for lockstep matches: `python -m omraengine.relay --port P --players N`.

A headless process with no simulation that players join with NetSession.join() instead of a host:
it seats them, starts the match when every seat is taken, forwards every command and compares the
state hashes, for players that cannot reach each other and as a dedicated server. It ends when
every player has left the match (or on Ctrl+C). The work is done by omraengine.NetRelay; this is
its command line."""
import argparse
import json
import sys

import omraengine as oe

# How long one service call may sleep on the socket: Ctrl+C is seen between calls.
SERVICE_MS = 100


def parse(argv):
    parser = argparse.ArgumentParser(prog="python -m omraengine.relay", description=__doc__.split("\n\n")[0])
    parser.add_argument("--port", type=int, required=True, help="UDP port to listen on (0: a free one, printed)")
    parser.add_argument("--players", type=int, required=True, help="seats of the match, 2 to 16")
    parser.add_argument("--address", default="0.0.0.0", help="address to listen on (default: all)")
    parser.add_argument("--game-id", help="game identity every player must have (default: the first player's)")
    parser.add_argument("--seed", type=int, help="seed every player must have (default: the first player's)")
    parser.add_argument("--input-delay", type=int, default=4, help="steps between sending a command and running it")
    parser.add_argument("--hash-interval", type=int, default=30, help="steps between state-hash exchanges")
    parser.add_argument("--timeout", type=float, default=10.0, help="seconds of silence after which a player is dropped")
    parser.add_argument("--json", action="store_true", help="print the end of the match as one JSON object")
    return parser.parse_args(argv)


def summary(relay):
    return {"step": relay.step, "hashesCompared": relay.hashesCompared, "desyncSteps": list(relay.desyncSteps),
            "left": [list(entry) for entry in relay.left]}


def main(argv=None) -> int:
    args = parse(argv)
    try:
        relay = oe.NetRelay(args.port, args.players, args.address, gameId=args.game_id, seed=args.seed,
                            inputDelay=args.input_delay, hashInterval=args.hash_interval, timeout=args.timeout)
    except (ValueError, RuntimeError) as error:
        print(f"relay: {error}", file=sys.stderr)
        return 2
    print(f"Relaying a match of {relay.players} players on port {relay.port}", flush=True)
    try:
        while not relay.finished:
            relay.service(SERVICE_MS)
    except KeyboardInterrupt:
        relay.close()
    end = summary(relay)
    if args.json:
        print(json.dumps(end), flush=True)
    else:
        print(f"The match ended at step {end['step']}: {end['hashesCompared']} hash exchanges compared, "
              f"{len(end['desyncSteps'])} desyncs", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
