"""Unit assets through a real window: constructors, the four kinds of layer path, sprite-sheet
descriptions, mirroring into eight orientation groups, animation timing, load errors, and SLP
files made by tools/slp_writer.py. Sprite rectangles and pixels are checked by the C++ tests."""
import os
import re
import subprocess
import sys

import numpy as np
import pytest
from PIL import Image

import omraengine as oe
import slp_writer

GL_ERROR = "Trying to access OpenGL functions without having a valid gl context. Please create a Window."


@pytest.fixture
def image(tmp_path):
    path = tmp_path / "unit.png"
    Image.frombytes("RGBA", (64, 48), bytes(range(256)) * 48).save(path)
    return str(path)


def sheet(tmp_path, image, lines, name="sheet.txt"):
    """image:description path whose description holds `lines`."""
    description = tmp_path / name
    description.write_text("\n".join(lines) + "\n")
    return f"{image}:{description}"


def sprite_lines(n):
    return [f"{i}, 0, 4, 4, 2, 4" for i in range(n)]


class TestConstruction:
    def test_defaults(self):
        asset = oe.UnitAsset()
        assert asset.assetPaths == []
        assert asset.unitID == -1
        assert not asset.isLoaded()
        assert not asset.textureExists(0)

    @pytest.mark.parametrize("args, paths", [
        ((oe.Color(255, 0, 0), oe.iVec2(7, 9)), []),
        (("a.png",), ["a.png"]),
        ((["a.png", "", "b.slp"],), ["a.png", "", "b.slp"]),
    ])
    def test_overloads(self, args, paths):
        assert oe.UnitAsset(*args).assetPaths == paths

    @pytest.mark.parametrize("args", [
        ((255, 0, 0), oe.iVec2(7, 9)),
        (oe.iVec2(7, 9), oe.Color(255, 0, 0)),
        (oe.Color(255, 0, 0), (7, 9)),
        (5,),
        (["a", 5],),
    ])
    def test_wrong_arguments_are_type_errors(self, args):
        with pytest.raises(TypeError, match=re.escape("__init__(): incompatible constructor arguments.")):
            oe.UnitAsset(*args)

    def test_properties_are_plain_fields(self):
        asset = oe.UnitAsset()
        asset.unitID = 12
        asset.assetPaths = ["x"]
        assert (asset.unitID, asset.assetPaths) == (12, ["x"])
        with pytest.raises(TypeError, match=re.escape("(): incompatible function arguments.")):
            asset.unitID = 1.5

    def test_animated_asset_keeps_durations_and_turns_delays_into_milliseconds(self):
        asset = oe.AnimatedUnitAsset(["a", "b"], [], [0.25])
        assert isinstance(asset, oe.UnitAsset)
        assert asset.replayDelays == [250, 0]
        assert asset.animDurations == []
        asset = oe.AnimatedUnitAsset(["a"], [1, 0.5], [0.1, 3.0])
        assert asset.replayDelays == [100]
        assert asset.animDurations == [1.0, 0.5]

    def test_animated_properties_are_read_write_in_milliseconds(self):
        asset = oe.AnimatedUnitAsset(["a"], [], [])
        asset.replayDelays = [1500]
        asset.animDurations = [2]
        assert asset.getReplayDelay(0) == 1500
        assert asset.getAnimDuration(0) == 2.0
        with pytest.raises(TypeError, match=re.escape("(): incompatible function arguments.")):
            asset.replayDelays = [0.5]


