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


# What every checked snippet starts from: a window with a terrain, units on it and a selector.
SCENE = """
    import omraengine as oe

    class Soldier(oe.Unit):
        pass

    window = oe.Window_(oe.iVec2(320, 240))
    terrain = window.create(oe.Heightmap, oe.iVec2(8, 8))
    units = window.create(oe.UnitManager, terrain)
    selector = window.create(oe.UnitSelector, units)
    ui = window.create(oe.UIManager_)
    soldier = units.create(Soldier, oe.UnitAsset(), oe.Vec2(4.0, 4.0))
    """

# Code that runs into a fault at run time, each with the error mypy --strict must report.
WRONG_CODE = {
    "nothing picked used as a unit": ("selector.getSelectableUnit(oe.iVec2(10, 10), 5.0).setTarget(oe.Vec2(1.0, 1.0))",
                                      'Item "None" of "Unit | None" has no attribute "setTarget"'),
    "a selected unit given a wrong value": ('selector.selection[0].speed = "fast"', "Incompatible types in assignment"),
    "a seen unit given a wrong value": ('units.getVisibleUnits(oe.Vec2(4.0, 4.0), 0, 3.0)[0].speed = "fast"',
                                        "Incompatible types in assignment"),
    "a unit's own view given a wrong value": ('soldier.getVisibleUnits()[0].speed = "fast"', "Incompatible types in assignment"),
    "a filter reading what a unit lacks": ("selector.select(oe.iVec4(0, 0, 320, 240), False, lambda unit: unit.health > 0)",
                                           '"Unit" has no attribute "health"'),
    "a filter that takes no unit": ("selector.select(oe.iVec4(0, 0, 320, 240), False, lambda: True)",
                                    'Argument 3 to "select" of "UnitSelector" has incompatible type'),
    "a terrain sent walking": ("units.moveUnitsTo([terrain], oe.Vec2(1.0, 1.0))",
                               'List item 0 has incompatible type "Heightmap"; expected "Unit"'),
    "a gone manager used": ("soldier.manager.getElements()", 'Item "None" of "Manager | None" has no attribute "getElements"'),
    "a gone window used": ("units.window.run(1)", 'Item "None" of "Window_ | None" has no attribute "run"'),
    "a plot made by the unit manager": ('units.create(oe.Plot, "Strength")', 'Value of type variable "UnitT"'),
    "a unit made by the window": ("window.create(oe.Unit, oe.UnitAsset(), oe.Vec2(1.0, 1.0))", 'Value of type variable "ComponentT"'),
}

# Code that is right, with the types mypy must see in it.
RIGHT_CODE = """
    reveal_type(soldier)
    reveal_type(ui.create(oe.Plot, "Strength"))
    reveal_type(units.createAt(Soldier, 0, oe.UnitAsset(), oe.Vec2(1.0, 1.0)))
    reveal_type(selector.selection)
    reveal_type(units.getVisibleUnits(oe.Vec2(4.0, 4.0), 0, 3.0))
    picked = selector.getSelectableUnit(oe.iVec2(10, 10), 5.0)
    if picked is not None:
        picked.setTarget(oe.Vec2(1.0, 1.0))
    selector.select(oe.iVec4(0, 0, 320, 240), False, lambda unit: unit.speed > 1.0)
    units.moveUnitsTo(selector.selection, oe.Vec2(1.0, 1.0))
    units.moveUnitsTo(oe.UnitVector([soldier]), oe.Vec2(1.0, 1.0))
    if (manager := soldier.manager) is not None:
        manager.getElements()
    """


def test_mypy_rejects_wrong_code_and_accepts_right_code(tmp_path):
    files = {}
    for index, (case, (line, _)) in enumerate(WRONG_CODE.items()):
        files[case] = tmp_path / f"wrong_{index}.py"
        files[case].write_text(textwrap.dedent(SCENE) + line + "\n")
    right = tmp_path / "right.py"
    right.write_text(textwrap.dedent(SCENE) + textwrap.dedent(RIGHT_CODE))
    out = mypy("--strict", *(str(path) for path in [*files.values(), right]), cwd=tmp_path).stdout

    def errors(path):
        return [line for line in out.splitlines() if line.startswith(f"{path.name}:") and ": error: " in line]

    missed = {case: errors(files[case]) for case, (_, message) in WRONG_CODE.items()
              if not any(message in line for line in errors(files[case]))}
    assert missed == {}, out
    assert errors(right) == [], out
    revealed = [line.split('Revealed type is ')[1] for line in out.splitlines()
                if line.startswith("right.py:") and "Revealed type is" in line]
    assert revealed == ['"right.Soldier"', '"omraengine.Plot"', '"right.Soldier"', '"list[omraengine.Unit]"',
                        '"list[omraengine.Unit]"'], out
