"""Window_.snapshot and Window_.restore: the whole simulation state kept in memory and put back,
after which the steps that follow repeat those that followed the snapshot."""
import pytest

import omraengine as oe
from skirmish_support import skirmish
from support import SMALL
from unit_world import sheet_asset

SEED = 7
UNITS = 120


def new_window(windowless):
    window = oe.Window_.createWindowless() if windowless else oe.Window_(SMALL)
    window.minFPSForAcceleratedSim = 0
    return window


def game_state(match):
    """The skirmish's own state, which lives in Python: the soldiers by unit and what each one
    changes of itself. Kept by reference (units cannot be copied), values by value."""
    return {unit: (soldier, soldier.health, soldier.heading) for unit, soldier in match.soldiers.items()}


def put_back(match, state):
    match.soldiers = {unit: soldier for unit, (soldier, _, _) in state.items()}
    for soldier, health, heading in state.values():
        soldier.health, soldier.heading = health, heading


@pytest.mark.parametrize("windowless", [True, False], ids=["windowless", "windowed"])
def test_a_restored_skirmish_plays_the_same_steps_again(windowless):
    context = oe.Context(SEED)
    window = new_window(windowless)
    match = skirmish.Skirmish(window, UNITS)
    window.advance(100)
    snapshot = window.snapshot(game_state(match))
    assert (snapshot.step, snapshot.simulationTime, snapshot.stateHash) == (100, 1600, window.stateHash())
    alive = len(match.soldiers)
    window.advance(100)
    later, later_match, later_teams = window.stateHash(), match.state_hash(), match.teams()
    assert len(match.soldiers) < alive, "soldiers died after the snapshot: their units must come back"

    put_back(match, window.restore(snapshot))
    assert window.stateHash() == snapshot.stateHash
    assert (window.simulationStep, window.simulationTime) == (100, 1600)
    assert len(match.manager.getElements()) == alive
    window.advance(100)
    assert window.stateHash() == later
    assert match.state_hash() == later_match
    assert match.teams() == later_teams
    del context


class Marked(oe.Unit):
    pass


@pytest.fixture
def field(tmp_path):
    context = oe.Context(SEED)
    window = new_window(True)
    terrain = window.create(oe.Heightmap, oe.iVec2(16, 16))
    units = window.create(oe.UnitManager, terrain)
    timers = window.create(oe.TimerManager)
    asset = sheet_asset(tmp_path, [8])
    first, second, third = (units.create(Marked, asset, oe.Vec2(x, 4.5)) for x in (2.5, 5.5, 8.5))
    for unit in (first, second, third):
        unit.mark = "before"
    window.advance(3)
    yield dict(window=window, terrain=terrain, units=units, timers=timers, asset=asset,
               first=first, second=second, third=third)
    del context


def test_units_deleted_since_come_back_in_their_place_and_units_made_since_are_deleted(field):
    window, units = field["window"], field["units"]
    first, second, third = field["first"], field["second"], field["third"]
    second.setTarget(first)
    second.speed = 1.0
    stopped = []
    second.onStoppedMoving.bind(lambda: stopped.append(window.simulationStep))
    snapshot = window.snapshot()
    second.delete()
    made = units.create(Marked, field["asset"], oe.Vec2(12.5, 12.5))
    first.mark = "after"
    first.position = oe.Vec2(10.5, 10.5)
    window.advance(5)

    window.restore(snapshot)
    assert units.getElements() == [first, second, third]
    assert not second.isDeleted() and made.isDeleted()
    assert (first.mark, second.mark) == ("before", "before")
    assert first.position == oe.Vec2(2.5, 4.5)
    assert second.getTargetPosition() == first.position, "the target comes back with the unit"
    assert window.stateHash() == snapshot.stateHash
    window.advance(5)
    assert second.position != oe.Vec2(5.5, 4.5), "the restored unit walks again"
    second.stopMoving()
    assert stopped == [window.simulationStep], "its bindings come back with it"


def test_the_random_sequence_goes_on_from_the_snapshot(field):
    window, units = field["window"], field["units"]
    snapshot = window.snapshot()
    # A new unit draws its facing from the engine's generator.
    facings = [units.create(oe.Unit, field["asset"], oe.Vec2(6.5, 6.5))._orientation for _ in range(3)]
    after = window.stateHash()
    window.restore(snapshot)
    assert [units.create(oe.Unit, field["asset"], oe.Vec2(6.5, 6.5))._orientation for _ in range(3)] == facings
    assert window.stateHash() == after


