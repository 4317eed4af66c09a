"""Snapshots as bytes and save games: the whole simulation written out (Snapshot.toBytes,
Window_.saveGame) and put back in this process or another (Snapshot.fromBytes, Window_.loadGame),
after which the match plays on as the saved one did; refusals that change nothing; and an
unpickler that runs nothing a stranger's file asks for."""
import gc
import os
import pathlib
import pickle
import struct
import subprocess
import sys
import textwrap

import pytest

import omraengine as oe
import saved_state
from skirmish_support import EXAMPLES, skirmish
from unit_world import sheet_asset

SEED = 7
UNITS = 120
# The file's header: magic, format version, payload size, checksum, inflated size; then the payload.
VERSION_AT, PAYLOAD_AT = 8, 36


def game_state(match):
    return {"soldiers": match.soldiers}


def windowless_match(units=UNITS):
    window = oe.Window_.createWindowless()
    return window, skirmish.Skirmish(window, units)


def through_bytes(window, state, tmp_path):
    return oe.Snapshot.fromBytes(window.snapshot(state).toBytes())


def through_a_file(window, state, tmp_path):
    path = tmp_path / "match.save"
    window.saveGame(path, state)
    return path


def put_back(window, saved):
    return window.loadGame(saved) if isinstance(saved, pathlib.Path) else window.restore(saved)


@pytest.mark.parametrize("keep", [through_bytes, through_a_file], ids=["bytes", "file"])
def test_a_match_put_back_from_bytes_plays_on_as_the_saved_one(keep, tmp_path):
    context = oe.Context(SEED)
    window, match = windowless_match()
    window.advance(100)
    saved = keep(window, game_state(match), tmp_path)
    window.advance(300)
    later, later_match, later_teams = window.stateHash(), match.state_hash(), match.teams()

    match.soldiers = put_back(window, saved)["soldiers"]
    assert (window.simulationStep, window.simulationTime) == (100, 1600)
    assert len(match.manager.getElements()) == len(match.soldiers)
    window.advance(300)
    assert (window.stateHash(), match.state_hash(), match.teams()) == (later, later_match, later_teams)
    del context


def test_the_snapshot_read_back_names_its_step_time_and_hash():
    context = oe.Context(SEED)
    window, match = windowless_match(20)
    window.advance(12)
    snapshot = window.snapshot(game_state(match))
    read = oe.Snapshot.fromBytes(snapshot.toBytes())
    assert (read.step, read.simulationTime, read.stateHash) == (12, 192, window.stateHash())
    assert read.toBytes() == snapshot.toBytes()
    del context


# A process of its own: the same set-up as the test's, another seed (the state carries the
# random sequence), some steps of its own, then the saved state, then 1000 steps.
RESUME = textwrap.dedent("""
    import sys
    sys.path.insert(0, sys.argv[1])
    import omraengine as oe
    import skirmish
    context = oe.Context(12345)
    window = oe.Window_.createWindowless()
    match = skirmish.Skirmish(window, int(sys.argv[3]))
    window.advance(37)
    path = sys.argv[2]
    if path.endswith(".bytes"):
        state = window.restore(oe.Snapshot.fromBytes(open(path, "rb").read()))
    else:
        state = window.loadGame(path)
    match.soldiers = state["soldiers"]
    window.advance(1000)
    print(window.stateHash(), match.state_hash())
""")


@pytest.mark.parametrize("kind", ["bytes", "save"])
def test_a_saved_state_plays_on_the_same_in_another_process(kind, tmp_path):
    context = oe.Context(SEED)
    window, match = windowless_match()
    window.advance(150)
    path = tmp_path / f"match.{kind}"
    if kind == "bytes":
        path.write_bytes(window.snapshot(game_state(match)).toBytes())
    else:
        window.saveGame(str(path), game_state(match))
    window.advance(1000)
    here = f"{window.stateHash()} {match.state_hash()}"
    there = subprocess.run([sys.executable, "-c", RESUME, str(EXAMPLES), str(path), str(UNITS)],
                           capture_output=True, text=True, env=dict(os.environ), timeout=300, check=True).stdout.split("\n")[0]
    assert there == here
    del context


