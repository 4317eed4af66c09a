"""The installed package: a wheel built from this tree and repaired by auditwheel, installed into a
fresh virtual environment, loads the shared libraries it carries, runs an example copied to another
folder with OMRA_SOURCE_PATH unset, on the shaders, resources and type stubs it carries, and draws
what the in-tree build draws.

The wheel is built once per session into build-wheel/ (kept between sessions, so later builds
are incremental) with the compiler of the build under test, so that ccache serves its objects."""
import importlib.resources
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import textwrap
import tomllib
import venv

import pytest

import omraengine as oe
from build_wheel import build_wheel, outside_the_tree
from support import screenshot_pixels

ROOT = pathlib.Path(__file__).resolve().parent.parent
EXAMPLES = ROOT / "examples"
WHEEL_BUILD_DIR = ROOT / "build-wheel"
VERSION = tomllib.loads((ROOT / "pyproject.toml").read_text())["project"]["version"]
# The dynamic loader, which goes with libc.
LOADER = "ld-linux-x86-64.so.2"
SKIRMISH = ["--steps", "60", "--units", "40", "--render-every", "0"]

pytestmark = [
    # A wheel build from scratch on a loaded two-core machine takes minutes.
    pytest.mark.timeout(1800),
    pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                       reason="the wheel is a Release build: it is tested with the Release build"),
]


def compiler_of_the_tested_build():
    cache = pathlib.Path(oe.__file__).resolve().parent / "CMakeCache.txt"
    for line in cache.read_text().splitlines():
        if line.startswith("CMAKE_CXX_COMPILER:"):
            return line.split("=", 1)[1]
    raise AssertionError(f"no compiler in {cache}")


@pytest.fixture(scope="module")
def wheel(tmp_path_factory):
    """The repaired wheel, as `make wheel` makes it; the wheel as built lies in raw/ beside it."""
    return build_wheel(tmp_path_factory.mktemp("wheel"), WHEEL_BUILD_DIR, compiler_of_the_tested_build())


@pytest.fixture(scope="module")
def installed(wheel, tmp_path_factory):
    """The Python of a fresh virtual environment holding only the repaired wheel."""
    environment = tmp_path_factory.mktemp("venv") / "env"
    venv.create(environment, with_pip=True)
    python = environment / "bin" / "python"
    subprocess.run([str(python), "-m", "pip", "install", "-q", "--no-index", "--no-deps", str(wheel)],
                   check=True, capture_output=True, env=outside_the_tree(os.environ), timeout=300)
    return python


def run_installed(python, folder, *args, extra_env=None):
    env = outside_the_tree(os.environ) | (extra_env or {})
    return subprocess.run([str(python), *args], capture_output=True, text=True, env=env, cwd=folder, timeout=300)


def linked_libraries(module):
    """{soname: path} of every shared library the dynamic loader resolves for `module`, as ldd lists
    them (the loader itself and the kernel's vDSO have no soname to resolve)."""
    listing = subprocess.run(["ldd", str(module)], capture_output=True, text=True, check=True).stdout
    assert "not found" not in listing, listing
    return {name: pathlib.Path(path) for name, path in re.findall(r"^\s*(\S+) => (\S+) \(0x", listing, re.MULTILINE)}


def needed_libraries(module):
    """The sonames `module` itself names (its ELF NEEDED entries)."""
    dynamic = subprocess.run(["readelf", "-d", str(module)], capture_output=True, text=True, check=True).stdout
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[(\S+)\]", dynamic))


def carried_libraries(module, linked, system):
    """The sonames reached from `module` through libraries the policy does not leave to the system:
    those the wheel must carry. (What only a system library needs is the system's.)"""
    carried, todo = set(), [module]
    while todo:
        for name in needed_libraries(todo.pop()) - system - {LOADER}:
            if name not in carried:
                carried.add(name)
                todo.append(linked[name])
    return carried


def left_to_the_system(wheel):
    """The sonames the manylinux policy of the wheel's platform tag leaves to the system."""
    policy = wheel.name.removesuffix(".whl").split("-")[-1].removesuffix("_x86_64")
    policies = json.loads((importlib.resources.files("auditwheel.policy") / "manylinux-policy.json").read_text())
    (allowed,) = [p["lib_whitelist"] for p in policies if p["name"] == policy]
    return set(allowed)


def bundled_copy(soname, folder):
    """How auditwheel names its copy of `soname`: a hash after the name's first part."""
    return re.compile(re.escape(str(folder / soname.split(".")[0])) + r"-[0-9a-f]{8}\.")


