"""Files that claim far more than they hold, and files that are no files, through every loader
of images and sprites: Texture, the terrain's loadTexture, and unit asset layers in each path
form (image, image:description, SLP).

Each must be refused quickly, in little memory, with an error naming the file. The loads run
in one child process under an address-space limit (not under AddressSanitizer, which reserves
terabytes of address space), so a loader that decodes before it checks fails there in a second
instead of filling gigabytes, and one that blocks on a FIFO runs into the child's timeout."""
import json
import os
import pathlib
import select
import subprocess
import sys
import textwrap

import pytest

import hostile_files
import omraengine as oe

ADDRESS_SPACE_LIMIT = 3 << 30
CHILD_TIMEOUT = 60

CHILD = textwrap.dedent(r"""
    import ctypes, json, os, resource, sys
    limit, IMAGE, DESCRIPTION = json.loads(sys.argv[1])
    if "libasan" not in os.environ.get("LD_PRELOAD", ""):
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    import omraengine as oe

    context = oe.Context()
    window = oe.Window_(oe.iVec2(320, 240))
    terrain = window.create(oe.Heightmap, oe.iVec2(2, 2))
    side = ctypes.c_int(0)
    ctypes.CDLL("libGL.so.1").glGetIntegerv(0x0D33, ctypes.byref(side))  # GL_MAX_TEXTURE_SIZE
    print(json.dumps(["max side", side.value]), flush=True)

    def load_asset(paths):
        asset = oe.UnitAsset(paths)
        asset.load()
        return asset.isLoaded()

    loaders = {
        "Texture": oe.Texture,
        "loadTexture": terrain.loadTexture,
        "asset image": load_asset,
        "asset image:description": lambda path: load_asset(path + ":" + DESCRIPTION),
        "asset description": lambda path: load_asset(IMAGE + ":" + path),
        "asset layers": load_asset,
    }
    for line in sys.stdin:
        loader, path = json.loads(line)
        try:
            loaders[loader](path)
            outcome = ["no error", ""]
        except Exception as error:
            outcome = [type(error).__name__, str(error)]
        print(json.dumps([[loader, path], outcome]), flush=True)
""")

SIDE_MESSAGE = "Error loading image {path}: an image of {size} pixels is larger than the {side} pixels per side OpenGL allows"
NOT_REGULAR = "Couldn't open {path}: not a regular file"
IMAGE_LOADERS = ["Texture", "loadTexture", "asset image", "asset image:description"]

# Images: file, expected exception and message. Every image loader must refuse them alike.
IMAGE_CASES = [
    ("png_65535_square_header.png", "RuntimeError", SIDE_MESSAGE.replace("{size}", "65535 x 65535")),
    ("bmp_30000_square_header.bmp", "RuntimeError", SIDE_MESSAGE.replace("{size}", "30000 x 30000")),
    ("jpeg_65535_square_header.jpg", "RuntimeError", SIDE_MESSAGE.replace("{size}", "65535 x 65535")),
    ("wider_than_opengl.png", "RuntimeError", SIDE_MESSAGE.replace("{size}", "{wide} x 1")),
    ("png_4000_square_header.png", "RuntimeError", "Error loading image {path}: the file's 68 bytes cannot hold 4000 x 4000 pixels"),
    ("png_chunks_claiming_2gb.png", "RuntimeError",
     "Error loading image {path}: chunk 1 of the PNG file claims 2147483647 bytes, more than the file holds"),
    ("fifo.png", "RuntimeError", NOT_REGULAR),
]

# SLP layers: a sheet out of proportion to the file, and rows that all share one long stream
# (2000 rows of 4000 bytes: the budget of 65536 + 4 x 2000 sheet pixels + 4 x 20064 file bytes
# runs out in row 38).
SLP_CASES = [
    ("slp_wide_transparent.slp", "RuntimeError",
     "Error when processing SLP: {path} \na sheet of 16384 x 1024 pixels is too large for a file of 4160 bytes"),
    ("slp_shared_stream.slp", "RuntimeError",
     "Error when processing SLP: {path} \ndecoding stopped at row 38 of frame 0: the rows' commands exceed the 153792 "
     "steps a file of this size and sheet may take"),
]

# Sprite-sheet descriptions beside a good image.
DESCRIPTION_CASES = [
    ("/dev/zero", "RuntimeError", "Error loading sprite-sheet description {path}: not a regular file"),
    ("long_line.txt", "RuntimeError", "Error loading sprite-sheet description {path}: line 2 is longer than 1024 bytes"),
    ("huge.txt", "RuntimeError", "Error loading sprite-sheet description {path}: larger than 1048576 bytes"),
    ("fifo.txt", "RuntimeError", "Error loading sprite-sheet description {path}: not a regular file"),
]

# Layers that make one texture array far beyond its budget: each image is small, but every
# layer takes the widest width and the tallest height.
LAYER_CASES = [
    (("png_16384_wide.png", "png_16384_tall.png"), "ValueError",
     "TextureArray of 2 layers of 16384x16384 pixels needs 2048 MiB, more than its budget of 1024 MiB"),
    (("slp_wide_strip.slp", "slp_tall_strip.slp"), "ValueError",
     "TextureArray of 2 layers of 16384x16384 pixels needs 2048 MiB, more than its budget of 1024 MiB"),
]