# --- The demo game's rules, 500 soldiers, in memory and from bytes ---

def battle_of_500():
    sys.path.insert(0, str(EXAMPLES))
    try:
        from game.army import SIDES, Battle
        from game.island import Island
        from game.opponent import Opponent
    finally:
        sys.path.remove(str(EXAMPLES))
    window = oe.Window_.createWindowless()
    island = Island(window, 64)
    units = window.create(oe.UnitManager, island.terrain)
    timers = window.create(oe.TimerManager)
    battle = Battle(window, units, timers)
    for side in SIDES:
        battle.enlist(side, 250, island.camp(side.index), spacing=0.9)
    opponents = [Opponent(battle, side.index, timers) for side in SIDES]
    return window, {"battle": battle, "opponents": opponents}


def copy_of(battle):
    """The battle's own values, copied: an in-memory snapshot keeps the script's objects by
    reference (the timers and delegates call those very objects), so a rollback in memory puts
    their values back into them."""
    def copied(value):
        if isinstance(value, list):
            return [copied(item) for item in value]
        return dict(value) if isinstance(value, dict) else value

    return ({name: copied(value) for name, value in vars(battle).items()},
            {soldier: dict(vars(soldier)) for soldier in battle.soldiers.values()})


def put_values_back(battle, copy):
    values, soldiers = copy
    vars(battle).update(values)
    for soldier, attributes in soldiers.items():
        vars(soldier).clear()
        vars(soldier).update(attributes)


def outcome(window, battle):
    return window.stateHash(), sorted((s.name, s.health, s.foe.name if s.foe else None) for s in battle.soldiers.values())


@pytest.mark.parametrize("as_bytes", [False, True], ids=["in memory", "from bytes"])
def test_rolling_back_500_fighting_soldiers_repeats_the_same_thousand_steps(as_bytes):
    context = oe.Context(SEED)
    window, state = battle_of_500()
    window.advance(1000)
    battle = state["battle"]
    snapshot = window.snapshot(state if as_bytes else copy_of(battle))
    if as_bytes:
        snapshot = oe.Snapshot.fromBytes(snapshot.toBytes())
    window.advance(1000)
    first = outcome(window, battle)
    assert any(s.health < 100 for s in battle.soldiers.values()) and len(battle.soldiers) < 500, "they fought"

    restored = window.restore(snapshot)
    if as_bytes:
        battle = restored["battle"]
    else:
        put_values_back(battle, restored)
    window.advance(1000)
    assert outcome(window, battle) == first
    del context


# --- What the script's records hold comes back pointing at the restored engine ---

class Scout(oe.Unit):
    def arrived(self):
        self.arrivals += 1


class Tally(oe.TimerManager):
    pass


def ticking():
    """A timer's callable defined in this module, which a saved state can bring back."""


@pytest.fixture
def field(tmp_path):
    context = oe.Context(SEED)
    window = oe.Window_.createWindowless()
    terrain = window.create(oe.Heightmap, oe.iVec2(16, 16))
    units = window.create(oe.UnitManager, terrain)
    timers = window.create(oe.TimerManager)
    tally = window.create(Tally)
    asset = sheet_asset(tmp_path, [8])
    scouts = [units.create(Scout, asset, oe.Vec2(x, 4.5)) for x in (2.5, 5.5, 8.5)]
    yield dict(window=window, terrain=terrain, units=units, timers=timers, tally=tally, asset=asset, scouts=scouts)
    del context


