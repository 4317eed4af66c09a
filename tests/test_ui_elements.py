"""UI elements: process-wide identifiers, the enabled flag, position and pivot as copies, and the
script subclass's buildFrame."""
import re

import pytest

import omraengine as oe
from ui_support import Builder, run_frames, run_script, ui  # noqa: F401

UNSET = -3.4028234663852886e38  # the lowest 32-bit float, -3.4028235e38 as printed

FIRST_IDS = """
import omraengine as oe
context = oe.Context()
window = oe.Window_(oe.iVec2(64, 64))
ui = window.create(oe.UIManager_)

class Scripted(oe.UIElement):
    pass

first = ui.create(Scripted)
second = ui.create(oe.InGameText)
third = ui.create(oe.UIElement)
second.delete()
fourth = ui.create(Scripted)
ui.delete()
other = window.create(oe.UIManager_)
fifth = other.create(oe.InGameText)
print(first.id, second.id, third.id, fourth.id, fifth.id)
"""


def test_identifiers_count_every_element_of_the_process():
    # A fresh process: the counter has seen no element yet.
    assert run_script(FIRST_IDS).split() == ["0", "1", "2", "3", "4"]


def test_a_new_element_is_enabled_unplaced_and_anchored_top_left(ui):
    element = ui.create(oe.UIElement)
    assert element.enabled
    assert (element.position.x, element.position.y) == (UNSET, UNSET)
    assert element.pivot == oe.Vec2(0, 0)
    assert isinstance(element.id, str)
    with pytest.raises(AttributeError):
        element.id = "7"


def test_position_and_pivot_are_copies(ui):
    element = ui.create(oe.UIElement)
    element.position = oe.Vec2(10, 20)
    element.position.x = 5
    element.pivot.y = 1
    assert element.position == oe.Vec2(10, 20)
    assert element.pivot == oe.Vec2(0, 0)
    given = oe.Vec2(1, 1)
    element.pivot = given
    given.x = 0
    assert element.pivot == oe.Vec2(1, 1)


@pytest.mark.parametrize("name", ["position", "pivot"])
@pytest.mark.parametrize("value", [float("nan"), float("inf"), -float("inf")])
def test_position_and_pivot_must_be_finite(ui, name, value):
    element = ui.create(oe.UIElement)
    before = getattr(element, name)
    with pytest.raises(ValueError, match=re.escape(f"UIElement.{name} must be finite")):
        setattr(element, name, oe.Vec2(value, 0))
    assert getattr(element, name) == before


@pytest.mark.parametrize("name, value, message", [
    ("position", oe.Vec2(1e7, 0), "UIElement.position must be from -1000000 to 1000000 pixels"),
    ("position", oe.Vec2(0, UNSET), "UIElement.position must be from -1000000 to 1000000 pixels"),
    ("pivot", oe.Vec2(0, 493), "UIElement.pivot must be from 0 to 1"),
    ("pivot", oe.Vec2(-0.5, 1), "UIElement.pivot must be from 0 to 1"),
    ("pivot", oe.Vec2(3e38, 0), "UIElement.pivot must be from 0 to 1"),
])
def test_position_and_pivot_stay_where_dear_imgui_can_lay_out(ui, name, value, message):
    element = ui.create(oe.UIElement)
    before = getattr(element, name)
    with pytest.raises(ValueError, match=re.escape(message)):
        setattr(element, name, value)
    assert getattr(element, name) == before


def test_the_bounds_themselves_are_taken_and_the_position_can_be_unset_again(ui):
    element = ui.create(oe.UIElement)
    element.position, element.pivot = oe.Vec2(-1e6, 1e6), oe.Vec2(1, 0)
    assert (element.position, element.pivot) == (oe.Vec2(-1e6, 1e6), oe.Vec2(1, 0))
    element.position = oe.Vec2(UNSET, UNSET)
    assert (element.position.x, element.position.y) == (UNSET, UNSET)


def test_elements_belong_to_their_manager_and_window(window, ui):
    element = ui.create(oe.InGameText)
    assert element.manager is ui
    assert element.window is window
    assert isinstance(element, oe.UIElement)


def test_a_ui_element_needs_a_ui_manager(window):
    with pytest.raises(TypeError):
        oe.UIElement(window)
    with pytest.raises(TypeError):
        oe.InGameText(None, 1)


class WithoutBuildFrame(oe.UIElement):
    pass


class SubclassOfInGameText(oe.InGameText):
    def buildFrame(self):
        raise AssertionError("an InGameText subclass is built as an InGameText")


def test_elements_without_a_script_build_frame_build_nothing(window, ui):
    for kind in (WithoutBuildFrame, oe.UIElement, SubclassOfInGameText, oe.InGameText):
        ui.create(kind)
    counted = ui.create(Builder)
    run_frames(window, 3)
    assert counted.frames == 3


def test_deleted_elements_stop_building_even_within_the_frame(window, ui):
    victim = ui.create(Builder)
    ui.createAt(Builder, 0, lambda element: victim.delete() if element.frames == 1 else None)
    run_frames(window, 4)
    assert victim.frames == 1
    assert victim.isDeleted()
