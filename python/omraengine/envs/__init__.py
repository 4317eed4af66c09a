"""Reinforcement-learning environments on the engine: a skirmish with the demo game's rules.

`SkirmishEnv` (Gymnasium, registered as "omraengine/Skirmish-v0") puts the agent against the
built-in computer player; `SkirmishParallelEnv` (PettingZoo) lets two agents play each other.
Both need the `[rl]` extra (gymnasium, pettingzoo).
"""
import gymnasium

from omraengine.envs.match import ACTION_NAMES, ACTIONS, FOG_PLANES, PLANES, default_reward
from omraengine.envs.skirmish import SkirmishEnv

ENV_ID = "omraengine/Skirmish-v0"


def register() -> None:
    """Registers "omraengine/Skirmish-v0" with Gymnasium (also its entry point's hook)."""
    if ENV_ID not in gymnasium.registry:
        gymnasium.register(ENV_ID, entry_point="omraengine.envs:SkirmishEnv")


register()


def __getattr__(name: str):
    # PettingZoo is imported only by those who ask for the two-agent environment.
    if name == "SkirmishParallelEnv":
        from omraengine.envs.parallel import SkirmishParallelEnv
        return SkirmishParallelEnv
    raise AttributeError(name)


__all__ = ["ACTIONS", "ACTION_NAMES", "ENV_ID", "FOG_PLANES", "PLANES", "SkirmishEnv", "SkirmishParallelEnv",
           "default_reward", "register"]
