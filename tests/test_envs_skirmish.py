"""The skirmish environments: the Gymnasium and PettingZoo API checks, reproducible resets, exact
action masks checked against the engine's state, episode ends, and what render modes make."""
import gc
import os
import subprocess
import sys

import numpy as np
import pytest

gymnasium = pytest.importorskip("gymnasium", reason="gymnasium is not installed (tools/bootstrap.sh installs it)")
pytest.importorskip("pettingzoo", reason="pettingzoo is not installed (tools/bootstrap.sh installs it)")

from omraengine import envs  # noqa: E402
from omraengine.envs import match as skirmish  # noqa: E402
from omraengine.envs import rules  # noqa: E402

SMALL = dict(map_size=16, army_size=4, max_steps=60)


@pytest.fixture(autouse=True, scope="module")
def every_environment_closed():
    """Closes what the API checks leave open once this file's tests are done: an open match
    keeps the engine's context up, and the tests after need a fresh one (the audio tests pick
    SDL's disk driver when the engine starts)."""
    yield
    gc.collect()
    for leftover in [o for o in gc.get_objects() if isinstance(o, envs.SkirmishEnv)]:
        leftover.close()
    gc.collect()
    assert skirmish._context is None or skirmish._context() is None, "an environment still holds the engine"


def random_masked(rng, mask):
    return np.array([rng.choice(np.flatnonzero(row)) for row in mask])


@pytest.mark.no_display
def test_check_env_passes():
    from gymnasium.utils.env_checker import check_env
    check_env(envs.SkirmishEnv(**SMALL), skip_render_check=True)


@pytest.mark.no_display
def test_parallel_api_test_passes():
    from pettingzoo.test import parallel_api_test
    parallel_api_test(envs.SkirmishParallelEnv(**SMALL), num_cycles=40)


@pytest.mark.no_display
def test_make_and_make_vec_build_the_registered_environment():
    env = gymnasium.make("omraengine/Skirmish-v0", map_size=16, army_size=3)
    observation, _ = env.reset(seed=1)
    assert observation.shape == (16, 16, len(envs.PLANES))
    vector = gymnasium.make_vec("omraengine/Skirmish-v0", num_envs=3, vectorization_mode="sync", map_size=16, army_size=3)
    observations, _ = vector.reset(seed=5)
    assert observations.shape == (3, 16, 16, len(envs.PLANES))
    observations, rewards, *_ = vector.step(np.zeros((3, 3), dtype=np.int64))
    assert rewards.shape == (3,)


def play(seed, steps, actions_seed, fog=False):
    env = envs.SkirmishEnv(map_size=24, army_size=6, fog=fog)
    observation, info = env.reset(seed=seed)
    rng = np.random.default_rng(actions_seed)
    seen = [observation]
    for _ in range(steps):
        observation, reward, terminated, truncated, info = env.step(random_masked(rng, info["action_mask"]))
        seen.append(observation)
        seen.append(np.array([reward]))
        if terminated or truncated:
            break
    return seen, env.match.window.stateHash()


@pytest.mark.no_display
@pytest.mark.parametrize("fog", [False, True])
def test_same_seed_and_actions_give_the_same_observations_at_every_step(fog):
    first, first_hash = play(11, 120, 3, fog)
    # Another match in between leaves the engine's random draws elsewhere.
    play(12, 30, 4, fog)
    second, second_hash = play(11, 120, 3, fog)
    assert len(first) == len(second)
    for a, b in zip(first, second):
        np.testing.assert_array_equal(a, b)
    assert first_hash == second_hash
    other, _ = play(13, 5, 3, fog)
    assert any(not np.array_equal(a, b) for a, b in zip(first, other))


def effect_seen(match, soldier, action, before):
    """Whether the engine's state after `command` shows `action` done by `soldier`."""
    arrays = match.units.getUnitArrays()
    row = int(np.flatnonzero(arrays["id"] == soldier.id)[0])
    if 1 <= action <= 8:
        goal = before["goal"]
        return bool(arrays["hasTarget"][row]) and arrays["targetId"][row] == -1 and \
            np.allclose(arrays["target"][row], (goal.x, goal.y))
    if action == skirmish.ATTACK:
        foe = before["foe"]
        chasing = arrays["targetId"][row] == foe.id
        striking = arrays["layer"][row] == rules.ATTACK and arrays["speed"][row] == 0
        return soldier.foe is foe and bool(chasing or striking)
    if action == skirmish.STOP:
        # The engine's stopMoving keeps the goal but stands the unit still.
        return arrays["speed"][row] == 0 and soldier.foe is None and not soldier.striking
    raise AssertionError(action)


