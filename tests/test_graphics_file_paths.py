"""File paths from scripts, through every loader that takes one: str, bytes and os.PathLike are
accepted alike, names that are not UTF-8 load and read back without error, and a NUL byte is
refused as Python's open() refuses it, instead of cutting the path short."""
import os
import pathlib

import pytest

import omraengine as oe
import hostile_files

# A name that is not UTF-8: os.listdir gives it as a str with surrogate escapes.
RAW_NAME = b"sprite-\xff\xfe.png"


@pytest.fixture(scope="module")
def window():
    """One window and terrain for the module: building shaders and OpenGL's first mipmap
    generation in a context take a while."""
    context = oe.Context()
    window = oe.Window_(oe.iVec2(320, 240))
    yield window, window.create(oe.Heightmap, oe.iVec2(2, 2))
    del context


@pytest.fixture
def files(tmp_path):
    good = tmp_path / "good.png"
    good.write_bytes(hostile_files.blank_png(4, 4))
    raw = os.fsencode(tmp_path) + b"/" + RAW_NAME
    with open(raw, "wb") as f:
        f.write(hostile_files.blank_png(4, 4))
    description = tmp_path / "good.txt"
    description.write_text("0 0 2 2 1 2\n")
    return good, raw, description


def loader_of(window, name):
    """The loader called `name`."""
    def load_texture(path):
        return window[1].loadTexture(path)

    def asset(path):
        a = oe.UnitAsset(path)
        a.load()
        return a

    def asset_list(path):
        a = oe.UnitAsset([path])
        a.load()
        return a

    def assigned(path):
        a = oe.UnitAsset()
        a.assetPaths = [path]
        a.load()
        return a

    def animated(path):
        a = oe.AnimatedUnitAsset([path], [], [])
        a.load()
        return a

    return {"Texture": oe.Texture, "loadTexture": load_texture, "UnitAsset(path)": asset,
            "UnitAsset([path])": asset_list, "assetPaths =": assigned, "AnimatedUnitAsset": animated}[name]


LOADERS = ["Texture", "loadTexture", "UnitAsset(path)", "UnitAsset([path])", "assetPaths =", "AnimatedUnitAsset"]

# Each form of a path holding a NUL byte: the part before it names a file that exists, and
# "x.png\0.slp" would pick the SLP decoder for a PNG.
NUL_FORMS = {
    "str": lambda good: str(good) + "\0junk",
    "bytes": lambda good: os.fsencode(good) + b"\0junk",
    "PathLike": lambda good: pathlib.Path(str(good) + "\0junk"),
    "suffix": lambda good: str(good) + "\0.slp",
}


@pytest.mark.parametrize("loader", LOADERS)
@pytest.mark.parametrize("form", NUL_FORMS)
def test_nul_bytes_are_refused(window, files, loader, form):
    with pytest.raises(ValueError, match="^embedded null byte$"):
        loader_of(window, loader)(NUL_FORMS[form](files[0]))


# Each form of the same path that is not UTF-8.
RAW_FORMS = {
    "bytes": lambda raw: raw,
    "surrogate-escaped str": os.fsdecode,
    "PathLike": lambda raw: pathlib.Path(os.fsdecode(raw)),
}


@pytest.mark.parametrize("loader", LOADERS)
@pytest.mark.parametrize("form", RAW_FORMS)
def test_names_that_are_not_utf8_load_and_read_back(window, files, loader, form):
    raw = files[1]
    loaded = loader_of(window, loader)(RAW_FORMS[form](raw))
    if isinstance(loaded, oe.Texture):
        assert loaded.filePath == os.fsdecode(raw)
    elif isinstance(loaded, oe.UnitAsset):
        assert loaded.isLoaded()
        assert loaded.assetPaths == [os.fsdecode(raw)]


def test_description_paths_take_the_same_forms(window, files):
    good, raw, description = files
    asset = oe.UnitAsset([raw + b":" + os.fsencode(description)])
    asset.load()
    assert asset.isLoaded()
    assert asset.assetPaths == [os.fsdecode(raw) + ":" + str(description)]


@pytest.mark.parametrize("value", [5, 1.5, None, ["a.png"], oe.iVec2(1, 2)])
def test_other_objects_are_type_errors(window, value):
    with pytest.raises(TypeError):
        oe.Texture(value)
    with pytest.raises(TypeError):
        loader_of(window, "loadTexture")(value)
