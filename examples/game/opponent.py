"""The computer's general: every few seconds it gathers its idle soldiers and marches them, as
one group finding its way around the water, toward the enemy. On the way they fight whatever
they see (the rules in army.py), so this is all the strategy it needs. How often it orders and
whom it sends where make its three levels:

  easy     every 6 s, one soldier at a time, to the enemy nearest to it: the player meets
           them one by one
  normal   every 2 s, every idle soldier, to the enemy soldier nearest to them
  hard     every second, every idle soldier, to the weakest enemy soldier (the nearest of the
           weakest), and its soldiers in a fight go for the wounded: blows land together
"""
from typing import List, Tuple

import omraengine as oe

from game.army import Battle, Soldier, centre

LEVELS = ("easy", "normal", "hard")
ORDER_SECONDS = {"easy": 6.0, "normal": 2.0, "hard": 1.0}


class Opponent:
    def __init__(self, battle: Battle, side: int, timers: oe.TimerManager, level: str = "normal") -> None:
        if level not in ORDER_SECONDS:
            raise ValueError(f"unknown difficulty {level!r}: one of {', '.join(LEVELS)}")
        self.battle, self.side, self.level = battle, side, level
        if level == "hard":
            battle.finishers.append(side)
        timers.addTimer(self.command, ORDER_SECONDS[level], True)

    def idle_soldiers(self) -> List[Soldier]:
        return [s for s in self.battle.armies[self.side]
                if s.foe is None and not s.striking and not s.ordered and s.unit.speed == 0]

    def command(self) -> None:
        idle, enemies = self.idle_soldiers(), self.battle.armies[1 - self.side]
        if not idle or not enemies:
            return
        sent, goal = self.plan(idle, enemies)
        self.battle.units.moveUnitsTo([s.unit for s in sent], goal)

    def plan(self, idle: List[Soldier], enemies: List[Soldier]) -> Tuple[List[Soldier], oe.Vec2]:
        """Who marches, and where to."""
        if self.level == "easy":
            def nearest_gap(s: Soldier) -> float:
                return min(oe.distance(s.unit.position, e.unit.position) for e in enemies)
            soldier = min(idle, key=nearest_gap)
            here = soldier.unit.position
            return [soldier], min(enemies, key=lambda e: oe.distance(e.unit.position, here)).unit.position
        here = centre(idle)
        if self.level == "hard":
            return idle, min(enemies, key=lambda e: (e.health, oe.distance(e.unit.position, here))).unit.position
        return idle, min(enemies, key=lambda e: oe.distance(e.unit.position, here)).unit.position