class TestLoading:
    def test_default_asset_becomes_one_placeholder_layer(self, window):
        asset = oe.UnitAsset()
        asset.load()
        assert asset.assetPaths == [""]
        assert asset.isLoaded()
        assert not asset.textureExists(0)

    def test_image_and_placeholder_layers(self, window, image):
        asset = oe.UnitAsset([image, ""])
        asset.load()
        assert asset.isLoaded()
        assert [asset.textureExists(i) for i in (-1, 0, 1, 2)] == [False, True, False, False]

    def test_changing_the_number_of_paths_unloads(self, window, image):
        asset = oe.UnitAsset(image)
        asset.load()
        asset.assetPaths = [image, image]
        assert not asset.isLoaded()
        assert not asset.textureExists(1)
        asset.load()
        assert asset.isLoaded() and asset.textureExists(1)

    def test_loading_twice_gives_the_same_sprites(self, window, tmp_path, image):
        asset = oe.AnimatedUnitAsset([sheet(tmp_path, image, sprite_lines(20))], [], [])
        asset.load()
        first = (asset.getNbSteps(0), asset.animDurations)
        asset.load()
        assert (asset.getNbSteps(0), asset.animDurations) == first == (4, [pytest.approx(0.16)])

    @pytest.mark.parametrize("make, message", [
        (lambda d: oe.UnitAsset(str(d / "missing.png")), "Couldn't open {d}/missing.png: No such file or directory"),
        (lambda d: oe.UnitAsset(str(d / "missing.slp")), "Error loading SLP file {d}/missing.slp: No such file or directory"),
        (lambda d: oe.UnitAsset(str(d / "missing.png") + ":whatever.txt"), "Couldn't open {d}/missing.png: No such file or directory"),
    ])
    def test_missing_files_are_runtime_errors(self, window, tmp_path, make, message):
        asset = make(tmp_path)
        with pytest.raises(RuntimeError, match="^" + re.escape(message.format(d=tmp_path)) + "$") as error:
            asset.load()
        assert message.format(d=tmp_path) in str(error.value)
        assert not asset.isLoaded()

    def test_a_failed_load_keeps_the_previous_layers(self, window, image):
        asset = oe.UnitAsset(image)
        asset.load()
        asset.assetPaths = [image + "-missing"]
        with pytest.raises(RuntimeError, match=re.escape(f"Couldn't open {image}-missing")):
            asset.load()
        assert asset.isLoaded()  # the previous array of one layer is still there
        assert asset.textureExists(0)


class TestDescriptions:
    # Layer 0 is a single image, so every layer counts its sprites as a plain strip; layer 1 of
    # five or more sprites is still mirrored into 8 groups of a fifth of them.
    @pytest.mark.parametrize("lines, steps", [
        (sprite_lines(5), 8),
        (["# frames"] + sprite_lines(4) + ["# more", ""], 8),   # the empty line is a sprite
        (["# frames"] + sprite_lines(4), 0),                    # four sprites mirror into none
        ([line.replace(",", " ") for line in sprite_lines(10)], 16),
        (sprite_lines(1), 1),
    ])
    def test_non_comment_lines_are_sprites(self, window, tmp_path, image, lines, steps):
        asset = oe.AnimatedUnitAsset([image, sheet(tmp_path, image, lines)], [], [])
        asset.load()
        assert asset.getNbSteps(0) == 1
        assert asset.getNbSteps(1) == steps

    def test_missing_description_gives_no_sprite_list_and_no_error(self, window, image):
        asset = oe.AnimatedUnitAsset([image, image + ":no-such-description.txt"], [], [])
        asset.load()
        assert asset.textureExists(1)
        assert asset.getNbSteps(1) == 0


