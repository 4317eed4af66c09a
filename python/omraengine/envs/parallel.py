"""`SkirmishParallelEnv`: both sides of a skirmish as PettingZoo agents."""
import functools
from typing import Any, Dict, Optional, Tuple

import gymnasium as gym
import numpy as np
from pettingzoo import ParallelEnv

from omraengine.envs import match as skirmish
from omraengine.envs.match import ACTIONS, info_mask, PLANES, RewardFunction, default_reward
from omraengine.envs.skirmish import SkirmishEnv

AGENTS = ("blue", "red")


class SkirmishParallelEnv(ParallelEnv):
    """Agents "blue" (side 0, west) and "red" (side 1, east), each with SkirmishEnv's spaces,
    masks (`infos[agent]["action_mask"]`, `action_mask(agent)`) and reward from its own side;
    no computer player. `state()` gives side 0's planes without fog for a central critic. Both
    agents leave when a side has no soldier (terminated) or after `max_steps` (truncated)."""

    metadata = {"render_modes": ["rgb_array"], "name": "omraengine_skirmish_v0", "render_fps": 15}

    def __init__(self, map_size: int = 32, army_size: int = 20, enemy_size: Optional[int] = None, ponds: int = 2,
                 frame_skip: int = 4, max_steps: int = 1000, fog: bool = False, seed: Optional[int] = None,
                 reward_fn: RewardFunction = default_reward, render_mode: Optional[str] = None) -> None:
        # The single-agent environment holds the set-up and builds the matches.
        self.env = SkirmishEnv(map_size, army_size, enemy_size, ponds, frame_skip, max_steps, fog, seed, reward_fn,
                               render_mode)
        self.possible_agents = list(AGENTS)
        self.agents: list = []
        self.render_mode = render_mode
        armies = self.env.army
        self.observation_spaces = {a: gym.spaces.Box(0, 255, self.env.observation_space.shape, np.uint8) for a in AGENTS}
        self.action_spaces = {a: gym.spaces.MultiDiscrete([ACTIONS] * armies[i]) for i, a in enumerate(AGENTS)}
        self.state_space = gym.spaces.Box(0, 255, (map_size, map_size, len(PLANES)), np.uint8)

    @functools.lru_cache(maxsize=None)
    def observation_space(self, agent: str) -> gym.spaces.Space:
        return self.observation_spaces[agent]

    @functools.lru_cache(maxsize=None)
    def action_space(self, agent: str) -> gym.spaces.Space:
        return self.action_spaces[agent]

    def reset(self, seed: Optional[int] = None, options: Optional[Dict[str, Any]] = None) -> Tuple[Dict[str, np.ndarray], Dict[str, Dict[str, Any]]]:
        match = self.env.new_match(seed, ())
        self.agents = list(AGENTS)
        return ({a: match.observation(i, self.env.fog) for i, a in enumerate(AGENTS)},
                {a: {"action_mask": info_mask(match.mask(i))} for i, a in enumerate(AGENTS)})

    def step(self, actions: Dict[str, np.ndarray]):  # type: ignore[override]
        match = self.env.require_match()
        before = list(match.battle.damage)
        for i, agent in enumerate(AGENTS):
            if agent in actions and agent in self.agents:
                match.command(i, actions[agent])
        match.advance(self.env.frame_skip)
        self.env.steps += 1
        over = match.winner() is not None
        late = not over and self.env.steps >= self.env.max_steps
        agents = self.agents
        observations = {a: match.observation(AGENTS.index(a), self.env.fog) for a in agents}
        rewards = {a: float(self.env.reward_fn(skirmish.reward_event(match, AGENTS.index(a), before))) for a in agents}
        terminations = {a: over for a in agents}
        truncations = {a: late for a in agents}
        infos = {a: {"action_mask": info_mask(match.mask(AGENTS.index(a)))} for a in agents}
        if over or late:
            self.agents = []
        return observations, rewards, terminations, truncations, infos

    def action_mask(self, agent: str) -> np.ndarray:
        return self.env.require_match().mask(AGENTS.index(agent))

    def state(self) -> np.ndarray:
        return self.env.require_match().state()

    def render(self) -> Optional[np.ndarray]:
        return self.env.render()

    def close(self) -> None:
        self.env.close()
