"""The omraengine.imgui binding: refused outside a UI frame, return conventions, matching of
opening and closing calls, arguments and call sequences Dear ImGui would assert on refused with an
exception, and random call sequences that never end the process."""
import json
import os
import pathlib
import random
import re
import subprocess
import sys

import pytest

import omraengine as oe
from omraengine import imgui
from imgui_calls import Values, bindings
from ui_support import RED, Builder, run_frames, ui  # noqa: F401

V = oe.Vec2(10, 10)
CALLS = {
    "begin": ("w",), "end": (), "begin_child": ("c",), "end_child": (), "set_next_window_pos": (V,),
    "set_next_window_size": (V,), "set_next_window_bg_alpha": (0.5,),
    "set_next_window_collapsed": (True,), "get_window_pos": (), "get_window_size": (),
    "is_window_hovered": (), "text": ("t",), "text_colored": (RED, "t"), "text_disabled": ("t",),
    "text_wrapped": ("t",), "bullet_text": ("t",), "label_text": ("l", "t"), "separator": (), "same_line": (),
    "spacing": (), "new_line": (), "dummy": (V,), "indent": (), "unindent": (), "begin_group": (), "end_group": (),
    "push_item_width": (50.0,), "pop_item_width": (), "push_id": ("i",), "pop_id": (),
    "push_style_color": (imgui.COL_TEXT, RED), "pop_style_color": (), "button": ("b",), "small_button": ("b",),
    "checkbox": ("c", True), "radio_button": ("r", False), "slider_float": ("s", 0.5, 0.0, 1.0),
    "slider_int": ("s", 1, 0, 10), "input_int": ("i", 1), "input_float": ("f", 1.0), "input_text": ("t", "x"),
    "combo": ("c", 0, ["a"]), "begin_combo": ("c", "a"), "end_combo": (), "selectable": ("s",),
    "color_edit4": ("c", RED), "progress_bar": (0.5,), "is_item_hovered": (), "is_item_clicked": (),
    "collapsing_header": ("h",), "tree_node": ("t",), "tree_pop": (), "begin_menu_bar": (), "end_menu_bar": (),
    "begin_menu": ("m",), "end_menu": (), "menu_item": ("m",), "begin_tooltip": (), "end_tooltip": (),
    "set_tooltip": ("t",), "open_popup": ("p",), "begin_popup": ("p",), "begin_popup_modal": ("m",), "end_popup": (),
    "close_current_popup": (), "begin_table": ("t", 2), "end_table": (), "table_next_row": (),
    "table_next_column": (), "table_setup_column": ("c",), "table_headers_row": (), "get_io": (),
}


def test_the_list_of_calls_is_complete():
    bound = {name for name in dir(imgui) if not name.startswith("_") and callable(getattr(imgui, name))
             and not name.isupper() and name != "IO"}
    assert bound == set(CALLS)


@pytest.mark.parametrize("name", sorted(CALLS))
def test_every_call_is_refused_outside_a_frame(name):
    message = (f"imgui.{name}() can only be called while a UI frame is being built, "
               "from the buildFrame of a UI element")
    with pytest.raises(RuntimeError, match=re.escape(message)):
        getattr(imgui, name)(*CALLS[name])


def build_once(window, ui, body):
    """Runs `body()` inside one element's buildFrame for two frames; returns the last result."""
    results = []
    ui.create(Builder, lambda element: results.append(body()))
    run_frames(window, 2)
    return results[-1]


