"""Environment steps per second of omraengine/Skirmish-v0 with random masked actions, 20 against
20 soldiers on a 32² map, frameSkip 4: one environment, then sync and async vector
environments of N = 1, 8, 32 (every sub-environment step counted; resets included)."""
import sys
import time

import gymnasium
import numpy as np

import omraengine.envs  # noqa: F401  (registers the environment)

STEPS = 400


def masked_actions(rng, masks):
    # One command per slot among the valid ones.
    return np.array([[rng.choice(np.flatnonzero(row)) for row in mask] for mask in masks])


def single():
    env = gymnasium.make("omraengine/Skirmish-v0")
    env.reset(seed=0)
    rng = np.random.default_rng(0)
    started = time.perf_counter()
    for _ in range(STEPS * 4):
        _, _, terminated, truncated, _ = env.step(masked_actions(rng, [env.unwrapped.action_masks()])[0])
        if terminated or truncated:
            env.reset()
    return STEPS * 4 / (time.perf_counter() - started)


def vector(mode, count):
    envs = gymnasium.make_vec("omraengine/Skirmish-v0", num_envs=count, vectorization_mode=mode)
    envs.reset(seed=0)
    rng = np.random.default_rng(0)
    steps = max(50, STEPS * 4 // count)
    started = time.perf_counter()
    for _ in range(steps):
        envs.step(masked_actions(rng, envs.call("action_masks")))
    seconds = time.perf_counter() - started
    envs.close()
    return steps * count / seconds


def main():
    print(f"one environment: {single():.0f} steps/s")
    for count in [int(a) for a in sys.argv[1:]] or [1, 8, 32]:
        for mode in ("sync", "async"):
            print(f"{mode} N={count}: {vector(mode, count):.0f} steps/s")


if __name__ == "__main__":
    main()
