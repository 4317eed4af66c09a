"""The game's interface, built with the engine's Dear ImGui binding: a side panel (armies in
their colours, orders, game speed, pause, wireframe), a markdown help window, an army-strength
chart, the frame-rate overlay and the victory or defeat banner. The minimap is the engine's
(match.py adds it)."""
from typing import TYPE_CHECKING, Optional

import omraengine as oe
from omraengine import imgui

from game.army import SIDES

if TYPE_CHECKING:
    from game.match import Match

FONTS = "/usr/share/fonts/truetype/dejavu/"
PANEL_WIDTH = 210
HELP_SIZE = oe.Vec2(420, 400)
SAMPLE_SECONDS = 1.0
ATTACK_TEXT = oe.Color(255, 110, 80)

HELP = """# Island skirmish

Blue (you) and Red each land on one end of the island. **Destroy the other army.**

## Orders
- **Left click** a soldier to select it, or **drag** a rectangle over several.
- Hold **Shift** to add to the selection.
- **Right click** the ground, or the minimap, to send the selection there: they find their way
  around the water.
- **A**, then a right click: an **attack-move**. They walk there and fight every enemy they meet.
- **G** changes the formation of your orders: a crowd, a line or a box.
- Soldiers that stand still fight every enemy they see; soldiers on a plain move walk on, but
  turn on whoever strikes them, then march on.
- You see only what your soldiers see: the rest of the island lies in the fog.

## Camera
- **Arrows** or the screen edge pan, **Q**/**E** rotate, **Z**/**X** or the wheel zoom.
- **H** looks at the selection, **F** follows its first soldier, **Space** lets it go.

## Game
**P** pauses (so does this help while it is open), **W** shows the wireframe, **F1** shows or
hides this help, **F5** saves the game and **F9** loads it, **R** plays again once the match is
won or lost, **Escape** quits.
"""


def set_fonts(ui: oe.UIManager_) -> None:
    ui.setDefaultFont(FONTS + "DejaVuSans.ttf", 15, FONTS + "DejaVuSans-Oblique.ttf", FONTS + "DejaVuSans-Bold.ttf")
    ui.setH1Font(FONTS + "DejaVuSans-Bold.ttf", 24)
    ui.setH2Font(FONTS + "DejaVuSans-Bold.ttf", 17, False)


class SidePanel(oe.UIElement):
    """The panel along the left edge of the window."""

    def __init__(self, manager: oe.UIManager_, match: "Match") -> None:
        super().__init__(manager)
        self.match = match
        self.help: Optional[HelpWindow] = None

    def toggle_help(self) -> None:
        if self.help is not None:
            self.help.enabled = not self.help.enabled

    def buildFrame(self) -> None:
        match = self.match
        match.sync_pause()
        imgui.set_next_window_pos(oe.Vec2(0, 0), imgui.COND_ALWAYS)
        # As tall as its contents: the battlefield shows below it.
        imgui.set_next_window_size(oe.Vec2(PANEL_WIDTH, 0), imgui.COND_ALWAYS)
        imgui.set_next_window_bg_alpha(0.8)
        imgui.begin("Island skirmish", flags=imgui.WINDOW_NO_MOVE | imgui.WINDOW_NO_RESIZE | imgui.WINDOW_NO_COLLAPSE)
        for side in SIDES:
            count = len(match.battle.armies[side.index])
            imgui.text_colored(side.colour, f"{side.name}: {count} soldiers")
            # The army's strength bar in its own colour.
            imgui.push_style_color(imgui.COL_PLOT_HISTOGRAM, side.colour)
            imgui.progress_bar(match.battle.strength(side.index) / max(1, match.starting_strength[side.index]),
                               oe.Vec2(-1, 0), f"strength {match.battle.strength(side.index)}")
            imgui.pop_style_color()
        imgui.text(f"computer: {match.difficulty}")
        imgui.text(f"selected: {len(match.selector.selection)}")
        imgui.text(f"formation (G): {match.formation_name()}")
        if match.attack_armed:
            imgui.text_colored(ATTACK_TEXT, "attack-move: right click")
        if match.winner is not None and imgui.button("Play again (R)", oe.Vec2(-1, 0)):
            match.restart()
        imgui.separator()
        imgui.text("Game speed")
        imgui.push_item_width(-1)
        changed, speed = imgui.slider_float("##speed", match.window.simulationSpeedFactor, 0.25, 4.0)
        imgui.pop_item_width()
        if changed:
            match.window.simulationSpeedFactor = speed
        changed, paused = imgui.checkbox("Pause (P)", match.player_paused)
        if changed:
            match.player_paused = paused
            match.sync_pause()
        changed, wireframe = imgui.checkbox("Wireframe (W)", match.island.terrain.wireframe)
        if changed:
            match.island.terrain.wireframe = wireframe
        changed, gauges = imgui.checkbox("Health bars", match.selector.displayAllGauges)
        if changed:
            match.selector.displayAllGauges = gauges
        if self.help is not None:
            changed, shown = imgui.checkbox("Help (F1)", self.help.enabled)
            if changed:
                self.help.enabled = shown
        imgui.separator()
        if imgui.button("Look at selection (H)", oe.Vec2(-1, 0)):
            match.look_at_selection()
        if imgui.button("Follow (F)", oe.Vec2(-1, 0)):
            match.follow_selection()
        imgui.end()


