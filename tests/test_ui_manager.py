"""The UI manager: its frame of enabled elements drawn into the scene, window placement by
position and pivot, one manager at a time, fonts, and frames interrupted by a script's error."""
import gc
import re

import pytest

import omraengine as oe
from omraengine import imgui
from support import SMALL
from terrain_view import near, pixel
from ui_support import (BOLD_FONT, FONT, FONT_DATA, RED, SQUARE_FONT, Builder, red_window, run_frames,  # noqa: F401
                        run_script, ui)

BLACK = (0, 0, 0, 255)


def test_enabled_elements_build_once_per_frame_in_order(window, ui):
    order = []
    first = ui.create(Builder, lambda element: order.append("first"))
    second = ui.create(Builder, lambda element: order.append("second"))
    plain = ui.create(oe.UIElement)
    run_frames(window, 3)
    assert order == ["first", "second"] * 3
    assert first.frames == second.frames == 3
    assert plain.enabled


def test_ui_is_drawn_into_the_scene_and_a_disabled_element_vanishes(window, ui):
    element = ui.create(Builder, red_window("red"))
    element.position = oe.Vec2(0, 0)
    captures = {}

    def each_frame(index):
        if index == 3:
            captures["enabled"] = window.captureFrame()
            element.enabled = False
            element.frames_when_disabled = element.frames

    run_frames(window, 6, each_frame)
    assert near(pixel(captures["enabled"], 40, 30), (255, 0, 0, 255))
    assert near(pixel(captures["enabled"], 120, 30), BLACK)
    assert near(pixel(window.captureFrame(), 40, 30), BLACK)
    assert element.frames == element.frames_when_disabled


@pytest.mark.parametrize("pivot, top_left", [((0, 0), (100, 50)), ((1, 0), (20, 50)), ((0.5, 0.5), (60, 20)),
                                             ((1, 1), (20, -10))])
def test_position_and_pivot_place_the_elements_window(window, ui, pivot, top_left):
    element = ui.create(Builder, red_window("placed"))
    element.position = oe.Vec2(100, 50)
    element.pivot = oe.Vec2(*pivot)
    run_frames(window, 3)
    assert (element.window_pos.x, element.window_pos.y) == top_left
    capture = window.captureFrame()
    x, y = top_left
    assert near(pixel(capture, x + 40, max(y, 0) + 5), (255, 0, 0, 255))
    assert near(pixel(capture, x + 85, 55), BLACK)


def test_without_position_dear_imgui_places_the_window(window, ui):
    free = ui.create(Builder, red_window("free"))
    run_frames(window, 2)
    assert free.position == oe.Vec2(-3.4028235e38, -3.4028235e38)
    assert (free.window_pos.x, free.window_pos.y) == (60, 60)


def test_a_placement_an_element_does_not_use_does_not_move_the_next_one(window, ui):
    windowless = ui.create(Builder)
    windowless.position = oe.Vec2(100, 50)
    free = ui.create(Builder, red_window("next"))
    run_frames(window, 2)
    assert (free.window_pos.x, free.window_pos.y) == (60, 60)


def test_a_second_manager_is_refused_and_a_new_one_works_after_deletion(window, ui):
    message = "A UIManager_ already exists: delete it before creating another one"
    with pytest.raises(RuntimeError, match=re.escape(message)):
        window.create(oe.UIManager_)
    ui.delete()
    del ui
    gc.collect()
    replacement = window.create(oe.UIManager_)
    element = replacement.create(Builder, red_window("again"))
    run_frames(window, 2)
    assert element.frames == 2
    replacement.delete()


class Failure(Exception):
    pass


def fail_inside_a_window(element):
    imgui.begin("open")
    imgui.push_style_color(imgui.COL_TEXT, RED)
    imgui.tree_node("node", imgui.TREE_NODE_DEFAULT_OPEN)
    raise Failure("from buildFrame")


def test_an_exception_from_build_frame_ends_run_and_closes_the_frame(window, ui):
    later = ui.create(Builder)
    ui.createAt(Builder, 0, fail_inside_a_window)
    with pytest.raises(Failure, match="from buildFrame"):
        window.run(10)
    assert later.frames == 0
    # The frame is closed: widgets are refused again, and the font atlas accepts fonts.
    with pytest.raises(RuntimeError, match=re.escape("imgui.text() can only be called while a UI frame is being built")):
        imgui.text("late")
    ui.setDefaultFont(FONT, 13)


EXCEPTION_THEN_NEW_LOOP = f"""
import omraengine as oe
from omraengine import imgui
context = oe.Context()

class Failing(oe.UIElement):
    def buildFrame(self):
        imgui.begin("left open")
        raise KeyError("boom")

first = oe.Window_(oe.iVec2(64, 64))
ui = first.create(oe.UIManager_)
ui.create(Failing)
try:
    first.run(5)
except KeyError:
    print("raised")
# A frame left open would make Dear ImGui abort on the atlas change.
ui.setDefaultFont({FONT!r}, 14)
ui.delete()
del ui

class Counting(oe.UIElement):
    frames = 0
    def buildFrame(self):
        imgui.begin("fine")
        imgui.text("fine")
        imgui.end()
        Counting.frames += 1

second = oe.Window_(oe.iVec2(64, 64))
ui = second.create(oe.UIManager_)
ui.create(Counting)
second.run(5)
print("frames", Counting.frames > 0)
"""


