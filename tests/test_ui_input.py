"""Input sharing with real X input: what Dear ImGui captures (a click or key press on a UI window)
never reaches the engine's listeners and gestures, while input elsewhere does; the terrain
selector stops following the pointer over a UI window."""
import subprocess

import pytest

import omraengine as oe
from omraengine import imgui
from input_driver import KEYDOWN, MOUSEBUTTONDOWN, MOUSEBUTTONUP, Recorder, event_type, x11_window
from support import run_frames
from terrain_view import View
from ui_support import Builder, red_window, ui  # noqa: F401

# The UI window covers x 200..300, y 140..220 of the 320 x 240 window.
UI_CORNER = oe.Vec2(200, 140)
OVER_UI = (250, 200)
ELSEWHERE = (60, 60)


def drive(window, actions, settle=4, limit=600):
    """Runs `window` while the X commands of `actions` run one after the other, each `settle`
    frames after the previous one finished. An action is a list of xdotool arguments, where
    "WIN" stands for the window's X id, or a function called inside the loop."""
    x_window = str(x11_window(window))
    state = {"index": -1, "process": None, "settled": settle}

    def each_frame(frame):
        process = state["process"]
        if process is not None and process.poll() is None:
            return
        if state["settled"] < settle:
            state["settled"] += 1
            return
        state["index"] += 1
        if state["index"] == len(actions):
            window.close()
            return
        action = actions[state["index"]]
        state["settled"] = 0
        if callable(action):
            state["process"] = None
            action()
        else:
            state["process"] = subprocess.Popen(["xdotool", *[x_window if a == "WIN" else str(a) for a in action]])

    try:
        run_frames(window, limit, each_frame)
    finally:
        subprocess.run(["xdotool", "mouseup", "1"], stderr=subprocess.DEVNULL)
    assert state["index"] == len(actions), "the actions did not finish in time"


def focus_and_move(x, y):
    # The SDL2 backend of Dear ImGui reads the pointer only while the window has the keyboard
    # focus, as it has under a window manager.
    return [["windowfocus", "--sync", "WIN"], ["mousemove", "--sync", "--window", "WIN", 5, 5],
            ["mousemove", "--sync", "--window", "WIN", x, y]]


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