@pytest.fixture(scope="module")
def outcomes(tmp_path_factory):
    """Runs every case in one child process; returns (max side, {(loader, path): outcome}, paths)."""
    directory = tmp_path_factory.mktemp("untrusted")
    for name, make in hostile_files.FINDINGS.items():
        (directory / name).write_bytes(make())
    image = directory / "good.png"
    image.write_bytes(hostile_files.blank_png(4, 4))
    description = directory / "good.txt"
    description.write_text("0 0 2 2 1 2\n")
    (directory / "long_line.txt").write_text("0 0 2 2 1 2\n" + "1" * 1025 + "\n")
    (directory / "huge.txt").write_text("0 0 2 2 1 2\n" * 100000)
    for fifo in ("fifo.png", "fifo.txt"):
        os.mkfifo(directory / fifo)

    # The widest image OpenGL refuses depends on the driver: the child reports its limit first,
    # so the case is written before the child reads any case.
    child = subprocess.Popen(
        [sys.executable, "-c", CHILD, json.dumps([ADDRESS_SPACE_LIMIT, str(image), str(description)])],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    # A child that never gets as far as its first line (no display, a driver that hangs) must
    # not hang the session: the wait for that line is bounded like the loads themselves.
    ready, _, _ = select.select([child.stdout], [], [], CHILD_TIMEOUT)
    first = child.stdout.readline() if ready else ""
    if not first:
        child.kill()
        child.communicate()
        pytest.fail(f"the loading child reported nothing within {CHILD_TIMEOUT} s")
    side = json.loads(first)[1]
    (directory / "wider_than_opengl.png").write_bytes(hostile_files.blank_png(side + 1, 1))

    requests = [(loader, str(directory / name)) for name, _, _ in IMAGE_CASES for loader in IMAGE_LOADERS]
    requests += [("asset image", str(directory / name)) for name, _, _ in SLP_CASES]
    requests += [("asset description", path if path.startswith("/") else str(directory / path))
                 for path, _, _ in DESCRIPTION_CASES]
    requests += [("asset layers", [str(directory / name) for name in names]) for names, _, _ in LAYER_CASES]
    # The FIFO cases come last: a loader that blocks on them keeps the results of all the others.
    requests.sort(key=lambda request: "fifo" in str(request[1]))
    try:
        out, _ = child.communicate("".join(json.dumps(r) + "\n" for r in requests), timeout=CHILD_TIMEOUT)
    except subprocess.TimeoutExpired:
        child.kill()
        out, _ = child.communicate()
    results = {}
    for line in out.splitlines():
        key, outcome = json.loads(line)
        results[json.dumps(key)] = outcome
    return side, results, directory


def check(outcomes, loader, path, kind, message, **values):
    side, results, _ = outcomes
    key = json.dumps([loader, path])
    assert key in results, f"{loader}({path}) did not finish within {CHILD_TIMEOUT} s"
    expected = message.format(path=path if isinstance(path, str) else "", side=side, wide=side + 1, **values)
    assert results[key] == [kind, expected]


@pytest.mark.parametrize("loader", IMAGE_LOADERS)
@pytest.mark.parametrize("name, kind, message", IMAGE_CASES, ids=[case[0] for case in IMAGE_CASES])
def test_images_are_refused_before_decoding(outcomes, loader, name, kind, message):
    check(outcomes, loader, str(outcomes[2] / name), kind, message)


@pytest.mark.parametrize("name, kind, message", SLP_CASES, ids=[case[0] for case in SLP_CASES])
def test_sprite_files_cost_in_proportion_to_what_they_hold(outcomes, name, kind, message):
    check(outcomes, "asset image", str(outcomes[2] / name), kind, message)


@pytest.mark.parametrize("name, kind, message", DESCRIPTION_CASES, ids=[case[0] for case in DESCRIPTION_CASES])
def test_descriptions_are_regular_files_of_bounded_lines(outcomes, name, kind, message):
    check(outcomes, "asset description", name if name.startswith("/") else str(outcomes[2] / name), kind, message)


@pytest.mark.parametrize("names, kind, message", LAYER_CASES, ids=["png", "slp"])
def test_texture_array_beyond_its_budget_is_refused(outcomes, names, kind, message):
    check(outcomes, "asset layers", [str(outcomes[2] / name) for name in names], kind, message)


def test_the_child_saw_a_texture_limit(outcomes):
    assert outcomes[0] >= 1024  # OpenGL 3.3 promises at least this much


@pytest.mark.parametrize("name", ["rgba.png", "gradient.bmp", "grey.jpg"])
def test_real_images_of_each_format_still_load(window, name):
    # Small real files of the three formats the engine reads, from the fuzz seed corpus.
    path = pathlib.Path(__file__).resolve().parent.parent / "fuzz" / "corpus" / "image" / name
    asset = oe.AnimatedUnitAsset([str(path)], [], [])
    asset.load()
    assert asset.isLoaded()
    assert asset.getNbSteps(0) == 1  # one sprite: the whole image
