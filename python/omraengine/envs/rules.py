"""The rules of a skirmish, as the demo game plays them: soldiers with health walk, look around a
few times a second, pick the nearest enemy in sight, chase it and strike it when in reach; a
blow lands when the attack animation has played; a soldier at zero health falls, plays its death
animation and is removed at its end. The computer's general marches its idle soldiers, every
few seconds, to the enemy nearest to them.

The environments add commands per soldier (`Soldier.walk`, `Soldier.attack`, `Soldier.halt_all`)
and count the damage each side deals, which is their reward.
"""
import math
from typing import Dict, List, Optional, Tuple

import omraengine as oe

IDLE, WALK, ATTACK, DEATH = range(4)
# (seconds, seconds before it plays again) of each animation.
TIMING = {IDLE: (1.2, 0.6), WALK: (0.8, 0.0), ATTACK: (0.6, 0.4), DEATH: (1.0, 1.2)}
HEALTH = 100
DAMAGE = 25
SPEED = 1.6
SIGHT = 6.0
REACH = 1.1
THINK_SECONDS = 0.25
ORDER_SECONDS = 2.0
# The type of fallen soldiers: no side sees it, so nobody attacks a body.
FALLEN = 2
COLOURS = ((40, 100, 245), (225, 45, 35))


def soldier_asset(side: int) -> oe.AnimatedUnitAsset:
    """The soldier art in the side's colour. A window that draws needs its own: an asset's
    textures live in the OpenGL context of the window that first drew it."""
    names = ("idle", "walk", "attack", "death")
    root = oe.resourceRoot()
    asset = oe.AnimatedUnitAsset([f"{root}/res/units/soldier/{n}.slp" for n in names],
                                 [TIMING[a][0] for a in range(4)], [TIMING[a][1] for a in range(4)])
    asset.playerColor = oe.Color(*COLOURS[side])
    return asset


class Soldier:
    """One soldier: its unit, health, foe and what it is doing. `slot` is its place in its
    side's army as enlisted, which the environments' actions address."""

    def __init__(self, battle: "Battle", side: int, unit: oe.Unit, slot: int) -> None:
        self.battle, self.side, self.unit, self.slot = battle, side, unit, slot
        self.id = unit.id
        self.health = HEALTH
        self.foe: Optional[Soldier] = None
        # Walking where it was sent: it does not stop to fight on the way.
        self.ordered = False
        self.striking = False
        unit.type = side
        unit.targetAcceptanceRadius = 0.8
        unit.onTargetOrDirectionSet.bind(self.set_off)
        unit.onStoppedMoving.bind(self.halt)
        unit.startAnimation(IDLE)

    @property
    def alive(self) -> bool:
        return self.health > 0

    @property
    def busy(self) -> bool:
        """Walking, chasing or striking."""
        return self.striking or self.foe is not None or self.unit.speed > 0

    # --- Commands ---

    def walk(self, goal: oe.Vec2) -> None:
        """Walk straight to `goal`, leaving any fight."""
        self.foe, self.ordered = None, True
        self.unit.setTarget(goal)

    def attack(self, foe: "Soldier") -> None:
        """Fight `foe`: strike it if it is in reach, else chase it."""
        if self.striking and self.foe is foe:
            return
        self.foe, self.ordered = foe, False
        if oe.distance(self.unit.position, foe.unit.position) <= REACH:
            self.strike(foe.unit.position)
        else:
            self.chase(foe)

    def halt_all(self) -> None:
        """Stand still and drop the fight (until the soldier next sees an enemy)."""
        self.foe, self.ordered, self.striking = None, False, False
        if self.unit.speed > 0:
            self.unit.stopMoving()
        self.unit.startAnimation(IDLE)

    # --- The rules ---

    def chase(self, foe: "Soldier") -> None:
        # Following the enemy unit itself: the engine steers toward it as it moves.
        self.unit.setTarget(foe.unit)

    def set_off(self) -> None:
        """A standing soldier was given somewhere to go: the engine tells it before it moves."""
        self.striking = False
        self.unit.speed = SPEED
        self.unit.startAnimation(WALK)

    def halt(self) -> None:
        self.ordered = False
        if self.alive and not self.striking:
            self.unit.startAnimation(IDLE)

    def think(self) -> None:
        """A few times a second: pick the nearest enemy in sight, walk to it, strike it."""
        if not self.alive or self.striking or self.ordered:
            return
        won = self.foe is not None and not self.foe.alive
        if won:
            self.foe = None
        if self.foe is None:
            self.foe = self.battle.nearest_enemy(self, spread=True)
            if self.foe is None:
                if won:
                    self.battle.victors.append(self)
                return
        there = self.foe.unit.position
        if oe.distance(self.unit.position, there) <= REACH:
            self.strike(there)
        else:
            self.chase(self.foe)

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
            foe.hurt(DAMAGE, self)
        if self.alive:
            self.unit.startAnimation(IDLE)

    def hurt(self, damage: int, attacker: "Soldier") -> None:
        taken = min(damage, self.health)
        self.health -= taken
        self.battle.damage[attacker.side] += taken
        if self.health == 0:
            self.fall()
        elif self.foe is None and not self.ordered:
            self.foe = attacker

    def fall(self) -> None:
        self.foe, self.striking = None, False
        self.unit.type = FALLEN
        if self.unit.speed > 0:
            self.unit.stopMoving()
        self.unit.startAnimation(DEATH, self.buried)
        self.battle.armies[self.side].remove(self)

    def buried(self) -> None:
        """The end of the death animation: the body is gone."""
        self.battle.by_id.pop(self.id, None)
        self.unit.delete()


