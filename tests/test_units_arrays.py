"""Units by id and as NumPy arrays: Unit.id and UnitManager.unitById, getUnitArrays against the
units' own properties, orders by id against the same orders given one by one, the values those
orders refuse (with nothing changed), and ids through snapshots, in memory and as bytes."""
import math

import numpy as np
import pytest

import omraengine as oe
from unit_world import placeholder, sheet_asset

SEED = 11
STEP_MS = 100


class Field:
    """A windowless window with a 12 x 10 terrain whose middle column is blocked but for one gap,
    and a unit manager on it."""

    def __init__(self):
        self.context = oe.Context(SEED)
        self.window = oe.Window_.createWindowless()
        self.window.simulationStepTime = STEP_MS
        self.terrain = self.window.create(oe.Heightmap, oe.iVec2(12, 10))
        self.terrain.setNavigation([not (x == 6 and y != 8) for x in range(12) for y in range(10)])
        self.terrain.setHeights([0.1 * x + 0.05 * y for x in range(13) for y in range(11)])
        self.units = self.window.create(oe.UnitManager, self.terrain)

    def unit(self, x, y, asset=None):
        return self.units.create(oe.Unit, asset or placeholder(), oe.Vec2(x, y))


@pytest.fixture
def field():
    return Field()


def walkers(field, count=6):
    """`count` units on the west side, walking at 1 + i/2 world units per second."""
    units = [field.unit(0.5 + (i % 3), 0.5 + i, placeholder()) for i in range(count)]
    for i, unit in enumerate(units):
        unit.speed = 1.0 + 0.5 * i
    return units


def arrays_equal(a, b):
    return a.keys() == b.keys() and all(np.array_equal(a[k], b[k], equal_nan=True) for k in a)


class TestIds:
    def test_ids_count_from_zero_in_creation_order_and_are_never_given_again(self, field):
        first = [field.unit(1, 1) for _ in range(3)]
        assert [u.id for u in first] == [0, 1, 2]
        first[1].delete()
        later = field.unit(2, 2)
        assert later.id == 3
        assert field.units.unitById(1) is None
        assert [field.units.unitById(i) for i in (0, 2, 3)] == [first[0], first[2], later]

    def test_a_unit_no_manager_created_has_no_id(self, field):
        assert oe.Unit(field.units, placeholder(), oe.Vec2(1, 1)).id == -1

    def test_the_id_is_read_only(self, field):
        unit = field.unit(1, 1)
        with pytest.raises(AttributeError):
            unit.id = 5
        assert unit.id == 0

    @pytest.mark.parametrize("asked", [-1, 4, 1 << 62, -(1 << 63)])
    def test_an_id_no_unit_has_finds_none(self, field, asked):
        for _ in range(4):
            field.unit(1, 1)
        assert field.units.unitById(asked) is None

    def test_a_unit_created_in_this_step_is_found_before_the_list_takes_it(self, field):
        field.unit(1, 1)
        field.units.getElements()
        pending = field.unit(2, 2)
        assert field.units.unitById(pending.id) is pending

    def test_a_deleted_manager_finds_no_unit(self, field):
        unit = field.unit(1, 1)
        field.units.delete()
        assert field.units.unitById(unit.id) is None