def test_value_widgets_return_whether_they_changed_and_their_value(window, ui):
    def body():
        imgui.begin("values")
        results = {
            "checkbox": imgui.checkbox("check", True),
            "slider_float": imgui.slider_float("float", 0.25, 0.0, 1.0),
            "slider_int": imgui.slider_int("int", 7, 0, 10),
            "input_int": imgui.input_int("input int", 3),
            "input_float": imgui.input_float("input float", 1.5),
            "input_text": imgui.input_text("text", "hello"),
            "combo": imgui.combo("combo", 1, ["a", "b", "c"]),
            "color_edit4": imgui.color_edit4("colour", RED),
            "selectable": imgui.selectable("selectable", True),
            "menu_item": imgui.menu_item("item", "Ctrl+I", True),
            "button": imgui.button("button"),
            "collapsing_header": imgui.collapsing_header("header"),
        }
        results["begin_table"] = imgui.begin_table("table", 2, imgui.TABLE_BORDERS)
        if results["begin_table"]:
            imgui.table_setup_column("one")
            imgui.table_setup_column("two")
            imgui.table_headers_row()
            imgui.table_next_row()
            results["table_next_column"] = imgui.table_next_column()
            imgui.end_table()
        results["tree_node"] = imgui.tree_node("open", imgui.TREE_NODE_DEFAULT_OPEN)
        if results["tree_node"]:
            imgui.tree_pop()
        results["io"] = imgui.get_io()
        imgui.end()
        return results

    results = build_once(window, ui, body)
    assert results["checkbox"] == (False, True)
    assert results["slider_float"] == (False, 0.25)
    assert results["slider_int"] == (False, 7)
    assert results["input_int"] == (False, 3)
    assert results["input_float"] == (False, 1.5)
    assert results["input_text"] == (False, "hello")
    assert results["combo"] == (False, 1)
    assert results["color_edit4"] == (False, RED)
    assert results["selectable"] == (False, True)
    assert results["menu_item"] == (False, True)
    assert results["button"] is False
    assert results["collapsing_header"] is False
    assert results["begin_table"] is True and results["table_next_column"] is True
    assert results["tree_node"] is True
    io = results["io"]
    assert io.display_size == oe.Vec2(320, 240)
    assert io.want_capture_keyboard is False
    assert io.delta_time > 0


@pytest.mark.parametrize("closable", [False, True])
def test_begin_returns_expanded_and_opened(window, ui, closable):
    def body():
        result = imgui.begin("window", closable) if closable else imgui.begin("window")
        imgui.end()
        return result

    assert build_once(window, ui, body) == (True, True)


def test_a_collapsed_window_is_not_expanded_and_still_ends(window, ui):
    def body():
        imgui.set_next_window_collapsed(True)
        result = imgui.begin("collapsed", True)
        imgui.end()
        return result

    assert build_once(window, ui, body) == (False, True)


def failing(body):
    """An element body that records the exception `body` raises inside the frame."""
    def run(element):
        try:
            body()
        except Exception as error:  # noqa: BLE001 - the test inspects it
            element.error = error
        else:
            element.error = None
    return run


