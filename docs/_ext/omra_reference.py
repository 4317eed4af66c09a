"""The reference's pages by subsystem: `.. omra-subsystem:: Title` documents the module's public names
that SUBSYSTEMS gives that title, each as autodoc would. A public name no subsystem holds, or a
listed name the module lacks, is a warning, which the -W build makes an error."""
import ast
import pathlib
import re
import types
import typing

from docutils import nodes
from docutils.statemachine import StringList
from sphinx.util import logging
from sphinx.util.docutils import SphinxDirective
from sphinx.util.nodes import nested_parse_with_titles

import omraengine

LOG = logging.getLogger(__name__)
EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"

# Title: (what the page opens with, the names it documents as regular expressions).
SUBSYSTEMS = {
    "Core and windows": ("The engine's context, its windows and their components, the camera, logging and resources.",
                         ["Context", "Window_", "Component", "ComponentT", "Camera", "CURSOR_.*", "ManagedElement",
                          "Manager", "ElementT", "TestManagedElement", "TestManager", "TestElementT",
                          "resourceRoot", "setLogLevel", "getLogLevel", "setLogHandler"]),
    "Maths": ("Vectors of floats, signed and unsigned integers, and the functions on them; colours.",
              ["[iu]?Vec[234]", "length", "length2", "distance", "distance2", "dot", "orientedAngle", "Color"]),
    "Time and timers": ("The simulation's clocks, delegates and timers.",
                        ["Clock", "Chrono", "Delegate", "Timer", "TimerManager"]),
    "Input": ("Events, listeners, the engine's gestures, and SDL's event types, key codes, key modifiers and mouse "
              "buttons as module constants.",
              ["SDL_Event", "EventListener_", "EventManager", "ListenerT", "EVENT_.*", "QUIT", "KEYDOWN", "KEYUP",
               "MOUSEMOTION", "MOUSEBUTTONDOWN", "MOUSEBUTTONUP", "MOUSEWHEEL", "TEXTINPUT", "WINDOWEVENT",
               "K_.*", "KMOD_.*", "BUTTON_.*"]),
    "Terrain and drawing": ("The heightmap, its selector and camera, textures and drawing in the world.",
                            ["Heightmap", "HeightmapSelector", "HeightmapCamera", "WorldOverlay", "Texture"]),
    "Units": ("Unit assets, units, their manager and selector, and formations.",
              ["UnitAsset", "AnimatedUnitAsset", "Unit", "UnitVector", "UnitManager", "UnitT", "UnitSelector",
               "FORMATION_.*"]),
    "Fog of war and the minimap": ("What each side sees, and the map of it.", ["FogOfWar", "Minimap"]),
    "Sound": ("Sounds, their channels and the audio output.", ["SoundChannel", "Sound", "Audio", "audio"]),
    "Save games": ("Snapshots of the simulation, in memory and as bytes.", ["Snapshot"]),
    "Multiplayer": ("Deterministic lockstep between processes over ENet.", ["NetSession", "NetRelay", "NET_MAX_PAYLOAD"]),
    "User interface": ("The Dear ImGui interface: its manager, elements, in-game text, images and plots.",
                       ["UIManager_", "UIElement", "InGameText", "UIElementT", "image", "image_button",
                        "image_button_fixed_ratio", "Plot", "DebugFPS"]),
    "Dear ImGui widgets": ("The submodule omraengine.imgui: Dear ImGui's widgets for UIElement.buildFrame.", ["imgui"]),
}


# The docstrings are plain text for help(): a name ending in an underscore (Window_, UIManager_)
# would read as a hyperlink reference in reST, and a lone * (*args) as the start of emphasis.
PLAIN_TEXT_MARKUP = re.compile(r"(?<=\w)_(?!\w)|\*")


def as_plain_text(text):
    return PLAIN_TEXT_MARKUP.sub(lambda match: "\\" + match.group(0), text)