class TestArrays:
    KEYS = ["id", "position", "direction", "speed", "type", "hasTarget", "target", "targetId", "layer", "sprite",
            "animFrame", "lineOfSight", "sizeFactor", "height", "selectable", "waitingForPath", "pathLength"]

    def scene(self, field, tmp_path):
        """Units of every kind of order: standing, walking a path, waiting for a plan, following a
        unit, going to a point, on a second animation layer, created at the front of the list."""
        animated = sheet_asset(tmp_path, [8, 8], durations=[400, 400])
        units = walkers(field, 5) + [field.unit(3.5, 7.5, animated)]
        units[0].moveTo(oe.Vec2(10.5, 2.5))
        field.window.advance(3)
        units[1].setTarget(units[2])
        units[2].setTarget(oe.Vec2(4.0, 9.0))
        units[3].type = 2
        units[3].lineOfSight = 3.5
        units[3].sizeFactor = 0.5
        # A search longer than the step's budget: the unit waits for its plan.
        field.units.pathStepBudget = 4
        units[4].moveTo(oe.Vec2(11.5, 9.5))
        units[5].currentTexture = 1
        units[5].canBeSelected = False
        front = field.units.createAt(oe.Unit, 0, placeholder(), oe.Vec2(9.5, 1.5))
        return units, front

    def test_every_array_matches_the_units_properties_in_the_order_of_getElements(self, field, tmp_path):
        units, front = self.scene(field, tmp_path)
        arrays = field.units.getUnitArrays()
        listed = field.units.getElements()
        assert listed[0] is front and len(listed) == 7
        assert list(arrays) == self.KEYS
        n = len(listed)
        expected = {
            "id": (np.int64, [u.id for u in listed]),
            "position": (np.float32, [(u.position.x, u.position.y) for u in listed]),
            "direction": (np.float32, [(u.direction.x, u.direction.y) for u in listed]),
            "speed": (np.float32, [u.speed for u in listed]),
            "type": (np.int32, [u.type for u in listed]),
            "hasTarget": (np.bool_, [self.has_target(u) for u in listed]),
            "target": (np.float32, [self.target(u) for u in listed]),
            "targetId": (np.int64, [units[2].id if u is units[1] else -1 for u in listed]),
            "layer": (np.int32, [u.currentTexture for u in listed]),
            "sprite": (np.int32, [u.currentSprite for u in listed]),
            "animFrame": (np.int32, [u.currentAnimFrame for u in listed]),
            "lineOfSight": (np.float32, [u.lineOfSight for u in listed]),
            "sizeFactor": (np.float32, [u.sizeFactor for u in listed]),
            "height": (np.float32, [field.terrain.getHeight(u.position) for u in listed]),
            "selectable": (np.bool_, [u.canBeSelected for u in listed]),
            "waitingForPath": (np.bool_, [u.waitingForPath for u in listed]),
            "pathLength": (np.int32, [len(u.path) for u in listed]),
        }
        for key, (dtype, values) in expected.items():
            array = arrays[key]
            assert array.dtype == dtype, key
            assert array.shape == ((n, 2) if key in ("position", "direction", "target") else (n,)), key
            if key == "height":
                np.testing.assert_allclose(array, values, atol=1e-5)
            else:
                np.testing.assert_array_equal(array, np.array(values, dtype=dtype), err_msg=key)
        # The scene holds each case it is made for.
        assert arrays["pathLength"][1] > 0 and arrays["waitingForPath"][5]
        assert arrays["layer"][6] == 1 and arrays["targetId"][2] == units[2].id

    @staticmethod
    def has_target(unit):
        try:
            unit.getTargetPosition()
        except RuntimeError:
            return False
        return True

    @classmethod
    def target(cls, unit):
        if not cls.has_target(unit):
            return (math.nan, math.nan)
        t = unit.getTargetPosition()
        return (t.x, t.y)

    def test_arrays_are_copies(self, field):
        unit = field.unit(1.5, 1.5)
        arrays = field.units.getUnitArrays()
        arrays["position"][0] = (7.0, 7.0)
        arrays["speed"][0] = 3.0
        assert (unit.position.x, unit.position.y, unit.speed) == (1.5, 1.5, 0.0)
        assert field.units.getUnitArrays()["position"].tolist() == [[1.5, 1.5]]

    def test_no_units_give_empty_arrays_of_the_right_shapes(self, field):
        arrays = field.units.getUnitArrays()
        assert arrays["id"].shape == (0,) and arrays["position"].shape == (0, 2) and arrays["target"].dtype == np.float32

    def test_a_followed_unit_deleted_since_still_names_its_id_until_the_step(self, field):
        leader, follower = field.unit(1, 1), field.unit(2, 2)
        follower.setTarget(leader)
        leader.delete()
        assert field.units.getUnitArrays()["targetId"].tolist() == [leader.id]


def state(field):
    return field.window.stateHash(), field.units.getUnitArrays()


def after_steps(field, steps=25):
    field.window.advance(steps)
    return state(field)


GOALS = [(10.5, 8.5), (11.0, 1.0), (2.5, 9.5), (9.5, 4.5), (0.5, 0.5)]
TARGETS = [1, 3, -1, 2, 5]
# Each order: (the batched call, the unit's own method, the values of its rows).
ORDERS = {
    "moveTo": (lambda m, ids, rows: m.moveUnitsByIdTo(ids, rows), lambda unit, row, by_id: unit.moveTo(oe.Vec2(*row)), GOALS),
    "setTarget": (lambda m, ids, rows: m.setTargetsById(ids, rows), lambda unit, row, by_id: unit.setTarget(by_id.get(row)),
                  TARGETS),
    "stop": (lambda m, ids, rows: m.stopById(ids), lambda unit, row, by_id: unit.stopMoving(), [None] * 5),
}


