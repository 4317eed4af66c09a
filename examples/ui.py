"""A user interface built in Python on the engine's Dear ImGui: a settings window with sliders
and checkboxes, a markdown help window, an image button that paints the scene background, and a
label that follows the mouse.

Run it in a window and play with it; Escape quits. With --frames N it closes by itself after N
frames; with --screenshot PATH it saves its last frame there. Without a display (DISPLAY unset)
it runs on a private Xvfb.
"""
import argparse
import pathlib

import omraengine as oe
from omraengine import imgui
from tutorial_run import display

FONTS = pathlib.Path("/usr/share/fonts/truetype/dejavu")

HELP = """# Playing with the interface

The **settings** window changes the *scene* behind it:

- the *tint* slider sets the red of the background,
- **Show the label** hides or shows the pointer label,
- the grass button paints the background green.

## Markdown

Headings, *emphasis*, **strong text**, `inline code` and lists come from CommonMark text.
Images that are not loaded show their file name: ![logo](logo.png)
"""


class Settings(oe.UIElement):
    """The settings window: values the other elements and the scene read."""

    def __init__(self, manager: oe.UIManager_, grass: oe.Texture) -> None:
        super().__init__(manager)
        self.grass = grass
        self.tint = 0.2
        self.brightness = 40
        self.show_label = True
        self.green = False

    def buildFrame(self) -> None:
        imgui.set_next_window_size(oe.Vec2(280, 200), imgui.COND_FIRST_USE_EVER)
        expanded, _ = imgui.begin("Settings")
        if expanded:
            _, self.tint = imgui.slider_float("tint", self.tint, 0.0, 1.0)
            _, self.brightness = imgui.slider_int("brightness", self.brightness, 0, 100)
            _, self.show_label = imgui.checkbox("Show the label", self.show_label)
            imgui.text("Grass background:")
            if oe.image_button_fixed_ratio(self.grass, oe.Vec2(64, 40)):
                self.green = not self.green
            imgui.progress_bar(self.brightness / 100, oe.Vec2(-1, 0), f"{self.brightness} %")
        imgui.end()


class Help(oe.UIElement):
    def __init__(self, manager: oe.UIManager_) -> None:
        super().__init__(manager)
        self.ui = manager

    def buildFrame(self) -> None:
        imgui.set_next_window_size(oe.Vec2(360, 300), imgui.COND_FIRST_USE_EVER)
        expanded, _ = imgui.begin("Help")
        if expanded:
            self.ui.markdown(HELP)
        imgui.end()


class PointerLabel(oe.UIElement):
    """A label that follows the mouse, anchored by its bottom-left corner."""

    def __init__(self, manager: oe.UIManager_, settings: Settings) -> None:
        super().__init__(manager)
        self.settings = settings
        self.pivot = oe.Vec2(0, 1)

    def buildFrame(self) -> None:
        pointer = imgui.get_io().mouse_pos
        if not self.settings.show_label or pointer.x < 0:
            return
        imgui.set_next_window_pos(oe.Vec2(pointer.x + 12, pointer.y - 4), imgui.COND_ALWAYS, self.pivot)
        imgui.set_next_window_bg_alpha(0.6)
        imgui.begin("##pointer", flags=imgui.WINDOW_NO_DECORATION | imgui.WINDOW_ALWAYS_AUTO_RESIZE
                    | imgui.WINDOW_NO_INPUTS | imgui.WINDOW_NO_FOCUS_ON_APPEARING)
        imgui.text(f"pointer at {pointer.x:.0f}, {pointer.y:.0f}")
        imgui.end()


class Background(oe.UIElement):
    """Paints the scene background: a full-screen window behind the others, without inputs."""

    def __init__(self, manager: oe.UIManager_, settings: Settings) -> None:
        super().__init__(manager)
        self.settings = settings
        self.position = oe.Vec2(0, 0)

    def buildFrame(self) -> None:
        s = self.settings
        level = s.brightness / 100
        colour = (oe.Color(0.1, 0.5 * level + 0.2, 0.1) if s.green
                  else oe.Color(s.tint, 0.2 * level, 0.3 * level + 0.1))
        imgui.set_next_window_size(imgui.get_io().display_size)
        imgui.push_style_color(imgui.COL_WINDOW_BG, colour)
        imgui.begin("##background", flags=imgui.WINDOW_NO_DECORATION | imgui.WINDOW_NO_INPUTS
                    | imgui.WINDOW_NO_FOCUS_ON_APPEARING)
        imgui.end()
        imgui.pop_style_color()


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--frames", type=int, default=0, help="run this many frames, then close")
    parser.add_argument("--screenshot", help="save the last frame to this PNG file")
    args = parser.parse_args()

    with display():
        context = oe.Context()
        window = oe.Window_(oe.iVec2(800, 600))
        window.create(oe.EventManager)
        ui = window.create(oe.UIManager_)
        ui.setDefaultFont(str(FONTS / "DejaVuSans.ttf"), 15, "", str(FONTS / "DejaVuSans-Bold.ttf"))
        ui.setH1Font(str(FONTS / "DejaVuSans-Bold.ttf"), 22)
        ui.setH2Font(str(FONTS / "DejaVuSans-Bold.ttf"), 18, False)

        grass = oe.Texture(pathlib.Path(oe.resourceRoot()) / "res" / "textures" / "terrain" / "grass.png")
        settings = ui.create(Settings, grass)
        settings.position = oe.Vec2(20, 20)
        # Built first, so that its window lies under the others.
        ui.createAt(Background, 0, settings)
        help_page = ui.create(Help)
        help_page.position = oe.Vec2(780, 20)
        help_page.pivot = oe.Vec2(1, 0)
        ui.create(PointerLabel, settings)

        if args.frames > 0:
            timers = window.create(oe.TimerManager)
            frame = [0]

            def count() -> None:
                frame[0] += 1
                if frame[0] >= args.frames:
                    window.close()

            timers.addAbsoluteTimer(count, 0, True)
        window.run()
        if args.screenshot:
            window.saveScreenshot(args.screenshot)
            print(args.screenshot)
        ui.delete()
        del context


if __name__ == "__main__":
    main()