def test_the_wheel_has_the_platform_tag_auditwheel_gives_here(wheel):
    shown = subprocess.run([sys.executable, "-m", "auditwheel", "show", str(next((wheel.parent / "raw").glob("*.whl")))],
                           capture_output=True, text=True, check=True).stdout
    (tag,) = re.findall(r'constrains the platform tag to\s+"(manylinux_\d+_\d+_x86_64)"', shown)
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    assert wheel.name == f"omraengine-{VERSION}-{python}-{python}-{tag}.whl"


def test_the_installed_module_loads_its_libraries_from_the_wheel(wheel, installed, tmp_path):
    # What the module links is read from the in-tree build, so that a library the engine starts
    # to link is expected in the wheel without this test naming it.
    tree_module = pathlib.Path(oe.__file__)
    linked, system = linked_libraries(tree_module), left_to_the_system(wheel)
    carried = carried_libraries(tree_module, linked, system)
    direct = needed_libraries(tree_module) - system - {LOADER}
    assert {"libSDL2-2.0.so.0", "libSDL2_image-2.0.so.0", "libSDL2_mixer-2.0.so.0", "libepoxy.so.0",
            "libfreetype.so.6", "libmd4c.so.0"} <= direct <= carried
    script = ("import omraengine, pathlib; print(pathlib.Path(omraengine.__file__).parent.parent / 'omraengine.libs');"
              "print(open('/proc/self/maps').read())")
    result = run_installed(installed, tmp_path, "-c", script)
    assert result.returncode == 0, result.stderr
    folder, maps = result.stdout.split("\n", 1)
    folder = pathlib.Path(folder)
    # The loaded objects of the running process: every mapped file.
    loaded = {fields[5] for fields in (line.split(None, 5) for line in maps.splitlines()) if len(fields) == 6}
    for name in sorted(carried):
        copies = [path for path in loaded if bundled_copy(name, folder).match(path)]
        assert len(copies) == 1, f"{name}: {copies} from the wheel"
    # What the module names comes from the wheel alone. (A library the system's libX11 needs, such
    # as libxcb, is loaded twice: the system's copy for libX11, the wheel's for SDL.)
    for name in sorted(direct):
        others = [path for path in loaded if pathlib.Path(path).name.startswith(name)]
        assert not others, f"{name} also comes from {others}"
    for name in sorted(system & set(linked)):
        assert not any(bundled_copy(name, folder).match(path) for path in loaded), f"{name} is the system's"
        assert str(linked[name].resolve()) in loaded, f"{name} comes from {linked[name]}"


def test_the_first_tutorial_runs_from_another_folder_as_in_the_tree(installed, tmp_path):
    folder = tmp_path / "tutorial"
    folder.mkdir()
    for name in ("tutorial_01_window.py", "tutorial_run.py", "checkout.py"):
        shutil.copy(EXAMPLES / name, folder)
    result = run_installed(installed, folder, "tutorial_01_window.py", "--frames", "3", "--screenshot",
                           str(tmp_path / "installed.png"))
    assert result.returncode == 0, result.stderr
    subprocess.run([sys.executable, str(EXAMPLES / "tutorial_01_window.py"), "--frames", "3", "--screenshot",
                    str(tmp_path / "tree.png")], capture_output=True, cwd=ROOT, env=dict(os.environ), timeout=300, check=True)
    width, height, pixels = screenshot_pixels(tmp_path / "installed.png")
    assert (width, height, pixels) == screenshot_pixels(tmp_path / "tree.png")
    assert len({pixels[i:i + 3] for i in range(0, len(pixels), 4)}) > 5, "the greeting window is drawn"


def test_the_module_reports_the_version_pyproject_gives():
    assert oe.__version__ == VERSION


def test_the_installed_module_reports_the_version_of_its_wheel(installed, tmp_path):
    script = "import importlib.metadata, omraengine; print(omraengine.__version__, importlib.metadata.version('omraengine'))"
    assert run_installed(installed, tmp_path, "-c", script).stdout == f"{VERSION} {VERSION}\n"


