"""Managed elements and managers: ordering, deferred insertion, deletion during walks, lifetime."""
import gc
import re
import weakref

import pytest

import omraengine as oe
from support import SMALL

# Pure data: no window, so no display.
pytestmark = pytest.mark.no_display


class Tagged(oe.TestManagedElement):
    def __init__(self, manager, tag):
        super().__init__(manager)
        self.tag = tag


def tags(manager, **kwargs):
    return [e.tag for e in manager.getElements(**kwargs)]


def filled(*names):
    manager = oe.TestManager()
    for name in names:
        manager.create(Tagged, name)
    return manager


class TestOrdering:
    def test_created_elements_appear_in_creation_order_after_refresh(self):
        manager = filled("A", "B", "C")
        assert tags(manager) == ["A", "B", "C"]

    @pytest.mark.parametrize("index, expected", [
        (0, ["new", "A", "B", "C"]),
        (1, ["A", "new", "B", "C"]),
        (3, ["A", "B", "C", "new"]),
        (5, ["A", "B", "C", "new"]),
        (-1, ["A", "B", "C", "new"]),
    ])
    def test_create_at_places_the_element(self, index, expected):
        manager = filled("A", "B", "C")
        tags(manager)
        manager.createAt(Tagged, index, "new")
        assert tags(manager) == expected

    def test_two_create_at_zero_between_refreshes_put_the_later_first(self):
        manager = filled("A", "B", "C")
        tags(manager)
        manager.createAt(Tagged, 0, "first")
        manager.createAt(Tagged, 0, "second")
        assert tags(manager) == ["second", "first", "A", "B", "C"]

    def test_create_at_counts_elements_placed_earlier_in_the_same_refresh(self):
        manager = oe.TestManager()
        manager.create(Tagged, "A")
        manager.createAt(Tagged, 1, "B")
        assert tags(manager) == ["A", "B"]

    def test_deletion_keeps_order_and_indices_stay_valid_for_later_deletions(self):
        manager = filled("A", "B", "C", "D")
        a, b, c, d = manager.getElements()
        b.delete()
        assert tags(manager) == ["A", "C", "D"]
        d.delete()
        assert tags(manager) == ["A", "C"]
        manager.createAt(Tagged, 0, "new")
        tags(manager)
        a.delete()
        assert tags(manager) == ["new", "C"]


class TestPendingElements:
    def test_created_element_is_visible_only_after_the_next_refresh_and_is_the_script_object(self):
        manager = oe.TestManager()
        element = manager.create(Tagged, "A")
        assert manager.getElements() == [element]
        assert manager.getElements()[0] is element

    def test_deleting_a_pending_element_removes_it_before_it_is_seen(self):
        manager = filled("A")
        tags(manager)
        pending = manager.create(Tagged, "B")
        other = manager.create(Tagged, "C")
        pending.delete()
        assert pending.isDeleted()
        assert tags(manager) == ["A", "C"]
        other.delete()
        assert tags(manager) == ["A"]

    def test_rejecting_filter_still_merges_pending_elements(self):
        manager = filled("A", "B")
        assert manager.getElements(lambda e: False) == []
        assert manager.getElements(filter=None) != [] and tags(manager) == ["A", "B"]


class TestWalks:
    def test_element_created_during_a_walk_is_not_visited_by_it(self):
        manager = filled("A", "B")
        visited = []
        for element in manager.getElements():
            visited.append(element.tag)
            manager.create(Tagged, element.tag + "'")
        assert visited == ["A", "B"]
        assert tags(manager) == ["A", "B", "A'", "B'"]

    def test_element_deleted_during_a_walk_is_still_visited_by_it(self):
        manager = filled("A", "B", "C")
        elements = manager.getElements()
        visited = []
        for element in elements:
            visited.append(element.tag)
            if element.tag == "A":
                elements[2].delete()
                assert elements[2].isDeleted()
        assert visited == ["A", "B", "C"]
        assert tags(manager) == ["A", "B"]

    def test_filter_may_create_delete_and_walk_the_same_manager(self):
        manager = filled("A", "B", "C")
        seen_inside = []

        def keep(element):
            seen_inside.append(len(manager.getElements()))
            if element.tag == "A":
                manager.create(Tagged, "D")
            if element.tag == "B":
                element.delete()
            return element.tag == "A"

        assert [e.tag for e in manager.getElements(keep)] == ["A"]
        assert seen_inside == [3, 4, 3]
        assert tags(manager) == ["A", "C", "D"]

    def test_filter_receives_script_objects_and_its_result_is_taken_as_bool(self):
        manager = filled("A", "B", "C")
        kept = manager.getElements(filter=lambda e: 1 if e.tag != "B" else 0)
        assert [e.tag for e in kept] == ["A", "C"]


class TestDeletion:
    def test_delete_twice_has_the_effect_of_once(self):
        manager = filled("A", "B", "C")
        a, b, c = manager.getElements()
        b.delete()
        b.delete()
        assert tags(manager) == ["A", "C"]
        c.delete()
        assert tags(manager) == ["A"]

    def test_directly_constructed_element_deletes_no_other_slot(self):
        manager = filled("A")
        pending = manager.create(Tagged, "B")
        stray = Tagged(manager, "stray")
        stray.delete()
        assert stray.isDeleted()
        assert tags(manager) == ["A", "B"]
        assert not pending.isDeleted()
        stray_active = Tagged(manager, "stray2")
        stray_active.delete()
        assert tags(manager) == ["A", "B"]

    def test_element_outlives_its_manager(self):
        manager = filled("A")
        element = manager.getElements()[0]
        del manager
        gc.collect()
        assert element.manager is None
        with pytest.raises(RuntimeError, match=re.escape("This element is not managed by a Component, can't get the associated Window")):
            element.window
        element.delete()
        assert element.isDeleted()