class TestOrdersById:
    """Each batched order against the same orders given one by one from the same snapshot: the
    same state, step after step. The ids repeat one, whose later order must win."""

    @pytest.mark.parametrize("order", list(ORDERS))
    def test_a_batched_order_plays_as_the_orders_one_by_one(self, field, order):
        batched, one_by_one, rows = ORDERS[order]
        units = walkers(field)
        for unit in units:
            unit.direction = oe.Vec2(1, 0.2)
        field.window.advance(2)
        by_id = {u.id: u for u in units}
        ids = [4, 0, 2, 5, 0]
        snapshot = field.window.snapshot()
        untouched = after_steps(field)

        field.window.restore(snapshot)
        batched(field.units, np.array(ids), rows)
        batched_state = after_steps(field)

        field.window.restore(snapshot)
        for i, row in zip(ids, rows):
            one_by_one(by_id[i], row, by_id)
        single_state = after_steps(field)

        assert batched_state[0] == single_state[0]
        assert arrays_equal(batched_state[1], single_state[1])
        assert batched_state[0] != untouched[0]

    def test_lists_and_arrays_of_any_integer_type_give_the_same_order(self, field):
        walkers(field)
        snapshot = field.window.snapshot()
        results = []
        for ids in ([3, 1], np.array([3, 1], dtype=np.uint8), np.array([3, 1], dtype=np.int32)):
            field.window.restore(snapshot)
            field.units.moveUnitsByIdTo(ids, np.array([[9.5, 2.5], [10.5, 7.5]], dtype=np.float64))
            results.append(after_steps(field, 10)[0])
        assert len(set(results)) == 1

    def test_no_ids_change_nothing(self, field):
        walkers(field)
        before = field.window.stateHash()
        field.units.moveUnitsByIdTo([], [])
        field.units.setTargetsById([], [])
        field.units.stopById(np.zeros(0, dtype=np.int64))
        assert field.window.stateHash() == before

    def test_a_delegate_that_deletes_a_later_unit_sees_it_take_its_order_as_deleted(self, field):
        units = walkers(field, 3)
        for unit in units:
            unit.speed = 0.0
        units[0].onTargetOrDirectionSet.bind(lambda: units[2].delete())
        field.units.setTargetsById([0, 2], [1, 1])
        assert units[2].isDeleted()
        assert field.units.unitById(2) is None


NAN, INF = math.nan, math.inf
UNKNOWN = "No unit with id {} in this manager"
WRONG_SIZE = "Wrong size of argument, expected size {}"

# (name, call on the manager, exception, exact message). In each, the units before the fault
# would change if the call were not checked whole first.
REFUSED = [
    ("goals too short", lambda m: m.moveUnitsByIdTo([0, 1], [(1, 1)]), IndexError, WRONG_SIZE.format(2)),
    ("goals too long", lambda m: m.moveUnitsByIdTo([0], [(1, 1), (2, 2)]), IndexError, WRONG_SIZE.format(1)),
    ("unknown id", lambda m: m.moveUnitsByIdTo([0, 99], [(1, 1), (2, 2)]), IndexError, UNKNOWN.format(99)),
    ("deleted unit", lambda m: m.moveUnitsByIdTo([0, 5], [(1, 1), (2, 2)]), IndexError, UNKNOWN.format(5)),
    ("negative id", lambda m: m.moveUnitsByIdTo([0, -1], [(1, 1), (2, 2)]), IndexError, UNKNOWN.format(-1)),
    ("id past int64", lambda m: m.moveUnitsByIdTo(np.array([0, 1 << 63], dtype=np.uint64), [(1, 1), (2, 2)]),
     IndexError, UNKNOWN.format(1 << 63)),
    ("NaN goal", lambda m: m.moveUnitsByIdTo([0, 1], [(1, 1), (NAN, 2)]), ValueError, "Goal 1 must have finite coordinates"),
    ("infinite goal", lambda m: m.moveUnitsByIdTo([0, 1, 2], [(1, 1), (2, 2), (3, -INF)]), ValueError,
     "Goal 2 must have finite coordinates"),
    ("goal past float32", lambda m: m.moveUnitsByIdTo([0, 1], [(1, 1), (1e39, 2)]), ValueError,
     "Goal 1 must have finite coordinates"),
    ("float ids", lambda m: m.moveUnitsByIdTo([0.0, 1.5], [(1, 1), (2, 2)]), TypeError, "ids must be integers, not float64"),
    ("bool ids", lambda m: m.stopById([True, False]), TypeError, "ids must be integers, not bool"),
    ("ids in two dimensions", lambda m: m.stopById([[0, 1]]), ValueError, "ids must be a one-dimensional array of unit ids"),
    ("one id alone", lambda m: m.stopById(0), ValueError, "ids must be a one-dimensional array of unit ids"),
    ("goals of three coordinates", lambda m: m.moveUnitsByIdTo([0, 1], [(1, 1, 0), (2, 2, 0)]), ValueError,
     "goals must be an array of shape (n, 2)"),
    ("goals flat", lambda m: m.moveUnitsByIdTo([0], [1, 1]), ValueError, "goals must be an array of shape (n, 2)"),
    ("goals of text", lambda m: m.moveUnitsByIdTo([0], [("a", "b")]), TypeError, "goals must be numbers, not <U1"),
    ("targets too short", lambda m: m.setTargetsById([0, 1], [2]), IndexError, WRONG_SIZE.format(2)),
    ("unknown unit to target", lambda m: m.setTargetsById([0, 77], [2, 3]), IndexError, UNKNOWN.format(77)),
    ("unknown target", lambda m: m.setTargetsById([0, 1], [2, 77]), IndexError, UNKNOWN.format(77)),
    ("target id below -1", lambda m: m.setTargetsById([0, 1], [2, -2]), IndexError, UNKNOWN.format(-2)),
    ("float target ids", lambda m: m.setTargetsById([0], [1.0]), TypeError, "targetIds must be integers, not float64"),
    ("unknown unit to stop", lambda m: m.stopById([0, 1, 42]), IndexError, UNKNOWN.format(42)),
]


