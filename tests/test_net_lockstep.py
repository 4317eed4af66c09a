"""Lockstep matches between real processes on the loopback interface: each peer is
tests/net_peer.py on a windowless window, its scripted player sending units walking by commands.
The peers are driven by steps and wait for each other on conditions (a full match, a free seat
taken again), never on a clock; the only clock is the session's own timeout for a silent peer."""
import json
import os
import pathlib
import socket
import subprocess
import sys

import pytest

import omraengine as oe

PEER = pathlib.Path(__file__).with_name("net_peer.py")
# A guard against a hung peer, not a budget: the matches take a fraction of a second.
GUARD_SECONDS = 45


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@pytest.fixture
def peers():
    """Starts peers; every one still running at the end is killed and reaped."""
    started = []
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([os.path.dirname(os.path.dirname(oe.__file__)) if oe.__file__.endswith("__init__.so") else os.path.dirname(oe.__file__), os.environ.get("PYTHONPATH", "")]))

    def start(*args):
        process = subprocess.Popen([sys.executable, str(PEER), *map(str, args)], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        started.append(process)
        return process

    start.env = env
    yield start
    for process in started:
        if process.poll() is None:
            process.kill()
        process.communicate()


def host(start, *args):
    """A listening host and its port: another port when the one picked was taken meanwhile (by a
    test running beside this one)."""
    for _ in range(5):
        port = free_port()
        process = start("--host", port, *args)
        line = process.stdout.readline().strip()
        if line == "listening":
            return process, port
        assert "Unable to listen" in line, line
    raise AssertionError("no free port to listen on")


def result(process):
    out, err = process.communicate(timeout=GUARD_SECONDS)
    lines = [line for line in out.splitlines() if line.startswith("{")]
    assert lines, f"no result (exit {process.returncode}): {err[-2000:]}"
    return json.loads(lines[-1]), err


def test_two_players_play_a_thousand_steps_in_step(peers):
    server, port = host(peers, "--steps", 1200)
    client = peers("--join", port, "--steps", 1200)
    (a, _), (b, _) = result(server), result(client)
    assert (a["player"], b["player"]) == (0, 1)
    assert a["steps"] == b["steps"] == 1200 == a["step"]
    # Both players' commands ran on both sides, and the units walked the same ways.
    assert a["commands"] == b["commands"] > 300
    assert len(a["hashes"]) == 40 and a["hashes"] == b["hashes"]
    assert a["hash"] == b["hash"]
    assert a["desyncs"] == b["desyncs"] == []
    assert a["stats"]["roundTrip"][1] is not None and b["stats"]["roundTrip"][0] is not None
    assert a["stats"]["bytesSentPerSecond"] > 0


def test_a_killed_peer_is_dropped_at_the_same_step_on_every_other_peer(peers):
    server, port = host(peers, "--players", 3, "--steps", 900, "--timeout", 1)
    steady = peers("--join", port, "--steps", 900, "--timeout", 1)
    doomed = peers("--join", port, "--steps", 900, "--stall-at", 300, "--timeout", 1)
    word, doomed_player = doomed.stdout.readline().split()
    assert word == "stalled"
    doomed.kill()
    (a, _), (b, _) = result(server), result(steady)
    assert a["step"] == b["step"] == 900
    assert a["left"] == b["left"]
    [(player, step)] = a["left"]
    assert player == int(doomed_player) and b["player"] == 3 - player
    # Before its step 300 it had sent its turns through step 299 + inputDelay: it leaves right
    # after them.
    assert step == 299 + 4 + 1
    assert a["connected"] == b["connected"] == [0, b["player"]]
    assert a["hashes"] == b["hashes"] and a["hash"] == b["hash"]


@pytest.mark.parametrize("tampering", ["host", "client"])
def test_a_desync_is_found_reported_and_resynced(peers, tampering):
    tamper = ["--tamper", 100]
    server, port = host(peers, "--steps", 600, *(tamper if tampering == "host" else []))
    client = peers("--join", port, "--steps", 600, *(tamper if tampering == "client" else []))
    (a, _), (b, _) = result(server), result(client)
    # Found at the first exchange after it, on both sides, with each side's hash.
    assert [d[0] for d in a["desyncs"]] == [d[0] for d in b["desyncs"]] == [120]
    assert a["desyncs"][0][1] == b["desyncs"][0][1]
    assert a["desyncs"][0][1][0] != a["desyncs"][0][1][1]
    assert a["report"] == b["report"]
    assert "player 1 differs from player 0 in component 2 (UnitManager" in a["report"]
    # After the restore every exchange agrees again, to the end.
    later = {step: h for step, h in a["hashes"].items() if int(step) >= 150}
    assert later and later == {step: h for step, h in b["hashes"].items() if int(step) >= 150}
    assert a["hash"] == b["hash"]


def test_without_resync_a_desync_stays(peers):
    server, port = host(peers, "--steps", 300, "--no-resync")
    client = peers("--join", port, "--steps", 300, "--tamper", 40)
    (a, _), (b, _) = result(server), result(client)
    assert [d[0] for d in a["desyncs"]] == [60, 90, 120, 150, 180, 210, 240, 270, 300][:len(a["desyncs"])]
    assert len(a["desyncs"]) >= 8
    assert a["hash"] != b["hash"]


@pytest.mark.parametrize("option, value, reason", [
    ("--seed", 8, "seed 8 differs from the host's 7"),
    ("--game-id", "other", "game identity 'other' differs from the host's 'skirmish'"),
])
def test_a_handshake_that_differs_is_refused_on_both_sides(peers, option, value, reason):
    server, port = host(peers, "--steps", 200)
    refused = peers("--join", port, option, value)
    answer, _ = result(refused)
    assert answer == {"refused": f"The host at 127.0.0.1:{port} refused this peer: {reason}"}
    # The host says why too, and still plays the match with a peer that agrees.
    client = peers("--join", port, "--steps", 200)
    (a, err), (b, _) = result(server), result(client)
    assert f": {reason}" in err and "Refused a peer from 127.0.0.1:" in err
    assert a["hash"] == b["hash"] and a["steps"] == 200


@pytest.mark.parametrize("raw, pad, why", [
    ("ff00", 0, "unknown message kind 255"),
    # A turn claiming 2^40 commands.
    ("04" + "01" + "0100000000000000" + "0000000000010000", 0, "items is longer than the 0 bytes that follow"),
    # A turn larger than any turn may be.
    ("04" + "01" + "0100000000000000" + "0100000000000000" + "e093040000000000", 300000, "is larger than"),
    ("", 0, "an empty message"),
], ids=["unknown kind", "huge count", "oversized", "empty"])
def test_a_malformed_message_drops_that_peer_only(peers, raw, pad, why):
    # The host ends 200 steps after a player joins its match in progress, as the good peer does;
    # alone, it waits for that player without a step.
    server, port = host(peers, "--steps", 10000, "--extra-after-join", 200, "--hold-while-seat-free")
    bad = peers("--join", port, "--raw", raw, "--raw-pad", pad, "--steps", 300)
    assert bad.stdout.readline().strip() == "sent"
    good = peers("--join", port, "--steps", 10000, "--extra-after-join", 200, "--retry")
    (a, err), (b, _) = result(server), result(good)
    assert "Dropped the peer at 127.0.0.1:" in err and why in err
    assert a["left"][0][0] == 1 and a["joined"] == b["joined"]
    assert a["step"] == b["step"] and a["hash"] == b["hash"]


def test_a_late_joiner_takes_the_hosts_snapshot_and_plays_on(peers):
    server, port = host(peers, "--steps", 10000, "--timeout", 1, "--extra-after-join", 300, "--hold-while-seat-free")
    first = peers("--join", port, "--steps", 900, "--stall-at", 150, "--timeout", 1)
    assert first.stdout.readline().split()[0] == "stalled"
    # Refused while the silent peer holds its seat, it asks again until the host dropped it.
    late = peers("--join", port, "--steps", 10000, "--extra-after-join", 300, "--retry")
    first.kill()
    (a, _), (b, _) = result(server), result(late)
    assert a["left"] == [[1, 149 + 4 + 1]]
    assert len(a["joined"]) == 1, (a, b)
    [(player, joined)] = a["joined"]
    assert player == 1 and b["joined"] == [[1, joined]]
    # The host ran no step alone: the joiner's first turn is the first after the host's last closed one.
    assert joined == 149 + 4 + 1 + 4
    assert a["step"] == joined + 300
    # Every exchange the late joiner saw after it took the host's state agrees with the host's.
    shared = {step for step in b["hashes"] if int(step) >= joined}
    assert shared and all(a["hashes"][step] == b["hashes"][step] for step in shared)
    assert b["desyncs"] == [] and a["step"] == b["step"] and a["hash"] == b["hash"]


@pytest.fixture
def relay(peers):
    """Starts `python -m omraengine.relay` on a free port; returns the process and its port."""
    started = []

    def start(players, *args):
        process = subprocess.Popen([sys.executable, "-m", "omraengine.relay", "--port", "0", "--players", str(players),
                                    "--json", *map(str, args)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, env=peers.env)
        started.append(process)
        line = process.stdout.readline()
        assert line.startswith(f"Relaying a match of {players} players on port "), line + process.stderr.read()
        return process, int(line.split()[-1])

    yield start
    for process in started:
        if process.poll() is None:
            process.kill()
        process.communicate()


def test_a_relay_keeps_three_players_in_step(peers, relay):
    server, port = relay(3)
    clients = [peers("--join", port, "--steps", 600) for _ in range(3)]
    results = [result(client)[0] for client in clients]
    assert sorted(r["player"] for r in results) == [0, 1, 2]
    first = results[0]
    for other in results[1:]:
        assert other["hashes"] == first["hashes"] and other["hash"] == first["hash"]
        assert other["commands"] == first["commands"]
    # Every player's commands ran everywhere: each sends one every 7 steps.
    assert first["commands"] > 3 * 80 and len(first["hashes"]) == 20
    assert all(r["steps"] == 600 and r["desyncs"] == [] for r in results)
    relayed, _ = result(server)
    # Every exchange but the last (after step 600, when the players stop) was compared; the last
    # turns were those closed before step 600.
    assert relayed == {"step": 599 + 4, "hashesCompared": 19, "desyncSteps": [], "left": relayed["left"]}
    assert sorted(player for player, _ in relayed["left"]) == [0, 1, 2]
    assert server.returncode == 0


def test_a_player_the_relay_drops_leaves_the_others_playing(peers, relay):
    server, port = relay(3, "--timeout", 1)
    steady = [peers("--join", port, "--steps", 900, "--timeout", 1) for _ in range(2)]
    doomed = peers("--join", port, "--steps", 900, "--stall-at", 300, "--timeout", 1)
    word, doomed_player = doomed.stdout.readline().split()
    assert word == "stalled"
    doomed.kill()
    a, b = (result(process)[0] for process in steady)
    assert a["step"] == b["step"] == 900
    left = [[int(doomed_player), 299 + 4 + 1]]
    assert a["left"] == b["left"] == left
    assert a["connected"] == b["connected"] == sorted({0, 1, 2} - {int(doomed_player)})
    assert a["hashes"] == b["hashes"] and len(a["hashes"]) == 30 and a["hash"] == b["hash"]
    relayed, _ = result(server)
    assert relayed["left"][0] == left[0] and relayed["desyncSteps"] == []


def test_a_relay_reports_a_desync_to_every_player_and_refuses_late_joiners(peers, relay):
    server, port = relay(2)
    honest = peers("--join", port, "--steps", 300)
    tampering = peers("--join", port, "--steps", 300, "--tamper", 40)
    a, b = result(honest)[0], result(tampering)[0]
    # Without a snapshot to give, the relay reports every exchange that differs, on both sides.
    assert [d[0] for d in a["desyncs"]] == [d[0] for d in b["desyncs"]] == list(range(60, 300, 30))
    assert a["hash"] != b["hash"]
    relayed, err = result(server)
    assert relayed["desyncSteps"] == list(range(60, 300, 30))
    assert "differs from player" in err


def test_a_relay_refuses_a_joiner_once_the_match_started(peers, relay):
    server, port = relay(2)
    first = peers("--join", port, "--steps", 100000, "--stall-at", 50)
    second = peers("--join", port, "--steps", 100000, "--stall-at", 50)
    # Both stopped at step 50, in a match the relay still holds open.
    assert first.stdout.readline().split()[0] == second.stdout.readline().split()[0] == "stalled"
    late, _ = result(peers("--join", port))
    assert late == {"refused": f"The host at 127.0.0.1:{port} refused this peer: "
                               "the match has started, and a relay has no snapshot to give a late joiner"}
