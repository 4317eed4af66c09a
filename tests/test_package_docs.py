"""The API reference site (`make docs`): Sphinx builds it from the module's docstrings with every
warning an error, and every public name of the module, its classes' members and the imgui
submodule appear in it, grouped by subsystem."""
import os
import pathlib
import subprocess
import sys
import types

import pytest
from sphinx.util.inventory import InventoryFile

import omraengine as oe
import omraengine.imgui as imgui
from test_core_module_docs import documented_names

pytestmark = [
    pytest.mark.no_display,
    pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                       reason="a plain interpreter cannot import the sanitizer build that Sphinx reads"),
]

ROOT = pathlib.Path(__file__).resolve().parent.parent
# What `make docs` runs, with a line of Python first that the guard cases below fill in.
BUILD = "import sys, omraengine; {change}; from sphinx.cmd.build import main; sys.exit(main(sys.argv[1:]))"


def sphinx(out, change="pass"):
    env = dict(os.environ, PYTHONPATH=str(pathlib.Path(oe.__file__).resolve().parent))
    return subprocess.run([sys.executable, "-c", BUILD.format(change=change), "-b", "html", "-n", "-W", "--keep-going",
                           "-q", str(ROOT / "docs"), str(out)], capture_output=True, text=True, env=env, cwd=ROOT, timeout=280)


@pytest.fixture(scope="module")
def site(tmp_path_factory):
    out = tmp_path_factory.mktemp("docs")
    result = sphinx(out)
    assert result.returncode == 0 and not result.stderr, result.stderr[-4000:]
    return out


def test_every_public_name_appears_in_the_reference(site):
    with open(site / "objects.inv", "rb") as f:
        inventory = InventoryFile.load(f, "", os.path.join)
    documented = {name for entries in inventory.values() for name in entries}
    # The pure-Python submodules (omraengine.envs, omraengine.relay) are attributes of the module
    # once imported, as earlier tests do; they have guides of their own, not reference pages.
    public = {f"omraengine.{name}" for name, value in vars(oe).items()
              if not name.startswith("_") and (not isinstance(value, types.ModuleType) or value is imgui)}
    public |= {f"omraengine.imgui.{name}" for name in vars(imgui) if not name.startswith("_")}
    public |= {name for module in (oe, imgui) for name, _, _ in documented_names(module) if not name.endswith(".__init__")}
    assert len(public) > 600
    assert sorted(public - documented) == []


@pytest.mark.parametrize("change, message", [
    ("omraengine.Ungrouped = 1",
     "omraengine.Ungrouped is in no subsystem of the reference"),
    ("omraengine.Context.__doc__ = None",
     "omraengine.Context has no docstring"),
    ("omraengine.Context.__doc__ = 'Made by :class:`omraengine.Nowhere`.'",
     "py:class reference target not found: omraengine.Nowhere"),
    ("omraengine.Context.__doc__ = 'Starts ``a literal it never ends.'",
     "Inline literal start-string without end-string"),
], ids=["an ungrouped name", "a class without a docstring", "a broken reference", "invalid markup"])
def test_a_fault_in_the_docstrings_fails_the_build(tmp_path, change, message):
    result = sphinx(tmp_path, change)
    assert result.returncode != 0
    assert message in result.stderr, result.stderr[-4000:]


def test_the_pages_teach_and_show(site):
    pages = {path.relative_to(site).as_posix() for path in site.rglob("*.html")}
    assert {"getting-started.html", "examples.html", "guides/using-the-module.html", "guides/sound.html",
            "reference/core-and-windows.html", "reference/units.html", "reference/dear-imgui-widgets.html"} <= pages
    examples = (site / "examples.html").read_text()
    assert 'src="_images/tutorial_03_units.png"' in examples
    assert "examples/skirmish.py" in examples
    assert "Reading input" in (site / "guides" / "using-the-module.html").read_text()
