"""The two armies: soldiers drawn by tools/make_unit_art.py, one asset per side for its player
colour, and the rules of a fight.

Nothing here runs every frame. The engine moves and animates the units; their delegates switch
walking and idle animations; a simulation timer lets each soldier look around a few times a
second (`getVisibleUnits` answers from the engine's grids), and an attack animation's callback
lands its blow. A soldier at zero health plays its death animation and is deleted at its end.
"""
import math
from typing import Any, Callable, Dict, List, Optional

import omraengine as oe

from game.island import resource

IDLE, WALK, ATTACK, DEATH = range(4)
# (seconds, seconds before it plays again) of each animation. The attack's callback fires once
# it has played and paused; the death's once the body has lain a moment.
TIMING = {IDLE: (1.2, 0.6), WALK: (0.8, 0.0), ATTACK: (0.6, 0.4), DEATH: (1.0, 1.2)}
HEALTH = 100
DAMAGE = 25
SPEED = 1.6
SIGHT = 6.0
REACH = 1.1
THINK_SECONDS = 0.25
# How many cells nearer a foe at death's door counts, to a soldier that finishes off the wounded.
WOUND_CELLS = 4.0
# The type of fallen soldiers: no side sees it, so nobody attacks a body.
FALLEN = 2


class Side:
    """One army's name and colour."""

    def __init__(self, index: int, name: str, colour: oe.Color) -> None:
        self.index, self.name, self.colour = index, name, colour

    def soldier_asset(self) -> oe.AnimatedUnitAsset:
        """The soldier art in this side's colour. Each match makes its own: an asset's textures
        live in the OpenGL context of the window that first drew it."""
        names = ("idle", "walk", "attack", "death")
        asset = oe.AnimatedUnitAsset([str(resource("res", "units", "soldier", f"{n}.slp")) for n in names],
                                     [TIMING[a][0] for a in range(4)], [TIMING[a][1] for a in range(4)])
        asset.playerColor = self.colour
        return asset


SIDES = (Side(0, "Blue", oe.Color(40, 100, 245)), Side(1, "Red", oe.Color(225, 45, 35)))


def health_colour(fraction: float) -> oe.Vec4:
    """Green when healthy, through yellow, to red near death."""
    f = min(1.0, max(0.0, fraction))
    return oe.Vec4(min(1.0, 2.0 * (1.0 - f)), min(1.0, 2.0 * f), 0.1, 1.0)


