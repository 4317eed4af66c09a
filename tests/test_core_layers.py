"""The one-way layers of src/: the checker CI runs, on the engine's own tree and on small trees
that break each rule."""
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
CHECKER = ROOT / "tools" / "check_layers.py"

pytestmark = pytest.mark.no_display


def check(source_dir):
    result = subprocess.run([sys.executable, str(CHECKER), str(source_dir)], capture_output=True, text=True)
    return result.returncode, result.stdout.splitlines()


def tree(tmp_path, files):
    for name, text in files.items():
        path = tmp_path / "src" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return tmp_path / "src"


def test_the_engine_tree_keeps_its_layers():
    status, lines = check(ROOT / "src")
    assert (status, lines) == (0, ["layers: every include runs down, no circle"])


@pytest.mark.parametrize("files, fault", [
    ({"graphics/program.cpp": '#include "core/window.h"\n', "core/window.h": ""},
     'src/graphics/program.cpp:1: includes "core/window.h": graphics/ may not include core/'),
    ({"terrain/camera.cpp": '#include <vector>\n#include "units/unit.h"\n', "units/unit.h": ""},
     'src/terrain/camera.cpp:2: includes "units/unit.h": terrain/ may not include units/'),
    ({"ui/plot.cpp": '#include "units/unit_math.h"\n', "units/unit_math.h": ""},
     'src/ui/plot.cpp:1: includes "units/unit_math.h": ui/ may not include units/'),
    ({"units/selector.cpp": '  #  include "ui/ui_manager.h"\n', "ui/ui_manager.h": ""},
     'src/units/selector.cpp:1: includes "ui/ui_manager.h": units/ may not include ui/'),
    ({"core/delegate.h": "#include <pybind11/pybind11.h>\n"},
     "src/core/delegate.h:1: includes <pybind11/pybind11.h>: only the script layer may include the interpreter"),
    ({"units/unit.cpp": "#include <Python.h>\n"},
     "src/units/unit.cpp:1: includes <Python.h>: only the script layer may include the interpreter"),
    ({"core/a.h": '#include "core/b.h"\n', "core/b.h": '#include "core/c.h"\n', "core/c.h": '#include "core/a.h"\n'},
     "include circle: core/a.h -> core/b.h -> core/c.h -> core/a.h"),
    ({"extras/thing.h": ""}, "src/extras/thing.h: folder 'extras' has no place in the layers"),
], ids=["graphics to core", "terrain to units", "ui to units", "units to ui", "pybind11 in core", "Python.h in units",
        "circle", "unknown folder"])
def test_each_rule_is_enforced(tmp_path, files, fault):
    status, lines = check(tree(tmp_path, files))
    assert status == 1
    assert lines[0] == fault
    assert lines[-1].startswith("1 layering fault(s)")


def test_includes_that_run_down_pass(tmp_path):
    files = {
        "base/log.h": "#include <string>\n",
        "core/window.h": '#include "base/log.h"\n#include "graphics/gl.h"\n',
        "graphics/gl.h": "",
        "script/module.cpp": '#include <pybind11/pybind11.h>\n#include "units/unit.h"\n#include "ui/ui.h"\n',
        "units/unit.h": '#include "terrain/grid.h"\n#include "core/window.h"\n',
        "terrain/grid.h": '#include "input/hook.h"\n',
        "input/hook.h": "",
        "ui/ui.h": '#include "core/window.h"\n',
    }
    assert check(tree(tmp_path, files)) == (0, ["layers: every include runs down, no circle"])
