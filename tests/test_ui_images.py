"""Image widgets: textures drawn in UI windows, image buttons that report real clicks, the
fixed-ratio button's layout, and refused calls."""
import re

import pytest

import omraengine as oe
from omraengine import imgui
from terrain_view import near, pixel, solid_png
from ui_support import Builder, drive, focus_and_move, run_frames, ui  # noqa: F401

GREEN = (0, 200, 0)
BLUE = (0, 0, 220)


def placed_window(name, body):
    """An element body: a borderless window at the top-left corner, without padding, running `body`."""
    def build(element):
        imgui.set_next_window_pos(oe.Vec2(0, 0))
        imgui.set_next_window_size(oe.Vec2(200, 200))
        imgui.begin(name, flags=imgui.WINDOW_NO_TITLE_BAR | imgui.WINDOW_NO_BACKGROUND)
        element.result = body()
        imgui.end()
    return build


def test_image_draws_the_texture_at_its_size(window, ui, tmp_path):
    texture = oe.Texture(solid_png(tmp_path / "green.png", GREEN))
    ui.create(Builder, placed_window("image", lambda: oe.image(texture, oe.Vec2(60, 30))))
    run_frames(window, 3)
    capture = window.captureFrame()
    # The window's padding puts the image's corner at (8, 8).
    assert near(pixel(capture, 10, 10), (*GREEN, 255))
    assert near(pixel(capture, 66, 36), (*GREEN, 255))
    assert near(pixel(capture, 70, 20), (0, 0, 0, 255))
    assert near(pixel(capture, 20, 40), (0, 0, 0, 255))


def test_image_tint_multiplies_the_texture(window, ui, tmp_path):
    texture = oe.Texture(solid_png(tmp_path / "white.png", (255, 255, 255)))
    tint = oe.Color(255, 0, 0, 255)
    ui.create(Builder, placed_window("tinted", lambda: oe.image(texture, oe.Vec2(40, 40), tint_col=tint)))
    run_frames(window, 3)
    assert near(pixel(window.captureFrame(), 20, 20), (255, 0, 0, 255))


def test_fixed_ratio_button_centres_a_wide_texture_in_its_box(window, ui, tmp_path):
    wide = oe.Texture(solid_png(tmp_path / "blue.png", BLUE, size=8))
    # A wide texture: 8 x 8 pixels drawn in a 40 x 20 box, so 20 x 20, with 10 pixels either side.
    ui.create(Builder, placed_window("fixed", lambda: oe.image_button_fixed_ratio(
        wide, oe.Vec2(40, 20), frame_padding=0, bg_col=oe.Color(0, 0, 0, 0))))
    run_frames(window, 3)
    capture = window.captureFrame()
    assert near(pixel(capture, 8 + 20, 8 + 10), (*BLUE, 255))
    assert not near(pixel(capture, 8 + 4, 8 + 10), (*BLUE, 255))
    assert not near(pixel(capture, 8 + 36, 8 + 10), (*BLUE, 255))


def test_image_button_reports_a_real_click(window, ui, tmp_path):
    window.create(oe.EventManager)
    texture = oe.Texture(solid_png(tmp_path / "green.png", GREEN))
    presses = []

    def body():
        if oe.image_button(texture, oe.Vec2(50, 50)):
            presses.append(True)

    ui.create(Builder, placed_window("button", body))
    drive(window, focus_and_move(30, 30) + [["click", 1]])
    assert presses == [True]


def test_image_button_fixed_ratio_refuses_a_texture_without_height(window, ui):
    empty = oe.Texture()
    ui.create(Builder, placed_window("empty", lambda: oe.image_button_fixed_ratio(empty, oe.Vec2(40, 40))))
    message = "image_button_fixed_ratio needs a texture with a width and a height, this one is 0 x 0 pixels"
    with pytest.raises(ValueError, match=re.escape(message)):
        run_frames(window, 2)


@pytest.mark.parametrize("call, args", [
    ("image", (oe.Vec2(4, 4),)), ("image_button", (oe.Vec2(4, 4),)), ("image_button_fixed_ratio", (oe.Vec2(4, 4),))])
def test_image_widgets_are_refused_outside_a_frame(window, call, args):
    message = f"omraengine.{call}() can only be called while a UI frame is being built"
    with pytest.raises(RuntimeError, match=re.escape(message)):
        getattr(oe, call)(oe.Texture(), *args)


@pytest.mark.parametrize("texture, size, error, message", [
    (None, oe.Vec2(4, 4), ValueError, "Invalid Texture object"),
    ("texture", oe.Vec2(-1, 4), ValueError, "image: the size must be finite and not negative"),
    ("texture", oe.Vec2(float("nan"), 4), ValueError, "image: the size must be finite and not negative"),
    ("texture", oe.Vec2(4, 3e38), ValueError, "image: the size must be at most 1000000 pixels"),
])
def test_image_arguments_are_checked(window, ui, texture, size, error, message):
    texture = oe.Texture() if texture == "texture" else texture
    ui.create(Builder, placed_window("checked", lambda: oe.image(texture, size)))
    with pytest.raises(error, match=re.escape(message)):
        run_frames(window, 2)


@pytest.mark.parametrize("call", ["image_button", "image_button_fixed_ratio"])
def test_frame_paddings_stay_within_a_million_pixels(window, ui, call):
    widget = getattr(oe, call)
    ui.create(Builder, placed_window("padded", lambda: widget(oe.Texture(), oe.Vec2(4, 4), frame_padding=2 ** 31 - 1)))
    with pytest.raises(ValueError, match=re.escape(f"{call}: the frame padding must be at most 1000000 pixels")):
        run_frames(window, 2)
