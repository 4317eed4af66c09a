"""The installed package: a wheel built from this tree, installed into a fresh virtual
environment, runs an example copied to another folder with OMRA_SOURCE_PATH unset, on the
shaders, resources and type stubs it carries, and draws what the in-tree build draws.

The wheel is built once per session into build-wheel/ (kept between sessions, so later builds
are incremental) with the compiler of the build under test, so that ccache serves its objects."""
import os
import pathlib
import shutil
import subprocess
import sys
import textwrap
import venv

import pytest

import omraengine as oe
from pngio import read_png

ROOT = pathlib.Path(__file__).resolve().parent.parent
EXAMPLES = ROOT / "examples"
WHEEL_BUILD_DIR = ROOT / "build-wheel"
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


def outside_the_tree(env):
    """The environment of a user's shell: nothing points at this checkout or its build."""
    return {k: v for k, v in env.items() if k not in ("OMRA_SOURCE_PATH", "PYTHONPATH")}


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    """The Python of a fresh virtual environment holding only the wheel."""
    wheel_dir = tmp_path_factory.mktemp("wheel")
    env = outside_the_tree(os.environ)
    if shutil.which("ccache"):
        env.setdefault("CMAKE_CXX_COMPILER_LAUNCHER", "ccache")
    build = subprocess.run(
        [sys.executable, "-m", "pip", "wheel", str(ROOT), "--no-build-isolation", "--no-deps", "-w", str(wheel_dir),
         "-C", f"build-dir={WHEEL_BUILD_DIR}", "-C", f"cmake.define.CMAKE_CXX_COMPILER={compiler_of_the_tested_build()}"],
        capture_output=True, text=True, env=env, cwd=wheel_dir)
    assert build.returncode == 0, build.stdout[-4000:] + build.stderr[-4000:]
    (wheel,) = wheel_dir.glob("omraengine-*.whl")
    environment = tmp_path_factory.mktemp("venv") / "env"
    venv.create(environment, with_pip=True)
    python = environment / "bin" / "python"
    subprocess.run([str(python), "-m", "pip", "install", "-q", "--no-index", "--no-deps", str(wheel)],
                   check=True, capture_output=True, env=env, timeout=300)
    return python


def run_installed(python, folder, *args, extra_env=None):
    env = outside_the_tree(os.environ) | (extra_env or {})
    return subprocess.run([str(python), *args], capture_output=True, text=True, env=env, cwd=folder, timeout=300)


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
    width, height, pixels = read_png(tmp_path / "installed.png")
    assert (width, height, pixels) == read_png(tmp_path / "tree.png")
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