def test_after_an_exception_the_next_loop_of_a_new_window_builds_frames():
    assert run_script(EXCEPTION_THEN_NEW_LOOP).split() == ["raised", "frames", "True"]


@pytest.mark.parametrize("opener, left_open", [
    (lambda: imgui.begin("w"), "imgui.begin()"),
    (lambda: imgui.push_style_color(imgui.COL_TEXT, RED), "imgui.push_style_color()"),
    (lambda: (imgui.begin("w"), imgui.tree_node("t", imgui.TREE_NODE_DEFAULT_OPEN)), "imgui.begin(), imgui.tree_node()"),
    (lambda: (imgui.begin("w"), imgui.begin_table("t", 2)), "imgui.begin(), imgui.begin_table()"),
    (lambda: (imgui.begin_group(), imgui.push_id("x"), imgui.push_item_width(50)),
     "imgui.begin_group(), imgui.push_id(), imgui.push_item_width()"),
])
def test_unbalanced_calls_are_closed_with_an_error(window, ui, opener, left_open):
    element = ui.create(Builder, lambda element: opener())
    message = f"The buildFrame of UI element {element.id} left {left_open} open; the user interface closed it"
    with pytest.raises(RuntimeError, match=re.escape(message)):
        window.run(10)
    ui.setDefaultFont(FONT, 13)


@pytest.mark.parametrize("call", ["setDefaultFont", "setH1Font", "setH2Font", "setH3Font"])
def test_font_calls_inside_build_frame_are_refused(window, ui, call):
    def load(element):
        getattr(ui, call)(FONT, 16)

    ui.create(Builder, load)
    message = f"UIManager_.{call} cannot be called while a UI frame is being built: load fonts before the window runs"
    with pytest.raises(RuntimeError, match=re.escape(message)):
        window.run(10)


def test_font_errors_name_the_file(ui, tmp_path):
    missing = str(tmp_path / "missing.ttf")
    with pytest.raises(RuntimeError, match=re.escape(f"Unable to read font file {missing}")):
        ui.setDefaultFont(missing, 16)
    garbage = tmp_path / "garbage.ttf"
    garbage.write_bytes(b"\0" * 100)
    with pytest.raises(RuntimeError, match=re.escape(f"Unable to load font file {garbage}: not a font")):
        ui.setH1Font(str(garbage), 16)
    with pytest.raises(ValueError, match=re.escape("Font size must be a number from 1 to 256 pixels")):
        ui.setDefaultFont(FONT, float("nan"))


REFUSED_BY_THE_BUILDER = """
import omraengine as oe
from omraengine import imgui
context = oe.Context()
window = oe.Window_(oe.iVec2(160, 120))
ui = window.create(oe.UIManager_)
ui.setDefaultFont({square!r}, 26)
ui.setH1Font({square!r}, 20)
BAD, GOOD = {bad!r}, {square!r}


class Text(oe.UIElement):
    def buildFrame(self):
        imgui.begin("text", flags=imgui.WINDOW_NO_TITLE_BAR | imgui.WINDOW_ALWAYS_AUTO_RESIZE)
        imgui.text("HH")
        ui.markdown("# HH")
        self.size = imgui.get_window_size()
        imgui.end()


def refuse():
    for call in [lambda: ui.setDefaultFont(BAD, 26), lambda: ui.setDefaultFont(GOOD, 26, BAD),
                 lambda: ui.setDefaultFont(GOOD, 26, "", BAD), lambda: ui.setH1Font(BAD, 20),
                 lambda: ui.setH3Font(BAD, 20, False)]:
        try:
            call()
            print("accepted")
        except RuntimeError as error:
            print(error)


def drawn():
    size, data = window.captureFrame()
    offset = (28 * size.x + 24) * 4  # inside the first square of "HH"
    return (text.size.x, text.size.y), tuple(data[offset:offset + 4])


text = ui.create(Text)
text.position = oe.Vec2(0, 0)
refuse()
timers = window.create(oe.TimerManager)
frames = [0]


def tick():
    frames[0] += 1
    if frames[0] == 3:
        print(drawn())
        refuse()
    if frames[0] == 6:
        print(drawn())
        window.close()


timers.addAbsoluteTimer(tick, 0, True)
window.run()
"""

TOO_LARGE = r"its glyph of U\+0020 is \d+ x \d+ pixels, more than Dear ImGui can draw \(511 a side and 65536 in all\)"