def test_records_of_units_timers_components_and_assets_point_at_the_restored_ones(field):
    window, units, timers, tally, asset = field["window"], field["units"], field["timers"], field["tally"], field["asset"]
    first, second, third = field["scouts"]
    for scout in field["scouts"]:
        scout.arrivals = 0
        scout.onStoppedMoving.bind(scout.arrived)
    second.setTarget(first)
    second.speed = 1.0
    tally.counted = [first, third]
    ticking = timers.addTimer(third.arrived, 0.1, True)
    state = {"foe": {first: second}, "asset": asset, "tally": tally, "window": window, "timer": ticking}
    data = window.snapshot(state).toBytes()
    window.advance(5)

    restored = window.restore(oe.Snapshot.fromBytes(data))
    made = units.getElements()
    assert len(made) == 3 and not any(unit is old for unit in made for old in field["scouts"])
    assert all(type(unit) is Scout for unit in made)
    assert [unit.arrivals for unit in made] == [0, 0, 0]
    assert restored["foe"] == {made[0]: made[1]}
    assert restored["asset"] is asset and restored["tally"] is tally and restored["window"] is window
    assert restored["timer"] is not ticking and restored["timer"].callback == made[2].arrived
    assert tally.counted == [made[0], made[2]]
    assert made[1].getTargetPosition() == made[0].position
    made[1].stopMoving()
    assert made[1].arrivals == 1, "the bound method of the new unit is bound to the new unit"


def test_a_deleted_unit_a_record_still_holds_comes_back_deleted(field):
    window, units = field["window"], field["units"]
    first, second, _ = field["scouts"]
    second.delete()
    data = window.snapshot({"fallen": second, "living": first}).toBytes()
    restored = window.restore(oe.Snapshot.fromBytes(data))
    assert restored["fallen"].isDeleted() and not restored["living"].isDeleted()
    assert restored["fallen"] not in units.getElements() and restored["living"] in units.getElements()


def test_timers_with_their_callables_come_back_and_fire_as_they_did(field):
    window, timers = field["window"], field["timers"]
    scout = field["scouts"][0]
    scout.arrivals = 0
    timers.addTimer(scout.arrived, 0.1, True)
    data = window.snapshot().toBytes()
    window.advance(60)
    fired = window.restore(oe.Snapshot.fromBytes(data))
    assert fired is None
    made = field["units"].getElements()[0]
    window.advance(60)
    assert made.arrivals == scout.arrivals


# --- Refusals: each with its message, and nothing changed ---

def damaged(path, at=None, data=None, cut=None, extra=b""):
    raw = bytearray(path.read_bytes())
    if at is not None:
        raw[at:at + len(data)] = data
    if cut is not None:
        raw = raw[:cut]
    path.write_bytes(bytes(raw) + extra)


def not_a_save(path):
    path.write_bytes(b"PNG\x00 this is not a save game at all")


def other_version(path):
    damaged(path, VERSION_AT, struct.pack("<I", 2))


def cut_short(path):
    damaged(path, cut=path.stat().st_size - 10)


def flipped_byte(path):
    raw = path.read_bytes()
    damaged(path, PAYLOAD_AT + 40, bytes([raw[PAYLOAD_AT + 40] ^ 0x55]))


def bytes_after(path):
    damaged(path, extra=b"more")


def a_folder(path):
    path.unlink()
    path.mkdir()


def missing(path):
    path.unlink()


@pytest.mark.parametrize("spoil, reason", [
    (not_a_save, "it is not a saved omraengine state"),
    (other_version, "it was saved in format version 2, and this engine reads version 1"),
    (cut_short, "it is cut short: it holds {short} of its {size} bytes"),
    (flipped_byte, "its checksum does not match its contents: it is damaged"),
    (bytes_after, "4 bytes follow its end"),
    (a_folder, "not a regular file"),
    (missing, "No such file or directory"),
])
def test_a_file_that_is_not_a_whole_save_is_refused_and_changes_nothing(field, tmp_path, spoil, reason):
    window = field["window"]
    path = tmp_path / "game.save"
    window.saveGame(path)
    size = path.stat().st_size - PAYLOAD_AT
    spoil(path)
    window.advance(3)
    before = (window.stateHash(), window.simulationStep, field["units"].getElements())
    with pytest.raises(ValueError) as refused:
        window.loadGame(path)
    assert str(refused.value) == f"Cannot load '{path}': " + reason.format(short=size - 10, size=size)
    assert (window.stateHash(), window.simulationStep, field["units"].getElements()) == before


