"""Visibility: the per-type table, lines of sight, the uniform grids and their 3 x 3 scan, checked
against a plain reading of the rule, and the unit manager's create."""
import random
import re

import numpy as np
import pytest

import omraengine as oe
from unit_world import World, placeholder


@pytest.fixture
def world(window):
    return World(window)


def units_at(world, points, unit_type, line_of_sight=0.0, asset=None):
    asset = asset or placeholder()
    made = []
    for x, y in points:
        unit = world.unit(asset, x, y)
        unit.type = unit_type
        unit.lineOfSight = line_of_sight
        made.append(unit)
    return made


def cell(value):
    """Cell coordinates are truncated and saturated to 32 bits."""
    return max(-2**31, min(2**31 - 1, int(value)))


def within(a, b, line_of_sight):
    """The distance test in single precision, as the engine makes it."""
    f = np.float32
    with np.errstate(over="ignore"):
        dx, dy = f(a.x) - f(b[0]), f(a.y) - f(b[1])
        return dx * dx + dy * dy <= f(line_of_sight) * f(line_of_sight)


def expected_visible(units, table, terrain_vertices, position, unit_type, line_of_sight):
    """The rule read plainly: the grid of `unit_type` has cells of the largest line of sight of
    its units, holds the units of the types it sees by cell in list order, and a query scans the
    3 x 3 cells around the position that lie in the terrain, x outer, y inner."""
    seen_types = table[unit_type]
    d = max([u.lineOfSight for u in units if u.type == unit_type] + [0.0])
    if d <= 0:
        return []
    cells = {}
    for u in units:
        if u.type in seen_types:
            cells.setdefault((cell(u.position.x / d), cell(u.position.y / d)), []).append(u)
    cx, cy = cell(position[0] / d), cell(position[1] / d)
    nx, ny = terrain_vertices
    found = []
    for x in range(max(cx - 1, 0), min(cell((nx - 1) / d), cx + 1) + 1):
        for y in range(max(cy - 1, 0), min(cell((ny - 1) / d), cy + 1) + 1):
            for u in cells.get((x, y), []):
                if within(u.position, position, line_of_sight):
                    found.append(u)
    return found


class TestTable:
    def test_unknown_type(self, world):
        with pytest.raises(IndexError, match=re.escape("No visible types set for type 7")):
            world.units.getVisibleUnits(oe.Vec2(1, 1), 7, 3.0)
        with pytest.raises(IndexError, match=re.escape("No visible types set for type -1")):
            world.unit(placeholder(), 1, 1).getVisibleUnits()

    def test_default_line_of_sight_and_visible_types(self, world):
        earlier = units_at(world, [(1, 1)], 1, 2.0)[0]
        world.units.setVisibleTypes(1, [2, 3], 5.0)
        assert world.units.getVisibleTypes(1) == [2, 3]
        assert world.units.getVisibleTypes(9) == []
        later = world.unit(placeholder(), 2, 2)
        later.type = 1
        assert later.lineOfSight == 5.0
        assert earlier.lineOfSight == 2.0  # units already of that type keep theirs
        later.type = 9
        assert later.lineOfSight == 0.0

    def test_a_type_without_observers_sees_nothing(self, world):
        units_at(world, [(10, 10)], 2)
        world.units.setVisibleTypes(1, [2], 5.0)
        assert world.units.getVisibleUnits(oe.Vec2(10, 10), 1, 5.0) == []

    def test_non_finite_line_of_sight_is_refused(self, world):
        with pytest.raises(ValueError, match="^Line of sight must be a finite number$"):
            world.units.setVisibleTypes(1, [2], float("inf"))
        assert world.units.getVisibleTypes(1) == []
        world.units.setVisibleTypes(1, [2], 1.0)
        for position, los in [((float("nan"), 0), 1.0), ((0, 0), float("nan"))]:
            with pytest.raises(ValueError):
                world.units.getVisibleUnits(oe.Vec2(*position), 1, los)