@pytest.mark.parametrize("font, reason", [
    ("square_mac_roman.ttf", re.escape("Dear ImGui cannot build a font from it (it needs a Unicode character map)")),
    ("square_cjk_only.ttf", re.escape("it has none of the characters Dear ImGui draws, from U+0020")),
    ("square_broken_glyph.ttf", re.escape("none of its glyphs can be drawn")),
    ("square_tiny_line.ttf", TOO_LARGE),
    ("square_grey2.bdf", re.escape("its glyph of U+003F is a kind of bitmap Dear ImGui cannot draw")),
])
def test_a_font_the_builder_cannot_take_changes_nothing(font, reason):
    """Fonts FreeType opens that Dear ImGui's builder refuses, or cannot take without ending the
    process, in every font slot, before the first frame and after it: each call names the file,
    and the next frames draw with the earlier fonts and style."""
    bad = str(FONT_DATA / font)
    lines = run_script(REFUSED_BY_THE_BUILDER.format(square=SQUARE_FONT, bad=bad)).splitlines()
    refusals = lines[0:5] + lines[6:11]
    for refusal in refusals:
        assert re.fullmatch(re.escape(f"Unable to load font file {bad}: ") + reason, refusal), refusal
    # The 26-pixel squares with the style doubled once: the same window before and after.
    assert lines[5] == lines[11] == str(((96.0, 108.0), (255, 255, 255, 255)))
    assert len(lines) == 12


MANY_LARGE_FONTS = """
import omraengine as oe
context = oe.Context()
window = oe.Window_(oe.iVec2(64, 64))
ui = window.create(oe.UIManager_)
for count in range(40):
    try:
        ui.setH1Font({font!r}, 256)
    except RuntimeError as error:
        print(count, error)
        break
window.run(2)
print("drawn")
"""


def test_fonts_beyond_the_room_of_the_atlas_are_refused():
    """Dear ImGui's builder ends the process when the glyphs of its fonts need more than 32768
    rows of texture: a call that would pass the engine's bound is refused instead."""
    lines = run_script(MANY_LARGE_FONTS.format(font=FONT)).splitlines()
    count, message = lines[0].split(" ", 1)
    assert int(count) > 0
    assert message == (f"Unable to load font file {FONT}: Dear ImGui's font atlas has no room left for it "
                       "(16777216 pixels of glyphs in all)")
    assert lines[1:] == ["drawn"]


def measured_padding(window, ui):
    """Width of an auto-sized window around a 100-pixel item, minus the item: twice the padding."""
    def body(element):
        imgui.begin("measure", flags=imgui.WINDOW_NO_TITLE_BAR | imgui.WINDOW_ALWAYS_AUTO_RESIZE)
        imgui.dummy(oe.Vec2(100, 10))
        element.size = imgui.get_window_size()
        imgui.end()

    element = ui.create(Builder, body)
    run_frames(window, 3)
    return element.size.x - 100


@pytest.mark.parametrize("sizes, factor", [([12], 1), ([13], 1), ([26], 2), ([26, 26], 4)])
def test_default_font_scales_the_style(window, ui, sizes, factor):
    for size in sizes:
        ui.setDefaultFont(FONT, size, "", BOLD_FONT)
    assert measured_padding(window, ui) == 16 * factor


def test_fonts_added_after_the_first_frame_are_uploaded(window, ui):
    texts = []

    def body(element):
        imgui.begin("fonts")
        ui.markdown("*slanted* and **bold**")
        imgui.end()
        texts.append(element.frames)

    ui.create(Builder, body)
    run_frames(window, 2, lambda index: ui.setDefaultFont(FONT, 18) if index == 0 else None)
    assert texts == [0, 1]


def test_markdown_outside_a_frame_is_refused(ui):
    with pytest.raises(RuntimeError, match=re.escape("UIManager_.markdown() can only be called while a UI frame is being built")):
        ui.markdown("# title")


REPLACED = """
import omraengine as oe
context = oe.Context()
first = oe.Window_(oe.iVec2(64, 64))
old = first.create(oe.UIManager_)
first.run(2)
second = oe.Window_(oe.iVec2(64, 64))
new = second.create(oe.UIManager_)
try:
    old.setDefaultFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13)
except RuntimeError as error:
    print(error)
new.setDefaultFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13)
second.run(2)
print("drawn")
"""


def test_the_manager_of_a_closed_window_makes_room_for_a_new_one():
    assert run_script(REPLACED).splitlines() == [
        "This UIManager_ was deleted or replaced: its user interface no longer exists", "drawn"]


def test_a_manager_deleted_from_its_own_frame_ends_after_that_frame(window, ui):
    def delete_manager(element):
        ui.delete()
        imgui.text("still inside the frame")

    element = ui.create(Builder, delete_manager)
    run_frames(window, 3)
    assert element.frames == 1
    with pytest.raises(RuntimeError, match=re.escape("This UIManager_ was deleted or replaced")):
        ui.setH1Font(FONT, 20)