def test_a_search_under_way_goes_on_as_it_did(field):
    window, units, terrain = field["window"], field["units"], field["terrain"]
    # A wall with one gap, and a budget that spreads the search over several steps.
    flags = [not (x == 8 and y != 14) for x in range(16) for y in range(16)]
    terrain.setNavigation(flags)
    units.pathStepBudget = 4
    walker = field["first"]
    walker.speed = 2.0
    walker.moveTo(oe.Vec2(13.5, 3.5))
    window.advance(2)
    assert walker.waitingForPath
    snapshot = window.snapshot()
    window.advance(60)
    arrived, after = walker.position, window.stateHash()
    assert not walker.waitingForPath and arrived != oe.Vec2(2.5, 4.5)
    window.restore(snapshot)
    assert walker.waitingForPath
    window.advance(60)
    assert (walker.position, window.stateHash()) == (arrived, after)


def test_timers_added_since_are_gone_and_those_that_fired_since_fire_again(field):
    window, timers = field["window"], field["timers"]
    fired = []
    timers.addTimer(lambda: fired.append(("once", window.simulationStep)), 0.5, False)
    snapshot = window.snapshot()
    window.advance(20)
    timers.addTimer(lambda: fired.append(("late", window.simulationStep)), 0.1, True)
    window.advance(30)
    first_run = list(fired)
    assert [name for name, _ in first_run].count("once") == 1 and ("late" in dict(first_run))

    window.restore(snapshot)
    fired.clear()
    window.advance(50)
    assert fired == [entry for entry in first_run if entry[0] == "once"]


def other_window(field):
    other = new_window(True)
    return other.snapshot()


def extra_component(field):
    snapshot = field["window"].snapshot()
    field["window"].create(oe.TimerManager)
    return snapshot


def resized_terrain(field):
    snapshot = field["window"].snapshot()
    field["terrain"].resize(oe.iVec2(8, 12))
    return snapshot


@pytest.mark.parametrize("prepare, message", [
    (other_window, "The snapshot was taken of another window"),
    (extra_component, "The window has 4 components, the snapshot 3: they must be the same"),
    (resized_terrain, "The terrain has 8 x 12 cells, the snapshot's 16 x 16: a snapshot is restored into a terrain of its size"),
], ids=["another window", "an extra component", "another terrain size"])
def test_a_snapshot_that_does_not_fit_is_refused_and_changes_nothing(field, prepare, message):
    window = field["window"]
    snapshot = prepare(field)
    field["first"].mark = "after"
    window.advance(4)
    before, step = window.stateHash(), window.simulationStep
    with pytest.raises(ValueError) as refused:
        window.restore(snapshot)
    assert str(refused.value) == message
    assert (window.stateHash(), window.simulationStep, field["first"].mark) == (before, step, "after")


def test_restoring_from_inside_the_loop_is_refused(field):
    window = field["window"]
    snapshot = window.snapshot()
    field["timers"].addTimer(lambda: window.restore(snapshot), 0, False)
    with pytest.raises(RuntimeError, match="A snapshot cannot be restored while the window's loop runs"):
        window.advance(2)


def test_a_snapshot_taken_in_a_callback_restores_the_step_it_was_taken_in(field):
    window, timers = field["window"], field["timers"]
    taken = []
    timers.addTimer(lambda: taken.append(window.snapshot()), 0.1, False)
    window.advance(10)
    after = window.stateHash()
    window.restore(taken[0])
    assert window.stateHash() == taken[0].stateHash
    window.advance(10 - (taken[0].step - 3))
    assert window.stateHash() == after


def test_the_terrain_and_the_camera_come_back_on_screen(tmp_path):
    context = oe.Context(SEED)
    window = new_window(False)
    terrain = window.create(oe.Heightmap, oe.iVec2(16, 16))
    camera = oe.HeightmapCamera(terrain)
    camera.aim2DPosition, camera.radius, camera.phi, camera.theta = oe.Vec2(8, 8), 20.0, 50.0, -100.0
    window.camera = camera
    window.advance(0)
    shown = window.captureFrame()
    snapshot = window.snapshot()
    terrain.setColors([oe.Color(255, 0, 0)] * len(terrain.getColors()))
    terrain.setHeights([2.0] * len(terrain.getHeights()))
    camera.radius, camera.theta = 9.0, 30.0
    window.advance(0)
    assert window.captureFrame() != shown

    window.restore(snapshot)
    assert (camera.radius, camera.theta) == (20.0, -100.0)
    window.advance(0)
    assert window.captureFrame() == shown
    del context