class Soldier:
    def __init__(self, battle: "Battle", side: Side, unit: oe.Unit, number: int) -> None:
        self.battle, self.side, self.unit = battle, side, unit
        self.name = f"{side.name} {number}"
        self.health = HEALTH
        self.foe: Optional[Soldier] = None
        # Walking to where the player sent it: it does not stop to fight on the way.
        self.ordered = False
        self.striking = False
        # Where the player sent it (None: nowhere), whether it fights what it meets on the way
        # (an attack-move), and whether a fight turned it aside, so that it marches on after.
        self.goal: Optional[oe.Vec2] = None
        self.attacking = False
        self.diverted = False
        unit.type = side.index
        unit.targetAcceptanceRadius = 0.8
        unit.canBeSelected = side.index == battle.player
        unit.onTargetOrDirectionSet.bind(self.set_off)
        unit.onStoppedMoving.bind(self.halt)
        unit.startAnimation(IDLE)
        self.show_health()

    @property
    def alive(self) -> bool:
        return self.health > 0

    def set_off(self) -> None:
        """A standing soldier was given somewhere to go: the engine tells it before it moves."""
        self.striking = False
        self.unit.speed = SPEED
        self.unit.startAnimation(WALK)

    def halt(self) -> None:
        self.ordered = False
        if self.foe is None and not self.diverted:
            self.goal = None  # arrived where it was sent
        if self.alive and not self.striking:
            self.unit.startAnimation(IDLE)

    def show_health(self) -> None:
        self.unit.displayablePercentageValue = 100.0 * self.health / HEALTH
        self.unit.displayableValueColor = health_colour(self.health / HEALTH)

    def order_to(self, goal: oe.Vec2, attack: bool = False) -> None:
        """Called before the player's order to walk to `goal`: drop the fight and walk, or, on an
        attack-move, fight every enemy met on the way and march on after."""
        self.foe, self.goal, self.attacking, self.diverted = None, goal, attack, False
        self.ordered = not attack

    def march_on(self) -> None:
        """Back on the way to the goal after a fight; a plain move goes on without fighting."""
        self.diverted, self.ordered = False, not self.attacking
        assert self.goal is not None
        self.unit.moveTo(self.goal)

    def think(self) -> None:
        """A few times a second: pick the nearest enemy in sight, walk to it, strike it."""
        if not self.alive or self.striking or self.ordered:
            return
        won = self.foe is not None and not self.foe.alive
        if won:
            self.foe = None
        if self.foe is None and self.diverted and not self.attacking:
            self.march_on()  # it fought back on a plain move: on to where it was sent
            return
        if self.foe is None:
            self.foe = self.battle.nearest_enemy(self)
            if self.foe is None:
                if self.diverted:
                    self.march_on()
                elif won and self.goal is None:
                    self.battle.victors.append(self)
                return
            self.diverted = self.goal is not None
        here, there = self.unit.position, self.foe.unit.position
        if oe.distance(here, there) <= REACH:
            self.strike(there)
        else:
            # Following the enemy unit itself: the engine steers toward it as it moves.
            self.unit.setTarget(self.foe.unit)

    def strike(self, there: oe.Vec2) -> None:
        if self.unit.speed > 0:
            self.unit.stopMoving()
        here = self.unit.position
        if here != there:
            self.unit._orientation = math.degrees(math.atan2(there.y - here.y, there.x - here.x))
        self.striking = True
        self.unit.startAnimation(ATTACK, self.land_blow)

    def land_blow(self) -> None:
        self.striking = False
        foe = self.foe
        if self.alive and foe is not None and foe.alive and oe.distance(self.unit.position, foe.unit.position) <= REACH * 1.5:
            self.battle.hear("strike", self.unit)
            foe.hurt(DAMAGE, self)
        if self.alive:
            self.unit.startAnimation(IDLE)

    def hurt(self, damage: int, attacker: "Soldier") -> None:
        self.health = max(0, self.health - damage)
        self.show_health()
        if self.health == 0:
            self.fall()
        elif self.foe is None:
            # Even on the march: a soldier struck turns on its attacker, then marches on.
            self.foe, self.ordered = attacker, False
            self.diverted = self.goal is not None

    def fall(self) -> None:
        self.foe, self.striking = None, False
        self.unit.type = FALLEN
        self.unit.canBeSelected = False
        self.unit.stopMoving()
        self.unit.startAnimation(DEATH, self.buried)
        self.battle.hear("fall", self.unit)
        self.battle.fallen(self)

    def buried(self) -> None:
        """The end of the death animation (a method, not a lambda, so that a saved game keeps it)."""
        self.battle.bury(self)


def centre(soldiers: List[Soldier]) -> oe.Vec2:
    """The mean position of a non-empty list of soldiers."""
    total = oe.Vec2(0, 0)
    for soldier in soldiers:
        total = total + soldier.unit.position
    return total / len(soldiers)