# (calls, error raised by the last call, its message, what the element left open, if anything)
MISMATCHES = [
    (lambda: imgui.end(), RuntimeError, "imgui.end() without a matching imgui.begin()", None),
    (lambda: imgui.tree_pop(), RuntimeError, "imgui.tree_pop() without a matching imgui.tree_node()", None),
    (lambda: (imgui.begin("w"), imgui.tree_node("t", imgui.TREE_NODE_DEFAULT_OPEN), imgui.end()), RuntimeError,
     "imgui.end() while imgui.tree_node() is still open", "imgui.begin(), imgui.tree_node()"),
    (lambda: (imgui.push_style_color(imgui.COL_TEXT, RED), imgui.pop_style_color(2)), RuntimeError,
     "imgui.pop_style_color() without a matching imgui.push_style_color()", "imgui.push_style_color()"),
    (lambda: (imgui.begin("w"), imgui.end_child()), RuntimeError,
     "imgui.end_child() while imgui.begin() is still open", "imgui.begin()"),
    (lambda: imgui.pop_style_color(-1), ValueError, "imgui.pop_style_color(): the count cannot be negative", None),
    (lambda: imgui.table_next_row(), RuntimeError,
     "imgui.table_next_row() needs a table: call it between imgui.begin_table() and imgui.end_table()", None),
    (lambda: imgui.close_current_popup(), RuntimeError,
     "imgui.close_current_popup() needs an open popup: call it between imgui.begin_popup() and imgui.end_popup()",
     None),
    (lambda: imgui.begin(""), ValueError, "imgui.begin(): the label cannot be empty", None),
    (lambda: imgui.begin("w", flags=1 << 24), ValueError, "imgui.begin(): unknown flags 16777216", None),
    (lambda: imgui.tree_node("t", 1 << 20), ValueError, "imgui.tree_node(): unknown flags 1048576", None),
    (lambda: imgui.push_style_color(imgui.COL_TEXT + 1000, RED), IndexError,
     "imgui.push_style_color(): unknown colour index 1000", None),
    (lambda: imgui.set_next_window_pos(V, 3), ValueError, "imgui.set_next_window_pos(): unknown condition 3", None),
    (lambda: imgui.set_next_window_size(oe.Vec2(float("nan"), 1)), ValueError,
     "imgui.set_next_window_size(): the size must be finite", None),
    (lambda: imgui.slider_float("s", 0, 0, 3e38), ValueError,
     "imgui.slider_float(): the bounds must be finite and within half the float range", None),
    (lambda: imgui.slider_int("s", 0, -2 ** 31, 0), ValueError,
     "imgui.slider_int(): the bounds must be within half the integer range", None),
    (lambda: imgui.begin_table("t", 0), ValueError, "imgui.begin_table(): the number of columns must be from 1 to 64",
     None),
    (lambda: imgui.begin_table("t", 1, 7 << 13), ValueError, "imgui.begin_table(): unknown sizing policy in the flags",
     None),
    (lambda: imgui.begin_table("t", 65), ValueError,
     "imgui.begin_table(): the number of columns must be from 1 to 64", None),
    (lambda: imgui.input_text("t", "", 0), ValueError, "imgui.input_text(): buffer_length must be from 1 to 1048576",
     None),
    (lambda: imgui.input_text("t", "", 8, 1 << 20), ValueError, "imgui.input_text(): unknown flags 1048576", None),
    (lambda: imgui.is_item_clicked(5), IndexError, "imgui.is_item_clicked(): unknown mouse button", None),
    # Dear ImGui takes C strings, which end at a NUL byte.
    (lambda: imgui.text("a\0b"), ValueError, "imgui.text(): the text cannot hold a NUL byte", None),
    (lambda: imgui.begin_popup_modal("\0"), ValueError, "imgui.begin_popup_modal(): the label cannot hold a NUL byte",
     None),
    (lambda: imgui.combo("c", 0, ["a", "b\0"]), ValueError, "imgui.combo(): an item cannot hold a NUL byte", None),
    (lambda: imgui.input_text("t", "\0"), ValueError, "imgui.input_text(): the value cannot hold a NUL byte", None),
    # Pixel values stay within a million pixels of 0, pivots within the window.
    (lambda: imgui.dummy(oe.Vec2(0, 3e38)), ValueError,
     "imgui.dummy(): the size must be from -1000000 to 1000000 pixels", None),
    (lambda: imgui.same_line(0, -1e7), ValueError,
     "imgui.same_line(): the spacing must be from -1000000 to 1000000 pixels", None),
    (lambda: imgui.set_next_window_pos(oe.Vec2(1e6, -1e6), 0, oe.Vec2(1, 1.5)), ValueError,
     "imgui.set_next_window_pos(): the pivot must be from 0 to 1", None),
    (lambda: imgui.begin("##Tooltip_00"), ValueError,
     "imgui.begin(): names beginning with ##Tooltip_ belong to Dear ImGui's own windows", None),
]


@pytest.mark.parametrize("body, error, message, left_open", MISMATCHES, ids=[m[2] for m in MISMATCHES])
def test_misplaced_calls_and_bad_arguments_raise_instead_of_asserting(window, ui, body, error, message, left_open):
    element = ui.create(Builder, failing(body))
    if left_open is None:
        run_frames(window, 2)
    else:
        # What the failing calls left open is closed at the end of the element's frame.
        repaired = f"The buildFrame of UI element {element.id} left {left_open} open; the user interface closed it"
        with pytest.raises(RuntimeError, match=re.escape(repaired)):
            run_frames(window, 2)
    assert isinstance(element.error, error)
    assert str(element.error) == message


