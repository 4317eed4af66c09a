"""One skirmish on the engine, seen as arrays: the map, both armies and the computer's generals
on a window (windowless unless frames are wanted), the observation planes of a side, the mask of
its valid commands, and the commands themselves."""
import math
import weakref
from typing import Callable, Dict, Optional, Sequence, Tuple

import numpy as np

import omraengine as oe

from omraengine.envs import rules

# Commands per unit slot.
NOOP, STOP = 0, 10
ATTACK = 9
DIRECTIONS = ((1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1))
ACTIONS = 11
ACTION_NAMES = ("no-op", "east", "north-east", "north", "north-west", "west", "south-west", "south", "south-east",
                "attack", "stop")
# How far a move command walks, in cells.
STRIDE = 1.5
PLANES = ("navigable", "own units", "own health", "enemy units", "enemy health", "own busy", "own idle")
FOG_PLANES = ("visible", "explored")
WATER, LAND = -0.6, 0.4
CELL_PIXELS = 16

# The engine is up while some match holds it, and shuts down (closing its audio, SDL and the
# display connection) once none does: a process that made environments and closed them is left
# as it was.
_context: Optional["weakref.ReferenceType[oe.Context]"] = None
_windowless_assets: Optional[Tuple[oe.UnitAsset, oe.UnitAsset]] = None


def engine_context() -> oe.Context:
    """The engine's context the matches share; every reset reseeds it."""
    global _context
    context = _context() if _context is not None else None
    if context is None:
        context = oe.Context(0)
        _context = weakref.ref(context)
    return context


def assets(drawn: bool) -> Tuple[oe.UnitAsset, oe.UnitAsset]:
    """Soldier art: a windowless window makes no texture, so its matches share one pair."""
    global _windowless_assets
    if drawn:
        return rules.soldier_asset(0), rules.soldier_asset(1)
    if _windowless_assets is None:
        _windowless_assets = (rules.soldier_asset(0), rules.soldier_asset(1))
    return _windowless_assets


def water_cells(size: int, ponds: int, rng: np.random.Generator) -> np.ndarray:
    """A (size, size) boolean grid [x, y] of water: `ponds` round ponds at random places, kept
    off both camps' columns so that every soldier starts on land."""
    water = np.zeros((size, size), dtype=bool)
    xs, ys = np.meshgrid(np.arange(size) + 0.5, np.arange(size) + 0.5, indexing="ij")
    for _ in range(ponds):
        radius = rng.uniform(0.06, 0.12) * size
        cx = rng.uniform(0.35, 0.65) * size
        cy = rng.uniform(0.1, 0.9) * size
        water |= (xs - cx) ** 2 + (ys - cy) ** 2 <= radius ** 2
    return water