def test_bytes_that_are_not_a_snapshot_are_refused():
    with pytest.raises(ValueError, match="^Cannot read the snapshot: it is not a saved omraengine state$"):
        oe.Snapshot.fromBytes(b"nothing")


def an_extra_component(field):
    field["window"].create(oe.TimerManager)


def another_terrain_size(field):
    field["terrain"].resize(oe.iVec2(8, 12))


@pytest.mark.parametrize("change, message", [
    (an_extra_component, "The window has 5 components, the snapshot 4: they must be the same"),
    (another_terrain_size, "The terrain has 8 x 12 cells, the snapshot's 16 x 16: a snapshot is restored into a terrain of its size"),
], ids=["an extra component", "another terrain size"])
def test_a_save_of_another_set_up_is_refused_and_changes_nothing(field, tmp_path, change, message):
    window = field["window"]
    path = tmp_path / "game.save"
    window.saveGame(path)
    change(field)
    window.advance(3)
    before = (window.stateHash(), window.simulationStep, field["units"].getElements())
    with pytest.raises(ValueError) as refused:
        window.loadGame(path)
    assert str(refused.value) == f"Cannot load '{path}': {message}"
    assert (window.stateHash(), window.simulationStep, field["units"].getElements()) == before


class Other(oe.TimerManager):
    pass


def test_a_component_of_another_class_is_refused(tmp_path):
    context = oe.Context(SEED)
    saved_in = oe.Window_.createWindowless()
    saved_in.create(Tally)
    data = saved_in.snapshot().toBytes()
    window = oe.Window_.createWindowless()
    window.create(Other)
    with pytest.raises(ValueError, match=r"^Component 0 of the window is a test_core_save_games\.Other, the snapshot's a test_core_save_games\.Tally$"):
        window.restore(oe.Snapshot.fromBytes(data))
    del context


def saved_with_an_asset_then_gone(window, units, tmp_path):
    """The bytes of a state whose unit stands on an asset that is gone once they are made."""
    other = units.create(oe.Unit, sheet_asset(tmp_path, [8], name="other"), oe.Vec2(3.5, 3.5))
    data = window.snapshot().toBytes()
    other.delete()
    return data


def test_a_unit_asset_this_process_has_not_made_is_refused(field, tmp_path):
    window, units = field["window"], field["units"]
    data = saved_with_an_asset_then_gone(window, units, tmp_path)
    window.advance(1)
    gc.collect()
    before = window.stateHash()
    with pytest.raises(ValueError, match=r"^The snapshot's unit asset '.*other0\.png:.*other0\.txt' is not one this game has made$"):
        window.restore(oe.Snapshot.fromBytes(data))
    assert window.stateHash() == before


@pytest.mark.parametrize("callable_, holder", [
    (lambda: None, "the every-step timer 0"),
    (print, "the every-step timer 0"),
], ids=["a lambda", "a built-in function"])
def test_a_callable_that_cannot_come_back_is_refused_and_nothing_is_written(field, tmp_path, callable_, holder):
    window = field["window"]
    field["timers"].addTimer(callable_, 0, True)
    path = tmp_path / "game.save"
    with pytest.raises(ValueError) as refused:
        window.saveGame(path)
    assert str(refused.value).startswith(f"{holder} holds {callable_!r}, which cannot be saved: ")
    assert not path.exists() and not (tmp_path / "game.save.part").exists()


def test_a_script_state_pickle_cannot_save_is_refused_naming_it(field):
    with pytest.raises(ValueError, match=r"^scriptState holds \{'gen': <generator .*, which cannot be saved: cannot pickle 'generator' object$"):
        field["window"].snapshot({"gen": (x for x in [])}).toBytes()


