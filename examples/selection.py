"""Selecting units: soldiers of two teams stand on a meadow; click one to select it, drag a
rectangle to select every soldier under it (hold Shift to add to the selection), right-click the
ground to send the selection there. Each selected soldier shows its health gauge, in its team's
colour, and its name; a chart follows the selection's size and mean health, and the frame-rate
overlay sits at the right.

Keys
  H        aim the camera at the selection
  Delete   remove the first selected soldier
  B        show or hide the selected soldiers' hit boxes

With --frames N the example runs N frames by itself, selecting a rectangle of soldiers, and
closes; with --screenshot PATH it saves its last frame there.
"""
import argparse
import pathlib
import random
import sys

import omraengine as oe

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import demo_units  # noqa: E402  (the soldier art and its animations)
from checkout import use_checkout_resources  # noqa: E402

# Each team's name and colour: its soldiers' tunics and their health gauges.
TEAMS = [("Blue", oe.Color(0.2, 0.5, 1.0)), ("Gold", oe.Color(1.0, 0.8, 0.1))]


class Commands(oe.EventListener_):
    """Turns the engine's clicks and drags into selector calls."""

    def __init__(self, events: oe.EventManager, game: "Game") -> None:
        super().__init__(events)
        self.events = events
        self.game = game
        self.drag_start: tuple[int, int] | None = None
        self.adding = False

    def handleEvent_(self, window: oe.Window_, event: oe.SDL_Event) -> bool:
        kind = event.type
        selector = self.game.selector
        if kind == oe.EVENT_CLICK:
            unit = selector.getSelectableUnit(event.pos, 4.0)
            selector.clearSelection()
            if unit is not None:
                selector.addToSelection(unit)
            return True
        if kind == oe.EVENT_DRAG_BEGIN:
            press = event.pos - event.rel
            self.drag_start = (press.x, press.y)
            self.adding = bool(self.events.modifiers & oe.KMOD_SHIFT)
            self.stretch(event.pos.x, event.pos.y)
            selector.displaySelectionRectangle = True
            return True
        if kind == oe.EVENT_DRAG_MOTION and self.drag_start is not None:
            self.stretch(event.pos.x, event.pos.y)
            return True
        if kind == oe.EVENT_DRAG_END and self.drag_start is not None:
            self.stretch(event.pos.x, event.pos.y)
            selector.select(selector.selectionRectangle, self.adding)
            selector.displaySelectionRectangle = False
            self.drag_start = None
            return True
        if kind == oe.MOUSEBUTTONDOWN and event.button == oe.BUTTON_RIGHT:
            selector.moveSelectionTo(window.camera.screenToWorldPos(event.pos))
            return True
        if kind == oe.KEYDOWN:
            return self.key(event.key)
        return False

    def stretch(self, x: int, y: int) -> None:
        assert self.drag_start is not None, "a drag has begun"
        sx, sy = self.drag_start
        self.game.selector.selectionRectangle = oe.iVec4(sx, sy, x - sx, y - sy)

    def key(self, key: int) -> bool:
        selector = self.game.selector
        if key == oe.K_h:
            selector.goBackToSelection(self.game.camera)
        elif key == oe.K_DELETE:
            selector.deleteOneInSelection()
        elif key == oe.K_b:
            selector.displayUnitSelectionHitboxes = not selector.displayUnitSelectionHitboxes
        else:
            return False
        return True


class Game:
    def __init__(self, window: oe.Window_, cells: int = 32, count: int = 24, seed: int = 3) -> None:
        self.window = window
        self.rng = random.Random(seed)
        self.terrain = window.create(oe.Heightmap, oe.iVec2(cells, cells), [0.5] * (cells + 1) ** 2)
        self.units = window.create(oe.UnitManager, self.terrain)
        self.units.baseUnitSizeFactor = 0.06
        self.selector = window.create(oe.UnitSelector, self.units)
        self.events = window.create(oe.EventManager)
        self.timers = window.create(oe.TimerManager)
        self.ui = window.create(oe.UIManager_)
        self.camera = oe.HeightmapCamera(self.terrain)
        self.camera.aim2DPosition = oe.Vec2(cells / 2, cells / 2)
        self.camera.radius = 22
        window.camera = self.camera
        assets = [demo_units.soldier_asset(colour) for _, colour in TEAMS]
        self.soldiers: list[oe.Unit] = []
        for i in range(count):
            name, colour = TEAMS[i % 2]
            x = cells / 2 + self.rng.uniform(-9, 9)
            y = cells / 2 + self.rng.uniform(-5, 8)
            unit = self.units.create(oe.Unit, assets[i % 2], oe.Vec2(x, y))
            unit.canBeSelected = True
            unit.speed = 2.0
            unit.startAnimation(demo_units.IDLE)
            unit.onTargetOrDirectionSet.bind(lambda u=unit: u.startAnimation(demo_units.WALK))
            unit.onStoppedMoving.bind(lambda u=unit: u.startAnimation(demo_units.IDLE))
            unit.displayableValueColor = oe.Vec4(*colour.rgbaf)
            unit.displayablePercentageValue = self.rng.uniform(20, 100)
            unit.displayableText = f"{name} {i // 2 + 1}"
            self.soldiers.append(unit)
        self.selector.gaugeSize = oe.iVec2(30, 5)
        self.events.create(Commands, self)
        self.chart = self.ui.create(oe.Plot, "Selection", 0)
        self.chart.position = oe.Vec2(10, 10)
        self.chart.size = oe.Vec2(300, 170)
        self.chart.xAxisTitle = "seconds"
        self.chart.annotateLastValue = True
        self.ui.create(oe.DebugFPS)
        self.timers.addTimer(self.sample, 0.25, True)

    def sample(self) -> None:
        seconds = self.window.simulationTime / 1000
        selected = self.selector.selection
        health = sum(u.displayablePercentageValue for u in selected) / len(selected) if selected else 0
        self.chart.addPoints("selected", seconds, len(selected))
        self.chart.addPoints("mean health", seconds, health)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--frames", type=int, default=0, help="run this many frames unattended, then close")
    parser.add_argument("--screenshot", help="save the last frame to this PNG file")
    args = parser.parse_args()

    use_checkout_resources()
    context = oe.Context()
    window = oe.Window_(oe.iVec2(960, 640))
    game = Game(window)
    if args.frames > 0:
        frame = [0]
        # Owe simulated time at a steady pace whatever the machine's speed.
        window.minFPSForAcceleratedSim = 0

        def unattended() -> None:
            frame[0] += 1
            selector = game.selector
            if frame[0] == 3:
                selector.selectionRectangle = oe.iVec4(330, 260, 300, 200)
                selector.displaySelectionRectangle = True
                selector.select(selector.selectionRectangle, False)
                selector.displayUnitSelectionHitboxes = True
            if frame[0] >= args.frames:
                window.close()

        game.timers.addAbsoluteTimer(unattended, 0, True)
    else:
        print(__doc__)
    window.run()
    if args.screenshot:
        window.saveScreenshot(args.screenshot)
    del context


if __name__ == "__main__":
    main()