class Match:
    """A skirmish of `army` soldiers a side on a `size`² map with `ponds` ponds; the computer
    commands `computer_sides`. Frames are drawn only when `drawn` (a window with OpenGL);
    otherwise the window is windowless and makes no OpenGL context."""

    def __init__(self, size: int, army: Tuple[int, int], ponds: int, computer_sides: Tuple[int, ...],
                 fog: bool, drawn: bool, seed: int, rng: np.random.Generator) -> None:
        self.context = engine_context()
        oe.Context.setSeed(seed)
        self.size, self.fog_enabled = size, fog
        if drawn:
            self.window = oe.Window_(oe.iVec2(max(256, size * CELL_PIXELS), max(256, size * CELL_PIXELS)))
            self.window.title = "omraengine skirmish"
        else:
            self.window = oe.Window_.createWindowless()
        self.water = water_cells(size, ponds, rng)
        self.terrain = self.window.create(oe.Heightmap, oe.iVec2(size, size), self.heights())
        self.terrain.setNavigation((~self.water).ravel().tolist())
        self.units = self.window.create(oe.UnitManager, self.terrain)
        self.units.baseUnitSizeFactor = 0.07
        self.fogs = [self.window.create(oe.FogOfWar, self.units, [side]) for side in (0, 1)] if fog else []
        for fog_of_side in self.fogs:
            fog_of_side.enabled = False
        self.timers = self.window.create(oe.TimerManager)
        self.battle = rules.Battle(self.units, self.timers, assets(drawn), computer_sides)
        for side in (0, 1):
            self.battle.enlist(side, army[side], oe.Vec2(size * (0.2 if side == 0 else 0.8), size * 0.5))
        self.navigable = np.where(self.water.T, 0, 255).astype(np.uint8)
        if drawn:
            self.look_from_above()

    def heights(self) -> Sequence[float]:
        """Vertex heights, x-major: a vertex is under water when a cell around it is."""
        size = self.size
        wet = np.zeros((size + 1, size + 1), dtype=bool)
        for dx in (0, 1):
            for dy in (0, 1):
                wet[dx:dx + size, dy:dy + size] |= self.water
        return np.where(wet, WATER, LAND).ravel().tolist()

    def look_from_above(self) -> None:
        colours = [oe.Color(47, 93, 138) if h < 0 else oe.Color(96, 140, 64) for h in self.heights()]
        self.terrain.setColors(colours)
        camera = oe.HeightmapCamera(self.terrain)
        camera.phi, camera.theta = 20.0, -90.0
        camera.radius = self.size * 1.25
        camera.aim2DPosition = oe.Vec2(self.size / 2, self.size / 2)
        self.window.camera = camera
        self.camera = camera

    def release(self) -> None:
        """Lets the engine free the match now: the window's timers, delegates and animation
        callbacks hold the game's objects, which hold the window's units, a cycle through C++
        that Python's collector does not see. Emptying the game's objects breaks it."""
        for soldier in self.battle.slots[0] + self.battle.slots[1]:
            soldier.__dict__.clear()
        # Units still standing when their window goes are not all freed with it: deleted first, they are.
        for unit in self.units.getElements():
            unit.delete()
        self.window.advance(0)
        self.battle.__dict__.clear()
        self.__dict__.clear()

    # --- Stepping ---

    def advance(self, steps: int) -> None:
        self.window.advance(steps, 0)

    def winner(self) -> Optional[int]:
        """The side left standing once the other has no soldier (-1 when neither has), else None."""
        armies = self.battle.armies
        if armies[0] and armies[1]:
            return None
        return 0 if armies[0] else 1 if armies[1] else -1

    def frame(self) -> np.ndarray:
        """The frame the window draws of the match as it is: (height, width, 3) uint8."""
        self.window.advance(0)
        size, pixels = self.window.captureFrame()
        return np.frombuffer(pixels, dtype=np.uint8).reshape(size.y, size.x, 4)[:, :, :3].copy()

    # --- What a side sees ---

    def observation(self, side: int, fog: bool) -> np.ndarray:
        """The planes of PLANES (and, with `fog`, FOG_PLANES) for `side`, (size, size, C) uint8
        indexed [y, x]: counts of units per cell, health in hundredths of a soldier's (clipped at
        255), navigable and fog cells as 0 or 255. Under fog, enemies outside the side's
        visible cells are left out."""
        size = self.size
        planes = np.zeros((len(PLANES) + (len(FOG_PLANES) if fog else 0), size, size), dtype=np.int32)
        planes[0] = self.navigable
        visible = None
        if fog:
            cells = self.fogs[side].getCells().T
            visible = cells == 2
            planes[len(PLANES)] = np.where(visible, 255, 0)
            planes[len(PLANES) + 1] = np.where(cells >= 1, 255, 0)
        for army_side in (0, 1):
            army = self.battle.armies[army_side]
            if not army:
                continue
            xy = np.array([(s.unit.position.x, s.unit.position.y) for s in army], dtype=np.float64)
            cx = np.clip(xy[:, 0].astype(np.int64), 0, size - 1)
            cy = np.clip(xy[:, 1].astype(np.int64), 0, size - 1)
            health = np.array([s.health for s in army], dtype=np.int32) * 100 // rules.HEALTH
            if army_side == side:
                busy = np.array([s.busy for s in army], dtype=bool)
                np.add.at(planes[1], (cy, cx), 1)
                np.add.at(planes[2], (cy, cx), health)
                np.add.at(planes[5], (cy[busy], cx[busy]), 1)
                np.add.at(planes[6], (cy[~busy], cx[~busy]), 1)
            else:
                if visible is not None:
                    seen = visible[cy, cx]
                    cx, cy, health = cx[seen], cy[seen], health[seen]
                np.add.at(planes[3], (cy, cx), 1)
                np.add.at(planes[4], (cy, cx), health)
        return np.clip(planes, 0, 255).astype(np.uint8).transpose(1, 2, 0)

    def state(self) -> np.ndarray:
        """Everything, for a central critic: side 0's planes without fog."""
        return self.observation(0, False)

    # --- Commands ---

    def move_goal(self, soldier: rules.Soldier, direction: int) -> Optional[oe.Vec2]:
        """Where a move in `direction` (0 to 7) takes `soldier`, or None when that point or the
        middle of the way is off the map or under water."""
        dx, dy = DIRECTIONS[direction]
        length = STRIDE / math.hypot(dx, dy)
        here = soldier.unit.position
        goal = oe.Vec2(here.x + dx * length, here.y + dy * length)
        for t in (0.5, 1.0):
            x, y = here.x + dx * length * t, here.y + dy * length * t
            if not (0.0 < x < self.size and 0.0 < y < self.size) or self.water[int(x), int(y)]:
                return None
        return goal

    def mask(self, side: int) -> np.ndarray:
        """(slots, ACTIONS) bool: the commands that take effect for each soldier of `side`.
        A no-op is always valid; a fallen soldier has nothing else."""
        slots = self.battle.slots[side]
        mask = np.zeros((len(slots), ACTIONS), dtype=bool)
        mask[:, NOOP] = True
        for soldier in slots:
            if not soldier.alive:
                continue
            row = mask[soldier.slot]
            for d in range(8):
                row[1 + d] = self.move_goal(soldier, d) is not None
            row[ATTACK] = self.battle.nearest_enemy(soldier) is not None
            row[STOP] = soldier.busy
        return mask

    def command(self, side: int, actions: np.ndarray) -> np.ndarray:
        """Gives each living soldier of `side` its command; an action the mask leaves out is
        ignored. Returns which were taken (bool per slot; a no-op counts as taken)."""
        taken = np.zeros(len(self.battle.slots[side]), dtype=bool)
        for soldier, action in zip(self.battle.slots[side], np.asarray(actions).tolist()):
            taken[soldier.slot] = self.command_one(soldier, int(action))
        return taken

    def command_one(self, soldier: rules.Soldier, action: int) -> bool:
        if action == NOOP:
            return True
        if not soldier.alive:
            return False
        if 1 <= action <= 8:
            goal = self.move_goal(soldier, action - 1)
            if goal is None:
                return False
            soldier.walk(goal)
            return True
        if action == ATTACK:
            foe = self.battle.nearest_enemy(soldier)
            if foe is None:
                return False
            soldier.attack(foe)
            return True
        if action == STOP and soldier.busy:
            soldier.halt_all()
            return True
        return False


def info_mask(mask: np.ndarray) -> Tuple[np.ndarray, ...]:
    """A mask as `info["action_mask"]` holds it: one int8 row per slot, the form
    `MultiDiscrete.sample(mask=...)` takes."""
    return tuple(mask.astype(np.int8))


RewardFunction = Callable[[Dict[str, float]], float]


def default_reward(event: Dict[str, float]) -> float:
    """Damage dealt minus damage taken, in soldiers' health (a kill is 1), plus 1 for a win and
    minus 1 for a loss."""
    return event["dealt"] - event["taken"] + event["won"] - event["lost"]


def reward_event(match: Match, side: int, before: Sequence[int]) -> Dict[str, float]:
    """What happened to `side` since the damage counts were `before`, as the reward function
    receives it: dealt and taken (in soldiers' health), won and lost (0 or 1)."""
    damage = match.battle.damage
    winner = match.winner()
    return {"dealt": (damage[side] - before[side]) / rules.HEALTH,
            "taken": (damage[1 - side] - before[1 - side]) / rules.HEALTH,
            "won": float(winner == side), "lost": float(winner == 1 - side)}