def test_table_columns_are_set_up_once_before_the_first_row(window, ui):
    def body():
        imgui.begin_table("t", 1)
        imgui.table_setup_column("only")
        try:
            imgui.table_setup_column("extra")
        finally:
            imgui.end_table()

    element = ui.create(Builder, failing(body))
    run_frames(window, 2)
    assert str(element.error) == "imgui.table_setup_column(): columns are set up once each, before the first row"


def test_text_is_never_a_format_string(window, ui):
    def body():
        imgui.begin("text")
        for call in (imgui.text, imgui.text_wrapped, imgui.text_disabled, imgui.bullet_text, imgui.set_tooltip):
            call("%s %n %d")
        imgui.text_colored(RED, "%s%s%s")
        imgui.label_text("%s", "%n")
        imgui.end()
        return True

    assert build_once(window, ui, body)


TESTS = pathlib.Path(__file__).resolve().parent
SCROLL_Y = 1 << 25  # ImGuiTableFlags_ScrollY: the table lays out in a child window of its own


def run_cases(cases):
    """Plays `cases` with imgui_calls.py in a child process (killed if it does not end)."""
    return subprocess.run([sys.executable, str(TESTS / "imgui_calls.py"), "cases"], input=json.dumps(cases),
                          capture_output=True, text=True, env=dict(os.environ), timeout=300)