class TestLifetime:
    def test_managed_subclass_keeps_its_attributes_without_script_references(self):
        manager = oe.TestManager()
        manager.create(Tagged, "kept").extra = [1, 2]
        gc.collect()
        (element,) = manager.getElements()
        assert element.tag == "kept" and element.extra == [1, 2]
        assert type(element) is Tagged

    def test_deleted_element_is_freed_when_the_last_reference_goes(self):
        manager = oe.TestManager()
        element = manager.create(Tagged, "gone")
        watcher = weakref.ref(element)
        element.delete()
        del element
        gc.collect()
        assert watcher() is None
        assert manager.getElements() == []

    def test_undeleted_element_stays_alive(self):
        manager = oe.TestManager()
        watcher = weakref.ref(manager.create(Tagged, "alive"))
        gc.collect()
        assert watcher() is not None

    def test_manager_property_returns_the_manager_script_object(self):
        class MyManager(oe.TestManager):
            pass
        manager = MyManager()
        element = manager.create(Tagged, "A")
        assert element.manager is manager


class TestCreationErrors:
    def test_constructor_exception_propagates_and_nothing_is_registered(self):
        class Failing(oe.TestManagedElement):
            def __init__(self, manager):
                super().__init__(manager)
                raise KeyError("boom")
        manager = oe.TestManager()
        with pytest.raises(KeyError, match="^'boom'$"):
            manager.create(Failing)
        assert manager.getElements() == []

    def test_extra_arguments_are_passed_after_the_manager(self):
        manager = oe.TestManager()
        seen = []

        class Recorder(oe.TestManagedElement):
            def __init__(self, mgr, *args):
                super().__init__(mgr)
                seen.append((mgr, args))

        manager.create(Recorder, 1, "two")
        manager.createAt(Recorder, 0, 3)
        assert seen == [(manager, (1, "two")), (manager, (3,))]


class ReturnsNone(oe.TestManagedElement):
    def __new__(cls, *args):
        return None


def plain_managers(request):
    return oe.TestManager(), oe.TestManagedElement, "TestManagedElement", oe.TestManager


def windows(request):
    return request.getfixturevalue("window"), oe.TimerManager, "Component", lambda: oe.Window_(SMALL)


def event_managers(request):
    window = request.getfixturevalue("window")
    return window.create(oe.EventManager), oe.EventListener_, "EventListener_", lambda: window.create(oe.EventManager)


# Each kind of manager, with an element class it creates, the name of its element type and a way
# to make a second manager of the same kind.
@pytest.fixture(params=[plain_managers, windows, event_managers], ids=["TestManager", "Window_", "EventManager"])
def managers(request):
    return request.param(request)


class TestRefusedFactories:
    @pytest.mark.parametrize("create", [
        lambda manager, factory: manager.create(factory),
        lambda manager, factory: manager.createAt(factory, 0),
    ], ids=["create", "createAt"])
    @pytest.mark.parametrize("factory, returned", [
        (lambda manager: None, "NoneType"),
        (lambda manager: object(), "object"),
    ], ids=["None", "object"])
    def test_factory_returning_no_element_raises_type_error_and_registers_nothing(self, managers, create, factory, returned):
        manager, _, element_type, _ = managers
        before = manager.getElements()
        with pytest.raises(TypeError, match=re.escape(f"Unable to cast Python instance of type <class '{returned}'> to C++ type '{element_type}'")):
            create(manager, factory)
        assert manager.getElements() == before

    def test_class_whose_new_returns_none_is_refused(self):
        manager = oe.TestManager()
        with pytest.raises(TypeError, match=re.escape("Unable to cast Python instance of type <class 'NoneType'> to C++ type 'TestManagedElement'")):
            manager.create(ReturnsNone)
        assert manager.getElements() == []

    def test_element_built_for_another_manager_is_refused(self, managers):
        manager, element_class, _, another_manager = managers
        other = another_manager()
        before = manager.getElements()
        with pytest.raises(ValueError, match=re.escape("The created element belongs to another manager")):
            manager.create(lambda m: element_class(other))
        assert manager.getElements() == before

    def test_element_already_registered_is_refused(self, managers):
        manager, element_class, _, _ = managers
        element = manager.create(element_class)
        with pytest.raises(ValueError, match=re.escape("The created element is already registered")):
            manager.create(lambda m: element)
        element.delete()
        with pytest.raises(ValueError, match=re.escape("The created element is already registered")):
            manager.createAt(lambda m: element, 0)
        assert element not in manager.getElements()


def test_window_of_a_test_element_names_the_missing_component():
    element = oe.TestManager().create(oe.TestManagedElement)
    with pytest.raises(RuntimeError, match="^This element is not managed by a Component, can't get the associated Window$"):
        element.window


@pytest.mark.parametrize("cls", [oe.ManagedElement, oe.Component, oe.Manager])
def test_base_classes_cannot_be_instantiated(cls):
    with pytest.raises(TypeError, match=re.escape(f"omraengine.{cls.__name__}: No constructor defined!")):
        cls()


def test_test_classes_are_constructible():
    manager = oe.TestManager()
    element = oe.TestManagedElement(manager)
    assert isinstance(element, oe.ManagedElement) and isinstance(manager, oe.Manager)
    assert not element.isDeleted()