def test_an_installed_example_draws_what_the_tree_draws(installed, tmp_path):
    game = tmp_path / "game"
    game.mkdir()
    for name in ("skirmish.py", "demo_units.py", "checkout.py"):
        shutil.copy(EXAMPLES / name, game)
    result = run_installed(installed, game, "skirmish.py", *SKIRMISH, "--screenshot", str(tmp_path / "installed.png"))
    assert result.returncode == 0, result.stderr

    in_tree = subprocess.run([sys.executable, str(EXAMPLES / "skirmish.py"), *SKIRMISH, "--screenshot",
                              str(tmp_path / "tree.png")], capture_output=True, text=True, cwd=ROOT,
                             env=dict(os.environ, OMRA_SOURCE_PATH=str(ROOT)), timeout=300, check=True)
    assert result.stdout == in_tree.stdout  # the same match, to the hash of every soldier's state
    width, height, pixels = screenshot_pixels(tmp_path / "installed.png")
    assert (width, height, pixels) == screenshot_pixels(tmp_path / "tree.png")
    # Something was drawn: the field's grass and the soldiers.
    colours = {tuple(pixels[i:i + 3]) for i in range(0, len(pixels), 4)}
    assert len(colours) > 20


def test_the_package_carries_its_resources_stubs_and_marker(installed, tmp_path):
    script = "import omraengine, pathlib; print(pathlib.Path(omraengine.__file__).parent); print(omraengine.resourceRoot())"
    package, root = run_installed(installed, tmp_path, "-c", script).stdout.split()
    package = pathlib.Path(package)
    assert root == str(package)
    shipped = {str(p.relative_to(package)) for p in package.rglob("*") if p.is_file()}
    tree = {str(p.relative_to(ROOT)) for folder in ("shaders", "res") for p in (ROOT / folder).rglob("*") if p.is_file()}
    assert tree <= shipped
    assert {"__init__.pyi", "imgui.pyi", "py.typed"} <= shipped


def test_omra_source_path_wins_over_the_installed_resources(installed, tmp_path):
    # An empty folder named by the variable is where the engine looks, and finds nothing.
    empty = tmp_path / "elsewhere"
    empty.mkdir()
    for name in ("skirmish.py", "demo_units.py", "checkout.py"):
        shutil.copy(EXAMPLES / name, tmp_path)
    root = run_installed(installed, tmp_path, "-c", "import omraengine; print(omraengine.resourceRoot())",
                         extra_env={"OMRA_SOURCE_PATH": str(empty)})
    assert root.stdout == f"{empty}\n"
    result = run_installed(installed, tmp_path, "skirmish.py", "--steps", "1", "--units", "1", "--render-every", "0",
                           extra_env={"OMRA_SOURCE_PATH": str(empty)})
    assert result.returncode != 0
    assert f"{empty}/shaders/" in result.stderr or f"{empty}/res/" in result.stderr, result.stderr


def test_mypy_finds_the_installed_stubs(installed, tmp_path):
    game = tmp_path / "game.py"
    game.write_text("import omraengine as oe\nreveal_type(oe.Window_(oe.iVec2(320, 240)).create(oe.UnitSelector))\n")
    result = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--python-executable", str(installed),
                             "--no-incremental", str(game)], capture_output=True, text=True, cwd=tmp_path,
                            env=outside_the_tree(os.environ), timeout=280)
    assert 'Revealed type is "omraengine.UnitSelector"' in result.stdout, result.stdout


def test_every_example_runs_from_the_installed_package(installed, tmp_path):
    from test_examples_gallery import SHORT_RUNS, WITHOUT_SCREENSHOT
    examples = tmp_path / "examples"
    shutil.copytree(EXAMPLES, examples, ignore=shutil.ignore_patterns("__pycache__"))
    for name, args in sorted(SHORT_RUNS.items()):
        shot = [] if name in WITHOUT_SCREENSHOT else ["--screenshot", str(tmp_path / f"{name}.png")]
        result = run_installed(installed, examples, name, *args, *shot)
        assert result.returncode == 0, f"{name}: {result.stderr[-2000:]}"
    game = run_installed(installed, examples, "game", "--autoplay", "--steps", "60", "--render-every", "30",
                         "--screenshots", str(tmp_path / "game"))
    assert game.returncode == 0, game.stderr[-2000:]
    assert game.stdout.startswith("Winner: nobody (a draw); soldiers left: Blue 20, Red 20\n")  # too early for a fight
    assert (tmp_path / "game" / "game-end.png").is_file()


def test_the_relay_runs_from_the_installed_package(installed, tmp_path):
    """The package's pure-Python submodules are installed beside the module: the relay's command
    line runs, and listens."""
    result = run_installed(installed, tmp_path, "-m", "omraengine.relay", "--help")
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("usage: python -m omraengine.relay") and "--players" in result.stdout
    refused = run_installed(installed, tmp_path, "-m", "omraengine.relay", "--port", "0", "--players", "1")
    assert refused.returncode == 2 and "A match has from 2 to 16 players, not 1" in refused.stderr