# Call sequences that Dear ImGui ended the process on (its assertions are compiled in), each a
# list of frames of calls, with the first error the binding raises instead (None: the calls are
# valid and are drawn).
ABORTS = {
    "a label that begins with a NUL byte": (
        [["imgui.begin('\\0')"]], ["ValueError", "imgui.begin(): the label cannot hold a NUL byte"]),
    "a button label of a NUL byte": (
        [["imgui.begin('w')", "imgui.button('\\0')", "imgui.end()"]],
        ["ValueError", "imgui.button(): the label cannot hold a NUL byte"]),
    "a modal popup named by a NUL byte": (
        [["imgui.open_popup('\\0')", "imgui.begin_popup_modal('\\0')"]],
        ["ValueError", "imgui.open_popup(): the label cannot hold a NUL byte"]),
    "a pivot of 493 placing a scrolling table": (
        [["imgui.set_next_window_pos(oe.Vec2(10, 10), 0, oe.Vec2(0, 493))",
          f"imgui.begin_table('t', 2, {SCROLL_Y}, oe.Vec2(100, 100))", "imgui.end_table()"]] * 2,
        ["ValueError", "imgui.set_next_window_pos(): the pivot must be from 0 to 1"]),
    "a pivot of 3e38 placing a scrolling table": (
        [["imgui.set_next_window_pos(oe.Vec2(10, 10), 0, oe.Vec2(0, 3e38))",
          f"imgui.begin_table('t', 2, {SCROLL_Y}, oe.Vec2(100, 100))", "imgui.end_table()"]] * 2,
        ["ValueError", "imgui.set_next_window_pos(): the pivot must be from 0 to 1"]),
    "a scrolling table placed out of sight": (
        [["imgui.set_next_window_pos(oe.Vec2(10, -1000))",
          f"imgui.begin_table('t', 2, {SCROLL_Y}, oe.Vec2(100, 100))", "imgui.end_table()"]] * 2,
        ["RuntimeError", "imgui.begin_table(): a scrolling table cannot be placed by imgui.set_next_window_pos()"]),
    "a scrolling table with the id of a placed child window": (
        [["imgui.set_next_window_pos(oe.Vec2(120, -360))", "imgui.begin_child('p')", "imgui.end_child()",
          f"imgui.begin_table('p', 6, {SCROLL_Y})"]],
        ["ValueError",
         "imgui.begin_table(): a scrolling table cannot have the id of a child window begun in this frame"]),
    # Found by the fuzzer: the table's own window skips its items, its columns still count as seen.
    "a scrolling table reaching into sight from a window above the screen": (
        [["imgui.set_next_window_pos(oe.Vec2(10, -375))", "imgui.begin('w')",
          f"imgui.begin_table('t', 4, {SCROLL_Y}, oe.Vec2(0, 493))", "imgui.end_table()", "imgui.end()"]] * 4,
        None),
    "a child window with the id of a scrolling table": (
        [[f"imgui.begin_table('t', 1, {SCROLL_Y}, oe.Vec2(92, 267))", "imgui.end_table()",
          "imgui.begin_child('t', oe.Vec2(93, 84))", "imgui.separator()", "imgui.end_child()"]],
        ["ValueError", "imgui.begin_child(): the id is that of a scrolling table in the same window"]),
    "a dummy of 3e38 pixels before a scrolling table": (
        [["imgui.dummy(oe.Vec2(0, 3e38))", f"imgui.begin_table('t', 2, {SCROLL_Y})", "imgui.table_next_row()",
          "imgui.end_table()"]] * 2,
        ["ValueError", "imgui.dummy(): the size must be from -1000000 to 1000000 pixels"]),
    "a child window placed inside a table": (
        [["imgui.begin('w')", "imgui.begin_table('t', 2)", "imgui.set_next_window_pos(oe.Vec2(1, 100))",
          "imgui.begin_child('c')", "imgui.end_child()", "imgui.end_table()", "imgui.end()"]],
        ["RuntimeError",
         "imgui.begin_child(): a child window inside a table cannot be placed by imgui.set_next_window_pos()"]),
    "a tooltip filling a table moved": (
        [["imgui.begin_tooltip()", "imgui.begin_table('t', 7)", "imgui.set_next_window_pos(oe.Vec2(100, 473))",
          "imgui.begin_tooltip()"]],
        ["RuntimeError",
         "imgui.begin_tooltip(): a window filling a table cannot be moved by imgui.set_next_window_pos()"]),
    "a window filling a table moved": (
        [["imgui.begin('w')", "imgui.begin_table('t', 2)", "imgui.set_next_window_pos(oe.Vec2(100, 100))",
          "imgui.begin('w')"]],
        ["RuntimeError", "imgui.begin(): a window filling a table cannot be moved by imgui.set_next_window_pos()"]),
    "a tooltip set while one is being built": (
        [["imgui.begin_tooltip()", "imgui.end_tooltip()"],
         ["imgui.begin_tooltip()", "imgui.set_tooltip('x')", f"imgui.begin_table('t', 8, {SCROLL_Y})"]],
        ["RuntimeError", "imgui.set_tooltip() cannot be called while a tooltip is being built (after imgui.begin_tooltip())"]),
    "a window appearing in the first frame of a modal popup": (
        [["imgui.open_popup('m')", "imgui.begin_popup_modal('m')", "imgui.end_popup()", "imgui.set_tooltip('x')"]],
        None),
    # Found by the fuzzer: the modal is left out of the frames after its first one, while the
    # implicit window keeps being drawn into.
    "a window appearing while an open modal popup is not shown": (
        [["imgui.text('x')", "imgui.open_popup('p')"],
         ["imgui.begin_popup_modal('p', True, imgui.WINDOW_NO_FOCUS_ON_APPEARING)", "imgui.end_popup()",
          "imgui.text('%s%n')"],
         ["imgui.selectable('p')"], ["imgui.text_disabled('###y')"], ["imgui.text_disabled('##x')"],
         ["imgui.text_disabled('###y')"], ["imgui.selectable('%s%n')"], ["imgui.begin('a' * 5000)"]],
        None),
    "a modal popup named like a window": (
        [["imgui.begin('a')", "imgui.open_popup('a')", "imgui.begin_popup_modal('a')"]],
        ["ValueError",
         "imgui.begin_popup_modal(): the name is taken by a window of another kind "
         "(a popup, child window or tooltip)"]),
    "a NoHostExtendY table out of sight": (
        [["imgui.begin('w')", "imgui.dummy(oe.Vec2(0, 1000))", "imgui.begin_table('t', 5, 1 << 17, oe.Vec2(0, 10))",
          "imgui.end_table()", "imgui.end()"]],
        ["ValueError", "imgui.begin_table(): the flag NoHostExtendY (1 << 17) is not supported"]),
    "a table begun again with other columns": (
        [["imgui.begin('w')", "imgui.begin_table('t', 2)", "imgui.end_table()", "imgui.begin_table('t', 3)"]],
        ["ValueError", "imgui.begin_table(): a table begun again in the same frame keeps its number of columns"]),
    "a separator after a table in a tooltip over a table": (
        [["imgui.begin_table('a', 3)", "imgui.begin_tooltip()", "imgui.begin_table('b', 2)", "imgui.end_table()",
          "imgui.separator()"]],
        None),
    "a menu bar opened twice": (
        [["imgui.open_popup('p')", "imgui.begin_popup('p', imgui.WINDOW_MENU_BAR)", "imgui.begin_menu_bar()",
          "imgui.begin_menu_bar()"]],
        ["RuntimeError", "imgui.begin_menu_bar(): the menu bar of the current window is already open"]),
    "a child window name that Dear ImGui would cut": (
        [["imgui.begin_child('a' * 5000)", "imgui.text('x')", f"imgui.begin_table('t', 1, {SCROLL_Y})"]],
        ["ValueError",
         "imgui.begin_child(): the id and the names of the windows around it are too long (3072 bytes at most)"]),
}