def centre(soldiers: List[Soldier]) -> oe.Vec2:
    """The mean position of a non-empty list of soldiers."""
    total = oe.Vec2(0, 0)
    for soldier in soldiers:
        total = total + soldier.unit.position
    return total / len(soldiers)


class Battle:
    """Both armies on one unit manager, the timer that lets their soldiers think, and the
    computer's generals of `computer_sides`."""

    def __init__(self, units: oe.UnitManager, timers: oe.TimerManager, assets: Tuple[oe.UnitAsset, oe.UnitAsset],
                 computer_sides: Tuple[int, ...] = ()) -> None:
        self.units, self.assets, self.computer_sides = units, assets, computer_sides
        self.armies: List[List[Soldier]] = [[], []]
        # Every soldier ever enlisted, by side and slot; the living ones also by unit id.
        self.slots: List[List[Soldier]] = [[], []]
        self.by_id: Dict[int, Soldier] = {}
        self.attackers: Dict[int, int] = {}
        self.victors: List[Soldier] = []
        self.damage = [0, 0]
        for side in (0, 1):
            units.setVisibleTypes(side, [1 - side], SIGHT)
        timers.addTimer(self.think, THINK_SECONDS, True)
        if computer_sides:
            timers.addTimer(self.command, ORDER_SECONDS, True)

    def enlist(self, side: int, count: int, camp: oe.Vec2, spacing: float = 1.6) -> None:
        """`count` soldiers of `side` in ranks around `camp`, facing the other side."""
        columns = max(1, math.ceil(math.sqrt(count)))
        for i in range(count):
            row, column = divmod(i, columns)
            offset = oe.Vec2((row - (count - 1) // columns / 2) * spacing, (column - (columns - 1) / 2) * spacing)
            unit = self.units.create(oe.Unit, self.assets[side], camp + offset)
            unit._orientation = 0.0 if side == 0 else 180.0
            soldier = Soldier(self, side, unit, len(self.slots[side]))
            self.slots[side].append(soldier)
            self.armies[side].append(soldier)
            self.by_id[soldier.id] = soldier

    def think(self) -> None:
        # Who attacks whom, counted once a round and kept up to date as soldiers pick foes.
        self.attackers = {}
        for soldier in self.armies[0] + self.armies[1]:
            if soldier.foe is not None:
                self.attackers[soldier.foe.id] = self.attackers.get(soldier.foe.id, 0) + 1
        for soldier in self.armies[0] + self.armies[1]:
            soldier.think()
        # Soldiers that killed their foe and see no other stand where they fought, often on top
        # of each other: a group move spreads them over arrival points around their middle.
        if self.victors:
            self.units.moveUnitsTo([s.unit for s in self.victors], centre(self.victors))
            self.victors = []

    def visible_enemies(self, soldier: Soldier) -> List[Soldier]:
        """The living enemies `soldier` sees."""
        found = (self.by_id.get(u.id) for u in soldier.unit.getVisibleUnits())
        return [s for s in found if s is not None and s.alive and s.side != soldier.side]

    def nearest_enemy(self, soldier: Soldier, spread: bool = False) -> Optional[Soldier]:
        """The enemy in sight nearest to `soldier`. With `spread`, each attacker it already has
        counts as two cells farther, so that attackers spread over the enemy line; the choice is
        then counted as one more attacker."""
        here = soldier.unit.position
        attackers = self.attackers if spread else {}
        foe = min(self.visible_enemies(soldier),
                  key=lambda s: oe.distance(s.unit.position, here) + 2.0 * attackers.get(s.id, 0), default=None)
        if foe is not None and spread:
            attackers[foe.id] = attackers.get(foe.id, 0) + 1
        return foe

    def command(self) -> None:
        """The computer's general: its idle soldiers march, as one group, to the enemy nearest."""
        for side in self.computer_sides:
            idle = [s for s in self.armies[side] if s.foe is None and not s.striking and not s.ordered and s.unit.speed == 0]
            enemies = self.armies[1 - side]
            if not idle or not enemies:
                continue
            here = centre(idle)
            goal = min(enemies, key=lambda s: oe.distance(s.unit.position, here)).unit.position
            self.units.moveUnitsTo([s.unit for s in idle], goal)

    def strength(self, side: int) -> int:
        """The health left in an army."""
        return sum(s.health for s in self.armies[side])
