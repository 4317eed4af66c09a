"""Window_.stateHash: one 64-bit digest of the whole simulation state. Equal states give equal
hashes, in one process or two; a change of any one simulated value changes it, and undoing the
change gives the first hash back."""
import struct
import subprocess
import sys
import textwrap

import pytest

import omraengine as oe
from skirmish_support import EXAMPLES
from support import SMALL
from unit_world import sheet_asset

SEED = 7


def build(window, tmp_path, select_the_unselectable=False):
    """A small match on a 16 x 16 terrain: a walker following a watcher, an animated asset, a
    visibility table, a timer and a selection, stepped a few times. The watcher is not
    selectable: selected too, frames drop it from the list and reads of the selection skip it."""
    window.simulationStepTime = 50
    window.minFPSForAcceleratedSim = 0
    window.simulationSpeedFactor = 50
    terrain = window.create(oe.Heightmap, oe.iVec2(16, 16))
    units = window.create(oe.UnitManager, terrain)
    units.setVisibleTypes(0, [1], 4.0)
    units.setVisibleTypes(1, [0], 3.0)
    timers = window.create(oe.TimerManager)
    selector = window.create(oe.UnitSelector, units)
    asset = sheet_asset(tmp_path, [40, 40], durations=[1.0, 0.5])
    walker = units.create(oe.Unit, asset, oe.Vec2(2.5, 2.5))
    watcher = units.create(oe.Unit, asset, oe.Vec2(12.5, 9.5))
    walker.type, watcher.type = 0, 1
    walker.speed, watcher.speed = 2.0, 1.0
    walker.setTarget(watcher)
    walker.startAnimation(0)
    timers.addTimer(lambda: None, 2.0, True)
    walker.canBeSelected = True
    selector.addToSelection(walker)
    if select_the_unselectable:
        watcher.canBeSelected = True
        selector.addToSelection(watcher)
        watcher.canBeSelected = False
    window.run(6, 1) if not window.windowless else window.run(6)
    return dict(window=window, terrain=terrain, units=units, timers=timers, selector=selector,
                walker=walker, watcher=watcher, asset=asset)


@pytest.fixture
def world(tmp_path):
    context = oe.Context(SEED)
    yield build(oe.Window_.createWindowless(), tmp_path)
    del context


def next_up(x):
    """The next float32 above the float32 x (the engine's coordinates are float32)."""
    bits = struct.unpack("<I", struct.pack("<f", x))[0]
    return struct.unpack("<f", struct.pack("<I", bits + 1 if x >= 0 else bits - 1))[0]


def attribute(name, target, value):
    """A mutation of one attribute, undone by putting the old value back."""
    def mutate(w):
        old = getattr(w[target], name)
        setattr(w[target], name, value(old))
        return lambda: setattr(w[target], name, old)
    return mutate


def call(do, undo=None):
    def mutate(w):
        do(w)
        return (lambda: undo(w)) if undo else None
    return mutate


def retype(w):
    unit = w["walker"]
    old_type, old_sight = unit.type, unit.lineOfSight
    unit.type = 1

    def undo():
        unit.type = old_type
        unit.lineOfSight = old_sight
    return undo


def draw_once(w):
    # Creating a unit draws its orientation and sprite; deleting it leaves only the draws behind.
    w["units"].create(oe.Unit, w["asset"], oe.Vec2(5.5, 5.5)).delete()