@pytest.fixture(scope="module")
def aborts_outcome(display):
    """For every case of ABORTS, by name: its first error, or how the process ended in it. The cases
    run as episodes of one child process; after a case that ends it, a new one plays the rest."""
    outcomes, names = {}, list(ABORTS)
    while len(outcomes) < len(names):
        rest = names[len(outcomes):]
        result = run_cases([ABORTS[name][0] for name in rest])
        errors = [json.loads(line) for line in result.stdout.splitlines() if not line.startswith("#")]
        outcomes.update(zip(rest, errors))
        if len(errors) < len(rest):
            outcomes[rest[len(errors)]] = f"the process ended (code {result.returncode}):\n{result.stderr[-2000:]}"
    return outcomes


@pytest.mark.parametrize("case", list(ABORTS))
def test_sequences_dear_imgui_aborts_on_are_refused(aborts_outcome, case):
    assert aborts_outcome[case] == ABORTS[case][1]


# Random sequences of calls drawing from every binding, in child processes run side by side: a few
# seconds in all. Seeds are fixed, so that a failure shows again.
FUZZ_SEEDS = range(8)


def test_random_call_sequences_never_end_the_process():
    # Four episodes of twenty frames of sixty calls each.
    command = [sys.executable, str(TESTS / "imgui_calls.py"), "fuzz"]
    processes = {seed: subprocess.Popen(command + [str(seed), "4", "20", "60"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=dict(os.environ))
                 for seed in FUZZ_SEEDS}
    failures = []
    for seed, process in processes.items():
        try:
            out, err = process.communicate(timeout=300)
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
        if process.returncode != 0 or not out.endswith("# done\n"):
            calls = "\n".join(out.splitlines()[-15:])
            failures.append(f"seed {seed} ended with code {process.returncode} after:\n{calls}\n{err[-1500:]}")
    assert not failures, "\n\n".join(failures)


@pytest.mark.no_display
def test_the_fuzzer_makes_arguments_for_every_binding():
    values = Values(random.Random(0))
    assert set(bindings()) == set(CALLS)
    for name, (parameters, optional) in bindings().items():
        assert 0 <= optional <= len(parameters)
        for parameter in parameters:
            values.argument(*parameter)