class HelpWindow(oe.UIElement):
    """Keys and rules, in markdown; a real window that takes the clicks over it."""

    def __init__(self, manager: oe.UIManager_, position: oe.Vec2) -> None:
        super().__init__(manager)
        self.ui = manager
        self.position = position

    def buildFrame(self) -> None:
        imgui.set_next_window_pos(self.position, imgui.COND_FIRST_USE_EVER)
        imgui.set_next_window_size(HELP_SIZE, imgui.COND_FIRST_USE_EVER)
        expanded, still_open = imgui.begin("Help", closable=True)
        if expanded:
            self.ui.markdown(HELP)
        imgui.end()
        if not still_open:
            self.enabled = False


ENDINGS = ("Victory!", "Defeat")


class Banner(oe.UIElement):
    """The end of the match, in large letters at the top of the screen."""

    def __init__(self, manager: oe.UIManager_, timers: oe.TimerManager) -> None:
        super().__init__(manager)
        self.ui, self.timers = manager, timers
        self.message = ""
        self.passing = ""

    def show(self, message: str, seconds: float = 2.0) -> None:
        """A message that goes by itself after `seconds` of real time, unless another replaced it."""
        self.message = self.passing = message
        self.timers.addAbsoluteTimer(self.hide_passing, seconds, False)

    def hide_passing(self) -> None:
        if self.message == self.passing:
            self.message = ""
        self.passing = ""

    def buildFrame(self) -> None:
        if not self.message:
            return
        size = imgui.get_io().display_size
        imgui.set_next_window_pos(oe.Vec2((size.x + PANEL_WIDTH) / 2, size.y * 0.12), imgui.COND_ALWAYS, oe.Vec2(0.5, 0.5))
        imgui.set_next_window_bg_alpha(0.75)
        imgui.begin("##banner", flags=imgui.WINDOW_NO_DECORATION | imgui.WINDOW_ALWAYS_AUTO_RESIZE | imgui.WINDOW_NO_INPUTS)
        self.ui.markdown(f"# {self.message}")
        if self.message in ENDINGS:
            imgui.text("R: play again")
        imgui.end()


class StrengthChart:
    """The health left in each army, sampled every simulated second. It keeps the window and
    the battle, not the match: a saved game holds it with the battle it samples."""

    def __init__(self, ui: oe.UIManager_, match: "Match") -> None:
        self.window, self.battle = match.window, match.battle
        self.plot = ui.create(oe.Plot, "Army strength", 0)
        size = match.window.windowSize
        self.plot.size = oe.Vec2(300, 170)
        self.plot.position = oe.Vec2(size.x - 310, size.y - 180)
        self.plot.xAxisTitle = "seconds"
        self.plot.annotateLastValue = True
        # The first point after a second: a chart of one point at 0 has axes from 0 to 0.
        match.timers.addTimer(self.sample, SAMPLE_SECONDS, True)

    def sample(self) -> None:
        seconds = self.window.simulationTime / 1000.0
        for side in SIDES:
            self.plot.addPoints(side.name, seconds, self.battle.strength(side.index))


def build(match: "Match") -> SidePanel:
    ui = match.ui
    set_fonts(ui)
    panel = ui.create(SidePanel, match)
    StrengthChart(ui, match)
    # Bottom left, under the panel and clear of the battlefield's middle.
    fps = ui.create(oe.DebugFPS)
    fps.screenPosition = oe.iVec2(PANEL_WIDTH - 10, match.window.windowSize.y - 90)
    return panel