MUTATIONS = {
    "position by one ulp": attribute("position", "watcher", lambda v: oe.Vec2(next_up(v.x), v.y)),
    "speed": attribute("speed", "walker", lambda v: v + 0.5),
    "direction": attribute("direction", "watcher", lambda v: oe.Vec2(v.x, next_up(v.y))),
    "type": retype,
    "lineOfSight": attribute("lineOfSight", "watcher", lambda v: v + 1.0),
    "animation frame": attribute("currentAnimFrame", "walker", lambda v: (v + 1) % 5),
    "animation paused": attribute("animPaused", "walker", lambda v: not v),
    "size factor": attribute("sizeFactor", "walker", lambda v: v * 2),
    "acceptance radius": attribute("targetAcceptanceRadius", "walker", lambda v: v + 0.25),
    "selectable": attribute("canBeSelected", "walker", lambda v: not v),
    "target": call(lambda w: w["walker"].setTarget(oe.Vec2(1.5, 1.5))),
    "target unit": call(lambda w: w["watcher"].setTarget(w["walker"])),
    "path": call(lambda w: w["watcher"].moveTo(oe.Vec2(3.5, 12.5))),
    "terrain height": call(lambda w: w["terrain"].setHeight(oe.iVec2(3, 4), 0.25),
                           lambda w: w["terrain"].setHeight(oe.iVec2(3, 4), 0.0)),
    "terrain colour": call(lambda w: w["terrain"].setColor(oe.iVec2(3, 4), oe.Color(1, 2, 3, 255)),
                           lambda w: w["terrain"].setColor(oe.iVec2(3, 4), oe.Color("#40872d"))),
    "terrain texture id": call(lambda w: w["terrain"].setTextureID(oe.iVec2(3, 4), 2),
                               lambda w: w["terrain"].setTextureID(oe.iVec2(3, 4), -1)),
    "navigation flag": call(lambda w: w["terrain"].setIsNavigable(oe.iVec2(9, 9), False),
                            lambda w: w["terrain"].setIsNavigable(oe.iVec2(9, 9), True)),
    "timer added": call(lambda w: w["timers"].addTimer(lambda: None, 0.5, False)),
    "step time": attribute("simulationStepTime", "window", lambda v: v + 1),
    "random draw": call(draw_once),
    "visible types": call(lambda w: w["units"].setVisibleTypes(0, [0, 1], 4.0),
                          lambda w: w["units"].setVisibleTypes(0, [1], 4.0)),
    "visibility line of sight": call(lambda w: w["units"].setVisibleTypes(1, [0], 3.5),
                                     lambda w: w["units"].setVisibleTypes(1, [0], 3.0)),
    "wrap around the world": attribute("unitsCanWrapAroundWorld", "units", lambda v: not v),
    "base size factor": attribute("baseUnitSizeFactor", "units", lambda v: v * 2),
    "path step budget": attribute("pathStepBudget", "units", lambda v: v + 1),
    "selection": call(lambda w: w["selector"].addToSelection(w["watcher"]),
                      lambda w: w["selector"].removeFromSelection(w["watcher"])),
}


@pytest.mark.parametrize("name", MUTATIONS)
def test_one_changed_value_changes_the_hash_and_undoing_it_restores_it(world, name):
    window = world["window"]
    before = window.stateHash()
    assert window.stateHash() == before  # looking changes nothing
    undo = MUTATIONS[name](world)
    assert window.stateHash() != before
    if undo is not None:
        undo()
        assert window.stateHash() == before


def test_the_hash_is_an_unsigned_64_bit_int(world):
    value = world["window"].stateHash()
    assert isinstance(value, int) and 0 <= value < 2**64


def test_a_world_built_twice_gives_the_same_hash(tmp_path):
    hashes = []
    for attempt in range(2):
        context = oe.Context(SEED)
        hashes.append(build(oe.Window_.createWindowless(), tmp_path)["window"].stateHash())
        del context
    assert hashes[0] == hashes[1]


def test_another_seed_gives_another_hash(tmp_path):
    hashes = []
    for seed in (SEED, SEED + 1):
        context = oe.Context(seed)
        hashes.append(build(oe.Window_.createWindowless(), tmp_path)["window"].stateHash())
        del context
    assert hashes[0] != hashes[1]


@pytest.mark.parametrize("select_the_unselectable", [False, True])
def test_frames_drawn_in_a_window_leave_the_hash_as_windowless(tmp_path, select_the_unselectable):
    # The window draws a frame after every step with its camera, which turns the sprites to the
    # camera's angle and cleans the selection; the windowless one draws none and has no camera.
    hashes, facings = [], []
    for make in (lambda: oe.Window_(SMALL), oe.Window_.createWindowless):
        context = oe.Context(SEED)
        w = build(make(), tmp_path, select_the_unselectable)
        hashes.append(w["window"].stateHash())
        facings.append((w["walker"]._orientation, w["walker"].currentSprite))
        del w, context
    assert facings[0] != facings[1]
    assert hashes[0] == hashes[1]


CHILD = textwrap.dedent("""
    import sys
    sys.path.insert(0, {examples!r})
    import omraengine as oe
    import skirmish
    skirmish.use_checkout_resources()
    context = oe.Context(int(sys.argv[1]))
    window = oe.Window_.createWindowless()
    window.minFPSForAcceleratedSim = 0
    match = skirmish.Skirmish(window, 80)
    window.run(int(sys.argv[2]))
    print(window.stateHash())
""").format(examples=str(EXAMPLES))


def child_hash(seed, steps):
    out = subprocess.run([sys.executable, "-c", CHILD, str(seed), str(steps)], capture_output=True, text=True,
                         timeout=120)
    assert out.returncode == 0, out.stderr
    return int(out.stdout)


@pytest.mark.no_display
def test_the_same_match_in_two_processes_gives_the_same_hash():
    first, second = child_hash(5, 150), child_hash(5, 150)
    assert first == second
    assert child_hash(5, 151) != first