@pytest.mark.parametrize("call, error, message", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_a_refused_order_changes_nothing(field, call, error, message):
    units = walkers(field)
    units[5].delete()
    field.window.advance(1)
    before = state(field)
    with pytest.raises(error) as raised:
        call(field.units)
    assert str(raised.value) == message
    assert field.window.stateHash() == before[0]
    assert arrays_equal(field.units.getUnitArrays(), before[1])


@pytest.mark.parametrize("call", [lambda m: m.moveUnitsByIdTo([0], [(1, 1)]), lambda m: m.setTargetsById([0], [-1]),
                                  lambda m: m.stopById([0])], ids=["moveTo", "setTarget", "stop"])
def test_orders_to_a_deleted_manager_are_refused(field, call):
    field.unit(1, 1)
    field.units.delete()
    with pytest.raises(RuntimeError, match="^This unit manager is deleted$"):
        call(field.units)


def in_memory(field, snapshot):
    return snapshot


def through_bytes(field, snapshot):
    return oe.Snapshot.fromBytes(snapshot.toBytes())


@pytest.mark.parametrize("keep", [in_memory, through_bytes], ids=["memory", "bytes"])
def test_ids_and_the_counter_come_back_with_a_restore(field, keep):
    units = walkers(field, 4)
    units[1].delete()
    units[3].setTarget(units[2])
    field.window.advance(3)
    snapshot = keep(field, field.window.snapshot())
    saved = state(field)

    field.unit(5.5, 5.5).delete()
    born = field.unit(4.5, 4.5)
    first_run = after_steps(field, 10)

    field.window.restore(snapshot)
    assert field.window.stateHash() == saved[0]
    assert arrays_equal(field.units.getUnitArrays(), saved[1])
    assert field.units.getUnitArrays()["id"].tolist() == [0, 2, 3]
    assert [field.units.unitById(i).id for i in (0, 2, 3)] == [0, 2, 3]
    assert field.units.unitById(1) is None and field.units.unitById(born.id) is None
    field.unit(5.5, 5.5).delete()
    assert field.unit(4.5, 4.5).id == born.id
    again = after_steps(field, 10)
    assert again[0] == first_run[0]
    assert arrays_equal(again[1], first_run[1])


def test_ids_and_the_counter_are_in_the_state_hash(field):
    """Two worlds alike but for the id of their one unit; then alike but for the counter."""
    snapshot = field.window.snapshot()
    field.unit(1.5, 1.5)
    field.unit(2.5, 2.5).delete()
    lower = field.window.stateHash()
    field.window.restore(snapshot)
    field.unit(2.5, 2.5).delete()
    field.unit(1.5, 1.5)
    higher = field.window.stateHash()
    assert field.units.getUnitArrays()["id"].tolist() == [1]
    assert lower != higher

    # The same draws of the engine's random numbers, which the hash covers too: a unit made
    # without its manager's create takes no id.
    field.window.restore(snapshot)
    field.unit(1.5, 1.5)
    oe.Unit(field.units, placeholder(), oe.Vec2(3.5, 3.5))
    one_given = field.window.stateHash()
    field.window.restore(snapshot)
    field.unit(1.5, 1.5)
    field.unit(3.5, 3.5).delete()
    field.units.getElements()
    assert field.window.stateHash() != one_given
