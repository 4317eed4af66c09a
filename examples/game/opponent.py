"""The computer's general: every few seconds it gathers its idle soldiers and marches them, as
one group finding its way around the water, to the enemy soldier nearest to them. On the way
they fight whatever they see (the rules in army.py), so this is all the strategy it needs."""
from typing import List

import omraengine as oe

from game.army import Battle, Soldier, centre

ORDER_SECONDS = 2.0


class Opponent:
    def __init__(self, battle: Battle, side: int, timers: oe.TimerManager) -> None:
        self.battle, self.side = battle, side
        timers.addTimer(self.command, ORDER_SECONDS, True)

    def idle_soldiers(self) -> List[Soldier]:
        return [s for s in self.battle.armies[self.side]
                if s.foe is None and not s.striking and not s.ordered and s.unit.speed == 0]

    def command(self) -> None:
        idle, enemies = self.idle_soldiers(), self.battle.armies[1 - self.side]
        if not idle or not enemies:
            return
        here = centre(idle)
        goal = min(enemies, key=lambda s: oe.distance(s.unit.position, here)).unit.position
        self.battle.units.moveUnitsTo([s.unit for s in idle], goal)
