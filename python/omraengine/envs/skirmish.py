"""`SkirmishEnv`: one side of a skirmish, commanded by the agent, against the computer."""
from typing import Any, Dict, Optional, Tuple

import gymnasium as gym
import numpy as np

from omraengine.envs import match as skirmish
from omraengine.envs.match import ACTIONS, info_mask, FOG_PLANES, PLANES, Match, RewardFunction, default_reward


class SkirmishEnv(gym.Env):
    """The agent commands side 0 (west) against the built-in computer player (side 1, east).

    Observation: Box(0, 255, (map_size, map_size, C), uint8) indexed [y, x, plane]; planes
    navigable, own units, own health, enemy units, enemy health, own busy, own idle (counts per
    cell; health in hundredths of a soldier's), and with `fog` the side's visible and explored
    cells (enemies outside visible cells left out). Action: MultiDiscrete([11] * army) with one
    command per own soldier in its enlisted order: 0 no-op, 1 to 8 a move of 1.5 cells east,
    north-east, north, north-west, west, south-west, south, south-east, 9 attack the nearest
    enemy in sight, 10 stop. `action_masks()` gives the (army, 11) bool mask of the commands
    that take effect (others are ignored), `info["action_mask"]` the same as a tuple of int8
    rows, as `action_space.sample(mask=...)` takes it. Reward: `reward_fn` of
    {"dealt", "taken", "won", "lost"} (damage in soldiers' health since the last step, win and
    loss 0 or 1); by default dealt - taken + won - lost. `terminated` once a side has no
    soldier; `truncated` after `max_steps` steps. Each step runs `frame_skip` simulation steps
    of 16 ms.
    """

    metadata = {"render_modes": ["rgb_array"], "render_fps": 15}

    def __init__(self, map_size: int = 32, army_size: int = 20, enemy_size: Optional[int] = None, ponds: int = 2,
                 frame_skip: int = 4, max_steps: int = 1000, fog: bool = False, seed: Optional[int] = None,
                 reward_fn: RewardFunction = default_reward, render_mode: Optional[str] = None) -> None:
        if render_mode not in (None, "rgb_array"):
            raise ValueError(f"render_mode must be None or 'rgb_array', not {render_mode!r}")
        if map_size < 8 or army_size < 1 or (enemy_size is not None and enemy_size < 1) or frame_skip < 1 or max_steps < 1:
            raise ValueError("map_size must be at least 8; army_size, enemy_size, frame_skip and max_steps at least 1")
        self.map_size, self.army = map_size, (army_size, army_size if enemy_size is None else enemy_size)
        self.ponds, self.frame_skip, self.max_steps, self.fog = ponds, frame_skip, max_steps, fog
        self.reward_fn, self.render_mode = reward_fn, render_mode
        self.default_seed = seed
        channels = len(PLANES) + (len(FOG_PLANES) if fog else 0)
        self.observation_space = gym.spaces.Box(0, 255, (map_size, map_size, channels), np.uint8)
        self.action_space = gym.spaces.MultiDiscrete([ACTIONS] * army_size)
        self.match: Optional[Match] = None
        self.steps = 0

    def new_match(self, seed: Optional[int], computer_sides: Tuple[int, ...]) -> Match:
        """Seeds the environment's generator (with `seed`, else the constructor's on the first
        reset) and builds a match from it."""
        if seed is None and self.match is None:
            seed = self.default_seed
        super().reset(seed=seed)
        engine_seed = int(self.np_random.integers(0, 2 ** 63))
        self.close()
        self.steps = 0
        self.match = Match(self.map_size, self.army, self.ponds, computer_sides, self.fog,
                           self.render_mode == "rgb_array", engine_seed, self.np_random)
        return self.match

    def reset(self, *, seed: Optional[int] = None, options: Optional[Dict[str, Any]] = None) -> Tuple[np.ndarray, Dict[str, Any]]:
        match = self.new_match(seed, (1,))
        return match.observation(0, self.fog), {"action_mask": info_mask(match.mask(0))}

    def step(self, action: np.ndarray) -> Tuple[np.ndarray, float, bool, bool, Dict[str, Any]]:
        match = self.require_match()
        before = list(match.battle.damage)
        match.command(0, action)
        match.advance(self.frame_skip)
        self.steps += 1
        terminated = match.winner() is not None
        truncated = not terminated and self.steps >= self.max_steps
        reward = float(self.reward_fn(skirmish.reward_event(match, 0, before)))
        return match.observation(0, self.fog), reward, terminated, truncated, {"action_mask": info_mask(match.mask(0))}

    def action_masks(self) -> np.ndarray:
        """The (army, 11) bool mask of the commands that take effect now (sb3-contrib's
        MaskablePPO calls it)."""
        return self.require_match().mask(0)

    def render(self) -> Optional[np.ndarray]:
        if self.render_mode != "rgb_array":
            return None
        return self.require_match().frame()

    def close(self) -> None:
        if self.match is not None:
            self.match.release()
            self.match = None

    def __del__(self) -> None:
        # An environment dropped without close(): its match is held in a cycle through the
        # engine's callbacks that Python's collector cannot see, and would keep the engine up.
        if getattr(self, "match", None) is not None:
            self.close()

    def require_match(self) -> Match:
        if self.match is None:
            raise RuntimeError("Call reset() before step(), action_masks() or render()")
        return self.match