class Battle:
    """Both armies on one unit manager, and the timer that lets their soldiers think."""

    def __init__(self, window: oe.Window_, units: oe.UnitManager, timers: oe.TimerManager, player: int = 0) -> None:
        self.window, self.units, self.player = window, units, player
        self.soldiers: Dict[oe.Unit, Soldier] = {}
        self.armies: List[List[Soldier]] = [[], []]
        self.on_fall: List[Callable[[Soldier], None]] = []
        self.attackers: Dict[Soldier, int] = {}
        self.victors: List[Soldier] = []
        # Sides whose soldiers go for the wounded in sight (the hard computer's): blows aimed
        # together kill sooner.
        self.finishers: List[int] = []
        # The match's sounds (game.sounds.Sounds) or None: heard, never part of the game's state.
        self.sounds: Any = None
        # The player's fog of war, or None: it hides enemies, and their health bars with them.
        self.fog: Optional[oe.FogOfWar] = None
        self.assets = [side.soldier_asset() for side in SIDES]
        for side in SIDES:
            units.setVisibleTypes(side.index, [1 - side.index], SIGHT)
        timers.addTimer(self.think, THINK_SECONDS, True)

    def __getstate__(self) -> Dict[str, Any]:
        # What listens to falls belongs to the match around the battle, not to a saved game:
        # the match listens again after a load.
        state = self.__dict__.copy()
        state["on_fall"], state["sounds"] = [], None
        return state

    def hear(self, kind: str, unit: oe.Unit) -> None:
        if self.sounds is not None:
            self.sounds.play(kind, unit)

    def enlist(self, side: Side, count: int, camp: oe.Vec2, spacing: float = 1.6) -> List[Soldier]:
        """`count` soldiers of `side` in ranks around `camp`, facing the centre of the map."""
        columns = max(1, math.ceil(math.sqrt(count)))
        created = []
        for i in range(count):
            row, column = divmod(i, columns)
            offset = oe.Vec2((row - (count - 1) // columns / 2) * spacing, (column - (columns - 1) / 2) * spacing)
            unit = self.units.create(oe.Unit, self.assets[side.index], camp + offset)
            unit._orientation = 0.0 if side.index == 0 else 180.0
            soldier = Soldier(self, side, unit, len(self.armies[side.index]) + 1)
            self.soldiers[unit] = soldier
            self.armies[side.index].append(soldier)
            created.append(soldier)
        return created

    def think(self) -> None:
        # Who attacks whom, counted once a round and kept up to date as soldiers pick foes.
        self.attackers = {}
        for soldier in self.soldiers.values():
            if soldier.foe is not None:
                self.attackers[soldier.foe] = self.attackers.get(soldier.foe, 0) + 1
        for soldier in list(self.soldiers.values()):
            soldier.think()
        self.hide_unseen_gauges()
        # Soldiers that killed their foe and see no other stand where they fought, often on top
        # of each other: a group move spreads them over arrival points around their middle.
        if self.victors:
            self.units.moveUnitsTo([s.unit for s in self.victors], centre(self.victors))
            self.victors = []

    def hide_unseen_gauges(self) -> None:
        """The engine's fog hides the enemies it covers but not their health bars over the
        ground: those show with the soldiers the player's side sees, as of this round."""
        if self.fog is None:
            return
        for soldier in self.armies[1 - self.player]:
            soldier.unit.shouldDisplayGauge = self.fog.isVisible(soldier.unit.position)

    def nearest_enemy(self, soldier: Soldier) -> Optional[Soldier]:
        """The enemy in sight nearest to `soldier`, counting each attacker it already has as
        two cells farther: attackers spread over the enemy line instead of piling on one."""
        here = soldier.unit.position
        seen = [self.soldiers[u] for u in soldier.unit.getVisibleUnits() if u in self.soldiers]
        living = [s for s in seen if s.alive]
        attackers = self.attackers
        wounds = WOUND_CELLS if soldier.side.index in self.finishers else 0.0
        foe = min(living, key=lambda s: oe.distance(s.unit.position, here) + 2.0 * attackers.get(s, 0)
                  - wounds * (HEALTH - s.health) / HEALTH, default=None)
        if foe is not None:
            attackers[foe] = attackers.get(foe, 0) + 1
        return foe

    def fallen(self, soldier: Soldier) -> None:
        self.armies[soldier.side.index].remove(soldier)
        for listener in self.on_fall:
            listener(soldier)

    def bury(self, soldier: Soldier) -> None:
        """The end of a death animation: the body is gone."""
        self.soldiers.pop(soldier.unit, None)
        soldier.unit.delete()

    def centre(self) -> oe.Vec2:
        """The middle of the living soldiers of both sides (of the map when there are none)."""
        living = self.armies[0] + self.armies[1]
        if not living:
            return self.units.heightmap.maxCoord / 2
        return centre(living)

    def strength(self, side: int) -> int:
        """The health left in an army."""
        return sum(s.health for s in self.armies[side])

    def commanded(self, units: List[oe.Unit]) -> List[Soldier]:
        return [self.soldiers[u] for u in units if u in self.soldiers and self.soldiers[u].alive]