class TestQueries:
    def test_exactly_at_the_line_of_sight_is_visible(self, world):
        observer = units_at(world, [(10, 10)], 1, 5.0)[0]
        near, far = units_at(world, [(13, 14), (14, 14)], 2)
        world.units.setVisibleTypes(1, [2], 5.0)
        assert observer.getVisibleUnits() == [near]

    def test_a_unit_may_find_itself(self, world):
        a, b = units_at(world, [(10, 10), (11, 10)], 1, 2.0)
        world.units.setVisibleTypes(1, [1], 2.0)
        assert a.getVisibleUnits() == [a, b]

    def test_no_unit_is_found_across_the_edge_even_with_wrapping(self, world):
        world.units.unitsCanWrapAroundWorld = True
        observer = units_at(world, [(0.5, 0.5)], 1, 5.0)[0]
        inside, across = units_at(world, [(3, 0.5), (19.5, 0.5)], 2)
        world.units.setVisibleTypes(1, [2], 5.0)
        assert observer.getVisibleUnits() == [inside]

    def test_the_grids_follow_the_units_step_by_step(self, world):
        observer = units_at(world, [(10, 10)], 1, 3.0)[0]
        walker = units_at(world, [(16, 10)], 2)[0]
        world.units.setVisibleTypes(1, [2], 3.0)
        walker.speed = 10
        walker.setTarget(oe.Vec2(10, 10))
        seen = []
        world.run_steps(4, lambda n: seen.append(len(observer.getVisibleUnits())))
        assert seen == [0, 0, 1, 1]  # 15, 14, 13 (just 3 away), then 12

    def test_created_units_are_inserted_until_the_next_rebuild(self, world):
        class Scout(oe.Unit):
            sight = 4.0

            def __init__(self, manager, asset, position):
                super().__init__(manager, asset, position)
                self.type = 1
                self.lineOfSight = Scout.sight

        world.units.setVisibleTypes(1, [1], 4.0)
        first = world.units.create(Scout, placeholder(), oe.Vec2(5, 5))
        second = world.units.create(Scout, placeholder(), oe.Vec2(6, 5))
        assert first.getVisibleUnits() == [first, second]
        # A line of sight larger than the grid's cells rebuilds the grids at once.
        Scout.sight = 9.0
        third = world.units.create(Scout, placeholder(), oe.Vec2(12, 5))
        assert third.getVisibleUnits() == [first, second, third]
        # One of the same reach is added to the grids as they are: with cells of 9, the first
        # two stand two cells away from the fourth.
        fourth = world.units.create(Scout, placeholder(), oe.Vec2(19, 5))
        assert fourth.getVisibleUnits() == [third, fourth]

    def test_many_units_created_between_rebuilds(self, world):
        class Scout(oe.Unit):
            def __init__(self, manager, asset, position):
                super().__init__(manager, asset, position)
                self.type = 1
                self.lineOfSight = 4.0

        world.units.setVisibleTypes(1, [1], 4.0)
        rng = random.Random(3)
        asset = placeholder()
        # The first one rebuilds the grids; the others are inserted into them one by one.
        units = [world.units.create(Scout, asset, oe.Vec2(rng.uniform(0, 20), rng.uniform(0, 20))) for _ in range(150)]
        for unit in units[::7]:
            p = (unit.position.x, unit.position.y)
            assert unit.getVisibleUnits() == expected_visible(units, {1: [1]}, (21, 21), p, 1, 4.0)

    @pytest.mark.parametrize("line_of_sight", [1e-30, 0.001, 0.7, 3.0, 1e30])
    def test_many_units_against_the_plain_rule(self, world, line_of_sight):
        rng = random.Random(12)
        points = [(rng.uniform(-2, 22), rng.uniform(-2, 22)) for _ in range(300)]
        # Pairs closer than any line of sight, so that tiny ones see something too.
        points += [(x + 1e-31, y) for x, y in points[:20]]
        points += [(1e30, 5), (-1e30, -1e30), (5, 3e38)]
        kinds = [1 + i % 2 for i in range(len(points))]
        table = {1: [2], 2: [1, 2]}
        units = []
        for (x, y), kind in zip(points, kinds):
            units += units_at(world, [(x, y)], kind, line_of_sight * rng.choice([0.5, 1.0]))
        for kind, seen in table.items():
            world.units.setVisibleTypes(kind, seen, line_of_sight)
        for unit in units[:60] + units[-3:]:
            p = (unit.position.x, unit.position.y)
            expected = expected_visible(units, table, (21, 21), p, unit.type, unit.lineOfSight)
            assert unit.getVisibleUnits() == expected
            expected = expected_visible(units, table, (21, 21), p, unit.type, line_of_sight * 3)
            assert world.units.getVisibleUnits(unit.position, unit.type, line_of_sight * 3) == expected


class TestCreate:
    def test_none_asset(self, world):
        with pytest.raises(ValueError, match="^Invalid UnitAsset object$"):
            world.units.create(oe.Unit, None, oe.Vec2(1, 1))

    def test_missing_asset(self, world):
        with pytest.raises(IndexError):
            world.units.create(oe.Unit)

    def test_other_object_as_asset(self, world):
        with pytest.raises(RuntimeError, match="Unable to cast"):
            world.units.create(oe.Unit, oe.Color(), oe.Vec2(1, 1))

    def test_the_asset_is_loaded_first(self, world):
        asset = placeholder()
        assert not asset.isLoaded()
        unit = world.units.create(oe.Unit, asset, oe.Vec2(1, 1))
        assert asset.isLoaded() and unit.asset is asset
        assert world.units.getElements() == [unit]

    def test_a_failed_load_creates_nothing(self, world, tmp_path):
        with pytest.raises(RuntimeError):
            world.units.create(oe.Unit, oe.UnitAsset(str(tmp_path / "missing.png")), oe.Vec2(1, 1))
        assert world.units.getElements() == []

    def test_new_units_take_the_base_size_factor_and_the_terrain_height(self, world):
        world.terrain.setHeight(oe.iVec2(2, 2), 3.0)
        world.units.baseUnitSizeFactor = 0.25
        unit = world.unit(placeholder(), 2, 2)
        assert unit.sizeFactor == 0.25
        with pytest.raises(ValueError):
            world.units.baseUnitSizeFactor = float("nan")
        assert world.units.baseUnitSizeFactor == 0.25

    def test_heightmap_none_is_refused(self, world):
        with pytest.raises(ValueError, match="^Invalid Heightmap object$"):
            world.units.heightmap = None
        assert world.units.heightmap is world.terrain
        with pytest.raises(ValueError, match="^Invalid Heightmap object$"):
            world.window.create(oe.UnitManager, None)

    def test_unit_vector_is_a_list_type(self, world):
        a, b = world.unit(placeholder(), 1, 1), world.unit(placeholder(), 2, 2)
        vector = oe.UnitVector()
        vector.append(a)
        vector.extend([b, a])
        assert len(vector) == 3 and vector.count(a) == 2 and b in vector
        vector.remove(a)
        assert list(vector) == [b, a] and vector[1] is a
        del vector[0]
        assert vector.pop() is a and not vector
        with pytest.raises(TypeError):
            vector.append(oe.Color())