def grid_sheet(tmp_path, columns, rows, frame=(8, 6), name="grid.png"):
    """A PNG sheet of columns x rows frames, each frame one colour of its own."""
    width, height = columns * frame[0], rows * frame[1]
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            cell = (y // frame[1]) * columns + x // frame[0]
            pixels += bytes((40 * cell % 256, 255 - 30 * cell % 256, 90, 255))
    path = tmp_path / name
    Image.frombytes("RGBA", (width, height), bytes(pixels)).save(path)
    return str(path)


class TestGridDescriptions:
    def test_an_eight_orientation_grid_lists_its_rows_of_steps(self, tmp_path):
        image = grid_sheet(tmp_path, 3, 5)
        description = tmp_path / "grid.txt"
        path = oe.UnitAsset.writeGridDescription(image, description, oe.iVec2(8, 6))
        assert path == f"{image}:{description}"
        expected = ["# x, y, w, h, hotspotX, hotspotY"] + [f"{8 * column}, {6 * row}, 8, 6, 4, 6"
                                                           for row in range(5) for column in range(3)]
        assert description.read_text() == "\n".join(expected) + "\n"

    def test_one_orientation_lists_every_cell_in_reading_order_with_its_hotspot(self, tmp_path):
        image = grid_sheet(tmp_path, 2, 2)
        description = tmp_path / "grid.txt"
        oe.UnitAsset.writeGridDescription(image, description, oe.iVec2(8, 6), 1, oe.Vec2(-2, 9))
        assert description.read_text().splitlines()[1:] == ["0, 0, 8, 6, -2, 9", "8, 0, 8, 6, -2, 9",
                                                             "0, 6, 8, 6, -2, 9", "8, 6, 8, 6, -2, 9"]

    def test_the_grid_loads_as_the_hand_written_description(self, window, tmp_path):
        image = grid_sheet(tmp_path, 4, 5)
        hand = sheet(tmp_path, image, [f"{8 * c} {6 * r} 8 6 4 6" for r in range(5) for c in range(4)], "hand.txt")
        grid = oe.UnitAsset.writeGridDescription(image, tmp_path / "grid.txt", oe.iVec2(8, 6), 8)
        assets = [oe.AnimatedUnitAsset([path], [0.4], [0.0]) for path in (hand, grid)]
        for asset in assets:
            asset.load()
        assert [a.getNbSteps(0) for a in assets] == [4, 4]
        assert [a.getFrameDurationMs(0) for a in assets] == [100, 100]

    BAD = [
        ("frame width 0", dict(frameSize=oe.iVec2(0, 6)), ValueError, "The frame size must be positive: got 0x6"),
        ("negative frame height", dict(frameSize=oe.iVec2(8, -6)), ValueError, "The frame size must be positive: got 8x-6"),
        ("width not divided", dict(frameSize=oe.iVec2(7, 6)), ValueError,
         "The frame width 7 does not divide the width 24 of the sheet {image}"),
        ("height not divided", dict(frameSize=oe.iVec2(8, 7)), ValueError,
         "The frame height 7 does not divide the height 30 of the sheet {image}"),
        ("frame larger than the sheet", dict(frameSize=oe.iVec2(48, 6)), ValueError,
         "The frame width 48 does not divide the width 24 of the sheet {image}"),
        ("8 orientations, 1 row", dict(frameSize=oe.iVec2(8, 30)), ValueError,
         "An 8-orientation sheet holds 5 rows of frames, orientations 0 to 4 (the engine mirrors the other three): "
         "the sheet {image} has 1 rows of 30 pixels"),
        ("4 orientations", dict(orientations=4), ValueError, "The number of orientations must be 1 or 8: got 4"),
        ("0 orientations", dict(orientations=0), ValueError, "The number of orientations must be 1 or 8: got 0"),
        ("NaN hotspot", dict(hotspot=oe.Vec2(float("nan"), 3)), ValueError,
         "The hotspot must be whole numbers of pixels: got (nan, 3)"),
        ("infinite hotspot", dict(hotspot=oe.Vec2(1, float("inf"))), ValueError,
         "The hotspot must be whole numbers of pixels: got (1, inf)"),
        ("half-pixel hotspot", dict(hotspot=oe.Vec2(1.5, 3)), ValueError,
         "The hotspot must be whole numbers of pixels: got (1.5, 3)"),
        ("hotspot beyond 32 bits", dict(hotspot=oe.Vec2(3e9, 3)), ValueError,
         "The hotspot must be whole numbers of pixels: got (3e+09, 3)"),
        ("missing image", dict(image="{tmp}/none.png"), RuntimeError,
         "Couldn't open {tmp}/none.png: No such file or directory"),
        ("image is a folder", dict(image="{tmp}"), RuntimeError, "Couldn't open {tmp}: not a regular file"),
        ("image path holding ':'", dict(image="{tmp}/a:b.png"), ValueError,
         "The image path {tmp}/a:b.png holds ':', where its layer path would be split"),
        ("empty description path", dict(description=""), ValueError, "The description path must not be empty"),
        ("description in a missing folder", dict(description="{tmp}/no/grid.txt"), RuntimeError,
         "Unable to write the sprite-sheet description {tmp}/no/grid.txt: No such file or directory"),
        ("frame size of another type", dict(frameSize=(8, 6)), TypeError, None),
    ]

    @pytest.mark.parametrize("name, change, error, message", BAD, ids=[row[0] for row in BAD])
    def test_bad_arguments_are_refused_and_write_nothing(self, tmp_path, name, change, error, message):
        image = grid_sheet(tmp_path, 3, 5)
        arguments = dict(image=image, description=str(tmp_path / "grid.txt"), frameSize=oe.iVec2(8, 6), orientations=8,
                         hotspot=None)
        arguments.update({key: value.format(tmp=tmp_path) if isinstance(value, str) else value
                          for key, value in change.items()})
        before = sorted(os.listdir(tmp_path))
        with pytest.raises(error) as raised:
            oe.UnitAsset.writeGridDescription(**arguments)
        if message is not None:
            assert str(raised.value) == message.format(image=image, tmp=tmp_path)
        assert sorted(os.listdir(tmp_path)) == before


class TestAnimation:
    @pytest.mark.parametrize("count, steps, duration, frame_ms", [
        (50, 10, 0.4, 40),
        (52, 10, 0.4, 40),
        (40, 8, 0.32, 40),
        (7, 1, 0.04, 40),
        (3, 0, 0.0, 0),
    ])
    def test_orientation_groups_and_default_durations(self, window, tmp_path, image, count, steps, duration, frame_ms):
        asset = oe.AnimatedUnitAsset([sheet(tmp_path, image, sprite_lines(count))], [], [])
        asset.load()
        assert asset.getNbSteps(0) == steps
        assert asset.animDurations == [pytest.approx(duration)]
        assert asset.getFrameDurationMs(0) == frame_ms

    def test_default_durations_one_per_path_after_loading(self, window):
        asset = oe.AnimatedUnitAsset(["", ""], [], [0.25])
        asset.load()
        assert asset.animDurations == [pytest.approx(1 / 25), pytest.approx(1 / 25)]
        assert asset.replayDelays == [250, 0]

    def test_given_durations_are_kept(self, window, tmp_path, image):
        asset = oe.AnimatedUnitAsset([sheet(tmp_path, image, sprite_lines(50))], [1.0], [])
        asset.load()
        assert asset.animDurations == [1.0]
        assert asset.getFrameDurationMs(0) == 100

    @pytest.mark.parametrize("query", ["getNbSteps", "getFrameDurationMs", "getReplayDelay", "getAnimDuration"])
    @pytest.mark.parametrize("index", [-1, 2, 2**31 - 1])
    def test_queries_outside_the_lists_are_index_errors(self, window, query, index):
        asset = oe.AnimatedUnitAsset(["", ""], [], [])
        asset.load()
        with pytest.raises(IndexError, match=f"^Animation index {index} is out of range$"):
            getattr(asset, query)(index)

    def test_queries_before_loading(self):
        asset = oe.AnimatedUnitAsset(["", ""], [], [])
        assert asset.getReplayDelay(1) == 0
        with pytest.raises(IndexError, match=re.escape("Animation index 0 is out of range")):
            asset.getNbSteps(0)


class TestSlpLayers:
    def frames(self, n, w=6, h=5):
        palette = slp_writer.load_palette(0)
        frames = []
        for i in range(n):
            img = np.zeros((h, w, 4), np.uint8)
            img[1:4, 1:5] = (*palette[i % 256], 255)
            img[4, :] = (0, 0, 0, 100)
            img[0, i % w] = (30, 0, 0, 0)
            frames.append(slp_writer.Frame(img))
        return frames

    def test_writer_files_load_as_animations(self, window, tmp_path):
        path = tmp_path / "walk.slp"
        slp_writer.write_slp(path, self.frames(40))
        asset = oe.AnimatedUnitAsset([str(path), ""], [], [0.5])
        asset.load()
        assert asset.isLoaded() and asset.textureExists(0)
        assert asset.getNbSteps(0) == 8
        assert asset.getFrameDurationMs(0) == 40
        assert asset.getReplayDelay(0) == 500

    def test_damaged_file_names_itself(self, window, tmp_path):
        path = tmp_path / "cut.slp"
        path.write_bytes(slp_writer.encode_slp(self.frames(3))[:-1])
        with pytest.raises(RuntimeError) as error:
            oe.UnitAsset(str(path)).load()
        assert str(error.value) == (f"Error when processing SLP: {path} \n"
                                    "row 4 of frame 2 runs past the end of the file before its end-of-row command")

    @pytest.mark.parametrize("properties, message", [
        (7, "Error when processing SLP palette: raw 32-bits values not supported yet"),
        (0x70000, "Error when processing SLP: {path} \nCouldn't read palette 458752"),
    ])
    def test_palette_selection_errors(self, window, tmp_path, properties, message):
        path = tmp_path / "bad.slp"
        frames = self.frames(2)
        frames[1].properties = properties
        slp_writer.write_slp(path, frames)
        with pytest.raises(RuntimeError) as error:
            oe.UnitAsset(str(path)).load()
        assert str(error.value) == message.format(path=path)

    def test_empty_file_is_refused(self, window, tmp_path):
        path = tmp_path / "none.slp"
        path.write_bytes(slp_writer.pack_slp([]))
        with pytest.raises(RuntimeError, match=re.escape(f"Error when processing SLP: {path} \nthe file holds no frames")):
            oe.UnitAsset(str(path)).load()


def test_first_load_in_a_fresh_process_needs_the_resource_root_and_a_context(tmp_path):
    # The palette table and the GL context record are process-wide, so this runs on its own.
    script = (
        "import omraengine as oe\n"
        "oe.Context()\n"
        "for asset in (oe.UnitAsset('x.slp'), oe.UnitAsset()):\n"
        "    try:\n        asset.load()\n    except RuntimeError as e:\n        print(e)\n"
    )
    env = {k: v for k, v in os.environ.items() if k != "OMRA_SOURCE_PATH"}
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True, env=env,
                         cwd=tmp_path).stdout
    assert out.splitlines() == [
        "Error loading SLP palettes: OMRA_SOURCE_PATH is not set, so the palette directory cannot be found",
        GL_ERROR,
    ]
