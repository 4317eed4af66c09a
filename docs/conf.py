"""The API reference site: `make docs` builds it into build/docs/ with Sphinx, from the docstrings of
the module on the path (the in-tree build or the installed package), the getting-started tutorial,
the README's guides and the examples."""
import pathlib
import sys

import omraengine

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "_ext"))

project = "omraengine"
version = release = omraengine.__version__
extensions = ["sphinx.ext.autodoc", "myst_parser", "omra_reference"]
source_suffix = {".rst": "restructuredtext", ".md": "markdown"}
root_doc = "index"
exclude_patterns = ["_ext"]
html_theme = "alabaster"
html_title = f"omraengine {release}"
# The README and the tutorial link to their sections by their GitHub-style anchors.
myst_heading_anchors = 4
# The README's guides keep their own heading levels (a section's subsections are H3 under the page's H1).
suppress_warnings = ["myst.header"]
# pybind11 writes each signature into the docstring's first line, which autodoc reads as the signature.
autodoc_docstring_signature = True
autodoc_member_order = "bysource"
# Every reference must resolve (the test command builds with -n -W), but those to the standard
# library and numpy, whose inventories an offline build cannot fetch.
nitpicky = True
nitpick_ignore_regex = [("py:class", r"(collections\.abc|os|numpy)\..*")]