def escape_docstring(app, what, name, obj, options, lines):
    if what in ("class", "function", "method", "property") and not any(line.strip() for line in lines):
        LOG.warning(f"{name} has no docstring")
    lines[:] = [as_plain_text(line) for line in lines]


def public_names(module):
    return [name for name in vars(module) if not name.startswith("_")]


def names_of(patterns, names):
    return [name for name in names if any(re.fullmatch(pattern, name) for pattern in patterns)]


def documenting(module_name, name, value):
    """The reST lines that document one public name (the directives without autodoc's take it in
    the page's current module)."""
    qualified = f"{module_name}.{name}"
    if isinstance(value, types.ModuleType):
        # autodoc finds no constants in an extension module: each name is documented here.
        lines = [f".. py:module:: {qualified}", "", *as_plain_text(value.__doc__).splitlines(), ""]
        for member in public_names(value):
            lines += documenting(qualified, member, getattr(value, member))
        return lines
    if isinstance(value, type):
        return [f".. autoclass:: {qualified}", "   :members:", "   :undoc-members:", ""]
    if callable(value):
        return [f".. autofunction:: {qualified}", ""]
    if isinstance(value, typing.TypeVar):
        # Signatures name it as a type.
        return [f".. py:class:: {name}", "", "   A type variable of the type stubs.", ""]
    if isinstance(value, int):
        return [f".. py:data:: {name}", f"   :value: {value}", ""]
    return [f".. autodata:: {qualified}", "   :no-value:", ""]


class Subsystem(SphinxDirective):
    required_arguments = 1
    final_argument_whitespace = True

    def run(self):
        title = self.arguments[0]
        if title not in SUBSYSTEMS:
            LOG.warning(f"no subsystem called {title!r}", location=self.get_location())
            return []
        summary, patterns = SUBSYSTEMS[title]
        # Signatures name the module's types without the module.
        lines = [".. py:currentmodule:: omraengine", "", summary, ""]
        for name in names_of(patterns, public_names(omraengine)):
            lines += documenting("omraengine", name, getattr(omraengine, name))
        node = nodes.container()
        self.state.nested_parse(StringList(lines, source=f"<subsystem {title}>"), self.content_offset, node)
        return node.children


class Examples(SphinxDirective):
    """Every runnable example: what its docstring says, and its picture where docs/images has one."""

    def run(self):
        lines = []
        for path in sorted(EXAMPLES.glob("*.py")):
            source = path.read_text()
            if 'if __name__ == "__main__":' not in source:
                continue
            lines += [path.name, "-" * len(path.name), ""]
            lines += [f"``examples/{path.name}``: {as_plain_text(ast.get_docstring(ast.parse(source)))}", ""]
            picture = pathlib.Path(self.env.srcdir) / "images" / f"{path.stem}.png"
            if picture.is_file():
                lines += [f".. image:: /images/{picture.name}", f"   :alt: What {path.name} draws", ""]
        node = nodes.container()
        nested_parse_with_titles(self.state, StringList(lines, source="<examples>"), node)
        return node.children


def check_grouping(app):
    names = public_names(omraengine)
    grouped = set()
    for title, (_, patterns) in SUBSYSTEMS.items():
        found = names_of(patterns, names)
        for pattern in patterns:
            if not any(re.fullmatch(pattern, name) for name in names):
                LOG.warning(f"subsystem {title!r} lists {pattern!r}, which the module lacks")
        grouped.update(found)
    for name in names:
        if name not in grouped:
            LOG.warning(f"omraengine.{name} is in no subsystem of the reference (docs/_ext/omra_reference.py)")


def setup(app):
    app.add_directive("omra-subsystem", Subsystem)
    app.add_directive("omra-examples", Examples)
    app.connect("builder-inited", check_grouping)
    app.connect("autodoc-process-docstring", escape_docstring)
    return {"parallel_read_safe": True}