# --- The unpickler runs nothing a file asks for ---

SENTINEL = pathlib.Path("/tmp/omraengine-save-games-ran-code")


def write_sentinel(text="ran"):
    SENTINEL.write_text(text)


class Calls:
    """Pickles as a call of `function` with `arguments`: what a hostile file holds."""

    def __init__(self, function, *arguments):
        self.function, self.arguments = function, arguments

    def __reduce__(self):
        return self.function, self.arguments


@pytest.mark.parametrize("hostile, reason", [
    (Calls(os.system, f"touch {SENTINEL}"), "it names posix.system, which is not a class or function of this game"),
    (Calls(eval, f"open('{SENTINEL}', 'w')"), "it names builtins.eval, which is not a class or function of this game"),
    (Calls(write_sentinel, "x"), "it calls <function write_sentinel at"),
    (Calls(getattr, Calls, "__subclasses__"), "the method name '__subclasses__' is not one a saved state holds"),
], ids=["os.system", "eval", "a game function", "getattr of a dunder"])
def test_a_state_that_asks_to_run_code_is_refused_and_runs_none(field, hostile, reason):
    window = field["window"]
    SENTINEL.unlink(missing_ok=True)
    data = window.snapshot({"hostile": hostile}).toBytes()
    window.advance(2)
    before = window.stateHash()
    with pytest.raises(ValueError) as refused:
        window.restore(oe.Snapshot.fromBytes(data))
    assert reason in str(refused.value)
    assert not SENTINEL.exists()
    assert window.stateHash() == before


def test_restoring_bytes_from_inside_the_loop_is_refused_but_allowed_between_frames(field):
    window, timers = field["window"], field["timers"]
    data = window.snapshot().toBytes()
    snapshot = oe.Snapshot.fromBytes(data)
    timers.addTimer(lambda: window.restore(snapshot), 0, False)
    with pytest.raises(RuntimeError, match="A snapshot cannot be restored while the window's loop runs"):
        window.advance(2)
    window.restore(snapshot)
    window.advance(5)
    at = window.simulationStep
    window.callBetweenFrames(lambda: window.restore(snapshot))
    assert window.advance(4) == 4
    assert window.simulationStep == snapshot.step + 4 < at


# --- A state a stranger put together: the engine's checks on what the unpickler gives ---

def with_script_side(data, script):
    """The same saved state with its pickled script side replaced, its checksum right."""
    step, time, digest, sections = saved_state.read(data)
    sections["script"] = pickle.dumps(script, protocol=5)
    return saved_state.write(step, time, digest, [sections[name] for name in saved_state.SECTIONS])


@pytest.mark.parametrize("script, reason", [
    (42, "its script side is not the list a saved state holds"),
    ([[], [], None, None], "its script side is not the list a saved state holds"),
    ([[], [], None], "a callable of the state is not among the saved callables"),
    ([[Scout], [], None], "a saved callable is not a function the game defines"),
    ([[ticking], [], None], None),
    ([[ticking], [(Scout, {})], None], "saved attributes are not those of an engine object"),
    ([[ticking], [("pair",)], None], "an object's attributes is not a pair"),
], ids=["not a list", "four parts", "no callables", "a class as callable", "right", "a class's attributes", "not a pair"])
def test_a_script_side_of_another_shape_is_refused_and_changes_nothing(field, script, reason):
    window, timers = field["window"], field["timers"]
    timers.addTimer(ticking, 0.5, True)
    data = window.snapshot().toBytes()
    window.advance(3)
    before = (window.stateHash(), field["units"].getElements())
    snapshot = oe.Snapshot.fromBytes(with_script_side(data, script))
    if reason is None:
        window.restore(snapshot)
        return
    with pytest.raises(ValueError) as refused:
        window.restore(snapshot)
    assert str(refused.value) == reason
    assert (window.stateHash(), field["units"].getElements()) == before
