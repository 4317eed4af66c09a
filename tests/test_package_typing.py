"""The type stubs generated from the module at build time: the examples pass mypy --strict
against them, they match the module (mypy's stubtest), and an editor sees the engine's types."""
import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

import omraengine as oe

pytestmark = [
    pytest.mark.no_display,
    pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                       reason="a plain interpreter cannot import the sanitizer build, so it has no stubs"),
]

ROOT = pathlib.Path(__file__).resolve().parent.parent
STUBS = pathlib.Path(oe.__file__).resolve().parent / "stubs"
# pybind11 makes every class with its own metaclass, which no stub can name: the one difference
# stubtest reports for each class and that is not a fault.
METACLASS = "is inconsistent, metaclass differs"


def mypy(*args, cwd=ROOT):
    env = dict(os.environ, MYPYPATH=str(STUBS))
    return subprocess.run([sys.executable, "-m", "mypy", "--config-file", str(ROOT / "pyproject.toml"), *args],
                          capture_output=True, text=True, env=env, cwd=cwd, timeout=280)


def test_the_build_generated_the_stubs():
    assert sorted(p.name for p in (STUBS / "omraengine").iterdir()) == ["__init__.pyi", "imgui.pyi", "py.typed"]


def test_the_examples_pass_mypy_strict():
    result = mypy("examples")
    assert result.returncode == 0, result.stdout + result.stderr


def test_the_stubs_match_the_module():
    env = dict(os.environ, MYPYPATH=str(STUBS))
    result = subprocess.run([sys.executable, "-m", "mypy.stubtest", "omraengine", "--mypy-config-file",
                             str(ROOT / "pyproject.toml"), "--allowlist", str(ROOT / "tests" / "stubtest_allowlist.txt")],
                            capture_output=True, text=True, env=env, cwd=ROOT, timeout=280)
    errors = [line for line in result.stdout.splitlines() if line.startswith("error: ")]
    assert errors, "stubtest reports each class's metaclass: an empty report means it checked nothing"
    assert [line for line in errors if not line.endswith(METACLASS)] == [], result.stdout


def test_an_editor_sees_the_engine_types(tmp_path):
    game = tmp_path / "game.py"
    game.write_text(textwrap.dedent("""
        import logging
        import omraengine as oe

        window = oe.Window_(oe.iVec2(320, 240))
        terrain = window.create(oe.Heightmap, oe.iVec2(8, 8))
        reveal_type(terrain)
        reveal_type(window.create(oe.UnitManager, terrain))
        reveal_type(oe.imgui.begin("Settings"))
        oe.setLogHandler(logging.getLogger("omraengine").log)
        oe.setLogLevel("loud")
        """))
    out = mypy(str(game), cwd=tmp_path).stdout
    assert 'Revealed type is "omraengine.Heightmap"' in out
    assert 'Revealed type is "omraengine.UnitManager"' in out
    assert 'Revealed type is "tuple[bool, bool]"' in out
    # A wrong argument is caught before the game runs.
    assert 'error: Argument 1 to "setLogLevel" has incompatible type "str"' in out
    assert out.count("error:") == 1, out
