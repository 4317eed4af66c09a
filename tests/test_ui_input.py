"""Input sharing with real X input: what Dear ImGui captures (a click or key press on a UI window)
never reaches the engine's listeners and gestures, while input elsewhere does; the terrain
selector stops following the pointer over a UI window."""
import pytest

import omraengine as oe
from omraengine import imgui
from input_driver import KEYDOWN, MOUSEBUTTONDOWN, MOUSEBUTTONUP, Recorder, event_type
from terrain_view import View
from ui_support import Builder, drive, focus_and_move, red_window, ui  # noqa: F401

# The UI window covers x 200..300, y 140..220 of the 320 x 240 window.
UI_CORNER = oe.Vec2(200, 140)
OVER_UI = (250, 200)
ELSEWHERE = (60, 60)


def clicking_ui(ui):
    """A UI window at UI_CORNER with a button filling it; counts the button's presses."""
    def body(element):
        imgui.set_next_window_size(oe.Vec2(100, 80))
        imgui.begin("clickable", flags=imgui.WINDOW_NO_TITLE_BAR)
        if imgui.button("press", oe.Vec2(90, 70)):
            element.presses += 1
        element.wants_mouse = imgui.get_io().want_capture_mouse
        imgui.end()

    element = ui.create(Builder, body)
    element.presses = 0
    element.position = UI_CORNER
    return element


@pytest.mark.parametrize("where, reaches_engine", [(OVER_UI, False), (ELSEWHERE, True)])
def test_a_click_on_a_ui_window_does_not_reach_the_engine(window, ui, where, reaches_engine):
    manager = window.create(oe.EventManager)
    recorder = manager.create(Recorder)
    element = clicking_ui(ui)
    drive(window, focus_and_move(*where) + [["mousedown", 1], ["mouseup", 1]])
    kinds = [event_type(event) for event in recorder.events]
    for kind in (MOUSEBUTTONDOWN, MOUSEBUTTONUP, oe.EVENT_CLICK):
        assert (kind in kinds) == reaches_engine
    assert element.presses == (0 if reaches_engine else 1)
    assert element.wants_mouse == (not reaches_engine)


def test_keys_typed_into_a_ui_text_field_do_not_reach_the_engine(window, ui):
    manager = window.create(oe.EventManager)
    recorder = manager.create(Recorder)

    def body(element):
        imgui.set_next_window_size(oe.Vec2(120, 80))
        imgui.begin("typing", flags=imgui.WINDOW_NO_TITLE_BAR)
        imgui.push_item_width(100)
        _, element.text = imgui.input_text("##field", element.text)
        imgui.pop_item_width()
        imgui.end()

    element = ui.create(Builder, body)
    element.text = ""
    element.position = UI_CORNER
    typed, texts = [], []
    drive(window, focus_and_move(*ELSEWHERE) + [["key", "a"], lambda: typed.append(len(recorder.events))]
          + focus_and_move(215, 152) + [["click", 1], ["key", "b"], lambda: texts.append(element.text),
                                        ["key", "Escape"], lambda: texts.append("still running")])
    keys = [event for event in recorder.events if event_type(event) == KEYDOWN]
    # Only the key typed while the field was not active reached the engine; Escape, captured
    # too (it undoes the edit), did not close the window.
    assert len(keys) == 1
    assert keys[0] in recorder.events[:typed[0]]
    assert texts == ["b", "still running"]


def test_the_terrain_selector_stops_following_the_pointer_over_a_ui_window(window, ui):
    window.create(oe.EventManager)
    terrain = window.create(oe.Heightmap, oe.iVec2(12, 12))
    selector = window.create(oe.HeightmapSelector, terrain)
    View(window, (6, -4, 10), (0, 10, -10))
    ui.create(Builder, red_window("cover", oe.Vec2(100, 80))).position = UI_CORNER
    seen = []

    def probe():
        seen.append(selector.pointedPos)

    # Dear ImGui decides at its frame whether it wants the mouse: the frame in which the pointer
    # enters a UI window still belongs to the terrain, the following ones do not.
    drive(window, focus_and_move(200, 90) + [probe, ["mousemove", "--sync", "--window", "WIN", 120, 40], probe,
                                            ["mousemove", "--sync", "--window", "WIN", *OVER_UI], probe,
                                            ["mousemove", "--sync", "--window", "WIN", 210, 150], probe])
    followed, moved, over_ui, still_over_ui = seen
    assert followed != moved
    assert still_over_ui == over_ui


def test_escape_dismisses_a_modal_popup_without_closing_the_window(window, ui):
    window.create(oe.EventManager)
    shown = []

    def body(element):
        imgui.begin("with modal")
        if element.frames == 0:
            imgui.open_popup("question")
        visible, _ = imgui.begin_popup_modal("question")
        if visible:
            imgui.text("Sure?")
            imgui.end_popup()
        shown.append(visible)
        imgui.end()

    ui.create(Builder, body)
    drive(window, focus_and_move(*ELSEWHERE) + [lambda: shown.append("escape"), ["key", "Escape"],
                                                lambda: shown.append("still running")])
    escape = shown.index("escape")
    after = shown[escape + 1:shown.index("still running")]
    assert shown[escape - 1] is True
    assert after[-1] is False
