"""Step 4 of the tutorial: selection.

A UnitSelector projects every unit onto the screen each frame (unit.screenRect, in window
pixels), picks the unit under a click, selects the units in a rectangle, and draws a gauge, a
label and optionally a hit box for each selected unit. An EventListener_ turns the engine's
gestures into those calls: click a soldier to select it, drag a rectangle to select a group,
right-click the ground to send the selection there. Labels are drawn by the user interface, so
the window gets a UIManager_.
"""
import argparse

import omraengine as oe

import tutorial_run
from tutorial_03_units import Army, island_with_army


class Commands(oe.EventListener_):
    """Gestures to selector calls. The engine's gesture events carry the pointer in `pos`, like
    SDL's mouse events; the drag's begin carries its displacement from the press in `rel`."""

    def __init__(self, events: oe.EventManager, selector: oe.UnitSelector) -> None:
        super().__init__(events)
        self.selector = selector
        self.drag_start = oe.iVec2(0)

    def handleEvent_(self, window: oe.Window_, event: oe.SDL_Event) -> bool:
        kind = event.type
        if kind == oe.EVENT_CLICK:
            self.selector.clearSelection()
            unit = self.selector.getSelectableUnit(event.pos, 4.0)
            if unit is not None:
                self.selector.addToSelection(unit)
        elif kind == oe.EVENT_DRAG_BEGIN:
            self.drag_start = event.pos - event.rel
            self.selector.displaySelectionRectangle = True
        elif kind in (oe.EVENT_DRAG_MOTION, oe.EVENT_DRAG_END):
            start, end = self.drag_start, event.pos
            self.selector.selectionRectangle = oe.iVec4(start.x, start.y, end.x - start.x, end.y - start.y)
            if kind == oe.EVENT_DRAG_END:
                self.selector.select(self.selector.selectionRectangle, False)
                self.selector.displaySelectionRectangle = False
        elif kind == oe.MOUSEBUTTONDOWN and event.button == oe.BUTTON_RIGHT:
            self.selector.moveSelection(window.camera.screenToWorldPos(event.pos))
        else:
            return False
        return True


def make_selectable(army: Army) -> None:
    """What a selected soldier shows: a gauge filled to its health, in its team's colour, and its name."""
    for number, soldier in enumerate(army.soldiers):
        unit = soldier.unit
        unit.displayablePercentageValue = 100.0 - 7.0 * number
        unit.displayableValueColor = oe.Vec4(0.2, 0.9, 0.3, 1.0)
        unit.displayableText = f"Soldier {number + 1}"


def select_a_group(selector: oe.UnitSelector) -> None:
    """What a drag over the middle of the window does, done by the script."""
    selector.selectionRectangle = oe.iVec4(120, 90, 240, 150)
    selector.displaySelectionRectangle = True
    selector.select(selector.selectionRectangle, False)


def add_selection(window: oe.Window_, events: oe.EventManager, army: Army, scripted: bool) -> oe.UnitSelector:
    """A selector over the army, driven by the mouse, and by the script too when `scripted`."""
    make_selectable(army)
    # Created after the unit manager, so that it projects the units where they were just drawn.
    selector = window.create(oe.UnitSelector, army.units)
    events.create(Commands, selector)
    if scripted:
        army.timers.addTimer(lambda: select_a_group(selector), 0.2, False)
    return selector


def build(window: oe.Window_, options: argparse.Namespace) -> None:
    events = window.create(oe.EventManager)
    army = island_with_army(window)
    selector = add_selection(window, events, army, scripted=options.frames > 0)
    selector.displayUnitSelectionHitboxes = True
    window.create(oe.UIManager_)


if __name__ == "__main__":
    tutorial_run.main(__doc__, build)
