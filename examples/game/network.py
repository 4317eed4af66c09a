"""Two players over a network, in lockstep: `--host PORT` on one machine (Blue), `--join ADDRESS:PORT`
on the other (Red). Every order travels as a command and runs on both machines at the same step,
in onCommand, for the side of the player who gave it; nothing else travels."""
import random
import struct
from typing import TYPE_CHECKING, List, Optional

import omraengine as oe

if TYPE_CHECKING:
    from game.army import Soldier
    from game.match import Match

GAME_ID = "island-skirmish"
# A move order: the point, then the unit ids of the soldiers sent there.
HEADER = struct.Struct("<ffH")
# With --steps: every player sends a few of its soldiers somewhere this often.
SCRIPTED_ORDER_STEPS = 90


def side_of(host: Optional[int], join: Optional[str]) -> Optional[int]:
    """The side this player commands: the host Blue, the joiner Red; None without a network."""
    if host is not None:
        return 0
    return 1 if join is not None else None


def open_session(window: oe.Window_) -> oe.NetSession:
    """Before every other component: commands run ahead of the steps of what they change."""
    return window.create(oe.NetSession)


class Orders:
    """The player's orders as commands: send_move sends, on_command carries them out everywhere."""

    def __init__(self, match: "Match") -> None:
        assert match.net is not None, "a match over a network has a session"
        self.match = match
        self.net: oe.NetSession = match.net
        self.net.onCommand.bind(self.on_command)
        # Either player may select any soldier (selectability is simulated state, equal on both
        # machines): an order moves only the soldiers of the side of the player who gave it.
        for soldier in match.battle.soldiers.values():
            soldier.unit.canBeSelected = True

    def send_move(self, point: oe.Vec2) -> None:
        """The selected soldiers of this player's side walk to `point`, on every machine."""
        self.send([s for s in self.match.battle.commanded(self.match.selector.selection)
                   if s.side.index == self.match.battle.player], point)

    def send(self, mine: List["Soldier"], point: oe.Vec2) -> None:
        if mine:
            ids = [s.unit.id for s in mine]
            self.net.send(HEADER.pack(point.x, point.y, len(ids)) + struct.pack(f"<{len(ids)}q", *ids))
            self.match.marks.order(point)

    def on_command(self, player: int, step: int, payload: bytes) -> None:
        x, y, count = HEADER.unpack_from(payload)
        ids = struct.unpack_from(f"<{count}q", payload, HEADER.size)
        battle, units = self.match.battle, self.match.units
        found = (units.unitById(i) for i in ids)
        soldiers: List["Soldier"] = [s for s in battle.commanded([u for u in found if u is not None])
                                     if s.side.index == player]
        goal = oe.Vec2(x, y)
        for soldier in soldiers:
            soldier.order_to(goal)
        if soldiers:
            units.moveUnitsTo([s.unit for s in soldiers], goal)


def connect(match: "Match", host: Optional[int], join: Optional[str]) -> None:
    """Hosts or joins; the host waits for the other player before its first step."""
    net = match.orders.net
    if host is not None:
        net.host(host, 2, gameId=GAME_ID)
        print(f"Waiting for the other player on port {host}", flush=True)
    elif join is not None:
        address, _, port = join.rpartition(":")
        net.join(address, int(port), gameId=GAME_ID)


def script_orders(match: "Match") -> None:
    """With --steps: each player sends a few of its soldiers towards the other camp now and then,
    from a generator of its own, so that both players' commands cross the network."""
    chooser = random.Random(100 + match.battle.player)
    enemy_camp = match.island.camp(1 - match.battle.player)

    def order() -> None:
        if match.window.simulationStep % SCRIPTED_ORDER_STEPS:
            return
        army = match.battle.armies[match.battle.player]
        if army:
            # Not through the selection: what one player selects is its own, not the match's.
            match.orders.send(chooser.sample(army, min(4, len(army))),
                              enemy_camp + oe.Vec2(chooser.uniform(-4, 4), chooser.uniform(-4, 4)))

    match.timers.addTimer(order, 0, True)