@pytest.mark.no_display
def test_masks_are_exact_against_the_engine_state():
    """At many moments of a match, every command of every soldier is tried on a copy of the match
    made by replaying it: an unmasked command shows in the engine's state, a masked one is refused
    and changes nothing."""
    env = envs.SkirmishEnv(map_size=16, army_size=5, ponds=2)
    env.reset(seed=2)
    rng = np.random.default_rng(8)
    counts = {True: 0, False: 0}
    for step in range(80):
        match = env.match
        mask = match.mask(0)
        for soldier in match.battle.slots[0]:
            for action in range(1, skirmish.ACTIONS):
                if not soldier.alive:
                    assert not mask[soldier.slot, action]
                    continue
                before = {"goal": match.move_goal(soldier, action - 1) if 1 <= action <= 8 else None,
                          "foe": match.battle.nearest_enemy(soldier), "hash": match.window.stateHash()}
                snapshot = match.window.snapshot()
                saved = dict(vars(soldier)), {s: dict(vars(s)) for s in match.battle.slots[1]}
                taken = match.command_one(soldier, action)
                assert taken == mask[soldier.slot, action], (step, soldier.slot, action)
                if taken:
                    assert effect_seen(match, soldier, action, before), (step, soldier.slot, action)
                else:
                    assert match.window.stateHash() == before["hash"]
                counts[bool(taken)] += 1
                match.window.restore(snapshot)
                vars(soldier).update(saved[0])
                for enemy, values in saved[1].items():
                    vars(enemy).update(values)
        _, _, terminated, truncated, info = env.step(random_masked(rng, info_mask(env)))
        if terminated or truncated:
            break
    # Both kinds were met, attacks and stops among the valid ones.
    assert counts[True] > 100 and counts[False] > 100


def info_mask(env):
    return env.action_masks()


@pytest.mark.no_display
def test_an_episode_terminates_when_a_side_is_gone_with_the_win_in_the_reward():
    # No command but the attack: the agent's soldiers fight the computer's at the centre.
    env = envs.SkirmishEnv(map_size=12, army_size=3, enemy_size=1, ponds=0, max_steps=2000)
    env.reset(seed=4)
    total, steps = 0.0, 0
    while True:
        mask = env.action_masks()
        action = np.where(mask[:, skirmish.ATTACK], skirmish.ATTACK, 0)
        _, reward, terminated, truncated, _ = env.step(action)
        total += reward
        steps += 1
        if terminated or truncated:
            break
    assert terminated and not truncated
    assert env.match.winner() == 0 and not env.match.battle.armies[1]
    # The enemy's whole health dealt, what was taken subtracted, and the win.
    taken = env.match.battle.damage[1] / rules.HEALTH
    assert total == pytest.approx(1.0 - taken + 1.0)


@pytest.mark.no_display
def test_an_episode_is_truncated_at_max_steps_and_the_reward_function_is_used():
    events = []
    env = envs.SkirmishEnv(map_size=32, army_size=2, max_steps=7, reward_fn=lambda e: events.append(e) or 0.5)
    env.reset(seed=0)
    results = [env.step(np.zeros(2, dtype=np.int64))[1:4] for _ in range(7)]
    assert [r[2] for r in results] == [False] * 6 + [True]
    assert not any(r[1] for r in results)
    assert [r[0] for r in results] == [0.5] * 7
    assert set(events[0]) == {"dealt", "taken", "won", "lost"}


@pytest.mark.no_display
def test_render_mode_none_makes_no_opengl_context():
    """In a child process whose SDL has no video driver able to make one: a context would fail."""
    code = ("import numpy as np\nfrom omraengine import envs\n"
            "env = envs.SkirmishEnv(map_size=16, army_size=3)\nenv.reset(seed=1)\n"
            "assert env.match.window.windowless and env.match.window.camera is None\n"
            "env.step(np.zeros(3, dtype=np.int64))\nassert env.render() is None\nprint('ok')\n")
    environment = dict(os.environ, SDL_VIDEODRIVER="dummy")
    environment.pop("DISPLAY", None)
    result = subprocess.run([sys.executable, "-c", code], env=environment, capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip().endswith("ok")


def test_rgb_array_frame_shows_the_units_where_they_are():
    env = envs.SkirmishEnv(map_size=16, army_size=4, ponds=0, render_mode="rgb_array")
    env.reset(seed=3)
    frame = env.render()
    size = env.match.window.windowSize
    assert frame.shape == (size.y, size.x, 3) and frame.dtype == np.uint8
    ground = frame[size.y // 2 - 5:size.y // 2 + 5, size.x // 2 - 5:size.x // 2 + 5].reshape(-1, 3)
    for side, colour in enumerate(rules.COLOURS):
        for soldier in env.match.battle.armies[side]:
            rect = soldier.unit.screenRect
            x0, y0, x1, y1 = int(rect.x), int(rect.y), int(rect.x + rect.z), int(rect.y + rect.w)
            assert 0 <= x0 < x1 <= size.x and 0 <= y0 < y1 <= size.y
            patch = frame[y0:y1, x0:x1].reshape(-1, 3).astype(int)
            # Some pixel of the soldier in its side's colour, and none of that colour on bare ground.
            close = np.abs(patch - colour).sum(axis=1) < 120
            assert close.any(), (side, soldier.slot)
    for colour in rules.COLOURS:
        assert not (np.abs(ground.astype(int) - colour).sum(axis=1) < 120).any()
