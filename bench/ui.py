"""User-interface costs: the frame time of a window whose UI elements each build a window of
common widgets, against the same window without a UI, and the markdown help page of the example."""
import omraengine as oe
from omraengine import imgui
from common import print_row
from core_loop import frame_time

HELP = ("# Heading\n\nSome *emphasis*, **strong text** and `code` in a paragraph long enough to wrap "
        "over several lines of the window.\n\n- one item\n- another item\n\n## Second heading\n\n"
        "More text with a [link](somewhere) and ![an image](missing.png).\n") * 4


class Panel(oe.UIElement):
    def __init__(self, manager, markdown=False):
        super().__init__(manager)
        self.markdown = markdown
        self.value, self.flag = 0.5, True

    def buildFrame(self):
        imgui.begin(f"panel {self.id}")
        if self.markdown:
            self.manager.markdown(HELP)
        else:
            imgui.text("Settings")
            _, self.value = imgui.slider_float("value", self.value, 0.0, 1.0)
            _, self.flag = imgui.checkbox("flag", self.flag)
            imgui.button("apply")
        imgui.end()


def ui_frame_time(elements, markdown=False):
    """Seconds per frame with `elements` panels, or without any UI manager when negative."""
    context = oe.Context()
    window = oe.Window_(oe.iVec2(320, 240))
    ui = window.create(oe.UIManager_) if elements >= 0 else None
    for _ in range(max(elements, 0)):
        ui.create(Panel, markdown)
    elapsed = frame_time(window)
    if ui is not None:
        ui.delete()
    del window, context
    return elapsed


def median_frame_time(elements, markdown=False, runs=3):
    return sorted(ui_frame_time(elements, markdown) for _ in range(runs))[runs // 2]


def main():
    without = median_frame_time(-1)
    print_row("frame without UI (320x240)", "-", without * 1e3, "ms")
    for count in (0, 10, 50):
        print_row("frame with UI windows of 4 widgets", count, median_frame_time(count) * 1e3, "ms")
    print_row("frame with a markdown page", 1, median_frame_time(1, markdown=True) * 1e3, "ms")


if __name__ == "__main__":
    main()
