"""Step 5 of the tutorial: the interface.

The UIManager_ calls buildFrame on each of its UIElements once per frame; buildFrame calls the
Dear ImGui widgets of omraengine.imgui. Value widgets return (changed, value): the script keeps
the value and hands it back next frame. This step adds an orders panel to the selection of step
4: a slider sets the soldiers' walking speed, a checkbox shows the hit boxes, a button gathers the
selection, and the panel reports how many are selected and their mean health.
"""
import argparse

import omraengine as oe
from omraengine import imgui

import tutorial_run
from tutorial_02_terrain import CELLS
from tutorial_03_units import Army, island_with_army
from tutorial_04_selection import add_selection


class OrdersPanel(oe.UIElement):
    def __init__(self, manager: oe.UIManager_, army: Army, selector: oe.UnitSelector) -> None:
        super().__init__(manager)
        self.army, self.selector = army, selector
        # Where the panel's window goes, in window pixels, and which of its corners goes there.
        self.position = oe.Vec2(470, 310)
        self.pivot = oe.Vec2(1, 1)

    def buildFrame(self) -> None:
        imgui.set_next_window_size(oe.Vec2(190, 0))
        expanded, _ = imgui.begin("Orders", flags=imgui.WINDOW_NO_RESIZE)
        if expanded:
            self.build_contents()
        imgui.end()

    def build_contents(self) -> None:
        _, self.army.speed = imgui.slider_float("speed", self.army.speed, 0.5, 4.0)
        _, self.selector.displayUnitSelectionHitboxes = imgui.checkbox(
            "hit boxes", self.selector.displayUnitSelectionHitboxes)
        selection = self.selector.selection
        if imgui.button("Gather", oe.Vec2(-1, 0)) and selection:
            self.army.units.moveUnitsTo(selection, oe.Vec2(CELLS / 2, CELLS / 2))
        imgui.separator()
        imgui.text(f"{len(selection)} selected")
        if selection:
            health = sum(unit.displayablePercentageValue for unit in selection) / len(selection)
            imgui.progress_bar(health / 100, oe.Vec2(-1, 0), f"health {health:.0f} %")


def build(window: oe.Window_, options: argparse.Namespace) -> None:
    events = window.create(oe.EventManager)
    army = island_with_army(window)
    selector = add_selection(window, events, army, scripted=options.frames > 0)
    ui = window.create(oe.UIManager_)
    ui.create(OrdersPanel, army, selector)


if __name__ == "__main__":
    tutorial_run.main(__doc__, build)
