"""A child program that runs omraengine.imgui calls in the buildFrame of UI elements, each episode
in a fresh window and UI manager, so that a call Dear ImGui aborts on ends this process and not
the test that started it.

`python3 imgui_calls.py fuzz SEED EPISODES FRAMES CALLS` plays EPISODES episodes of FRAMES frames
of CALLS random calls each, and prints every call, as Python source, before making it: the output
of a process that Dear ImGui aborted ends with the call that killed it. Each binding is called
with random values of the types its signature names: NaN, infinities, huge and negative
magnitudes, NUL bytes, empty strings, flags beyond the known ones; opening and closing calls come
out of order as often as in order, and some frames leave scopes open. Refusals (ValueError,
RuntimeError, IndexError, TypeError) are what the binding is for; any other exception, or a
process that dies, is a fault. The last line is "# done".

`python3 imgui_calls.py cases` reads a JSON list of cases from its input, each a list of frames
of source lines (with `imgui`, `oe` and `element` in scope), plays each case as an episode and
prints, for each, a JSON line with the first error it raised: [type name, message], or null.
"""
import json
import math
import random
import re
import sys

import omraengine as oe
from omraengine import imgui
from support import run_frames

EXPECTED_REFUSALS = (ValueError, RuntimeError, IndexError, TypeError)

# Opening call -> closing call, and which results mean the scope was opened.
OPENED_WHEN = {
    "begin": ("end", lambda result: True),
    "begin_child": ("end_child", lambda result: True),
    "begin_group": ("end_group", lambda result: True),
    "begin_tooltip": ("end_tooltip", lambda result: True),
    "push_item_width": ("pop_item_width", lambda result: True),
    "push_id": ("pop_id", lambda result: True),
    "push_style_color": ("pop_style_color", lambda result: True),
    "begin_menu_bar": ("end_menu_bar", bool),
    "begin_menu": ("end_menu", bool),
    "begin_combo": ("end_combo", bool),
    "tree_node": ("tree_pop", bool),
    "begin_popup": ("end_popup", bool),
    "begin_popup_modal": ("end_popup", lambda result: result[0]),
    "begin_table": ("end_table", bool),
}

CLOSING_CALLS = {closing for closing, _ in OPENED_WHEN.values()}

FLOATS = [0.0, 1.0, -1.0, 0.5, 2.0, 10.0, 100.0, 493.0, 1000.0, -1000.0, 1e6, -1e6, 1e7, 1e12, 3e38, -3e38,
          3.4028234e38, 1e-45, -0.0, math.nan, math.inf, -math.inf]
INTS = [0, 1, -1, 2, 3, 7, 63, 64, 65, 255, 1000, -1000, 2 ** 31 - 1, -2 ** 31, 2 ** 40]
NAMES = ["w", "a", "b", "##x", "###y", "a##b", "%s%n", "é漢", "p"]
STRINGS = NAMES + ["", "\x00", "\x00w", "w\x00", "##", "###", "a" * 5000, "line\nbreak"]


def parameter_types(function):
    """The names and type names of `function`'s parameters, read from its signature line, and how
    many of the last ones have defaults."""
    signature = function.__doc__.splitlines()[0]
    inside = signature[signature.index("(") + 1:signature.rindex(") ->")]
    parameters, depth, current = [], 0, ""
    for character in inside + ",":
        if character == "," and depth == 0:
            parameters.append(current.strip())
            current = ""
            continue
        if character in "([":
            depth += 1
        elif character in ")]":
            depth -= 1
        current += character
    parameters = [p for p in parameters if ":" in p]
    types = [(p.split(":", 1)[0].strip(), re.split(r"\s*=\s*", p.split(":", 1)[1])[0].strip()) for p in parameters]
    return types, sum(1 for p in parameters if "=" in p)


# The module's flags, conditions, colour indices and mouse buttons.
CONSTANTS = [value for name, value in vars(imgui).items() if name.isupper() and isinstance(value, int)]


class Values:
    """Random argument values; parameters known by name (flags, columns, pivots ...) get values that
    make sense for them half the time, so that calls get past the first checks and reach Dear ImGui."""

    def __init__(self, rng):
        self.rng = rng
        self.meaningful = {
            "flags": self.flags,
            "columns": lambda: self.rng.randrange(1, 9),
            "cond": lambda: self.rng.choice([0, 1, 2, 4, 8]),
            "idx": lambda: self.rng.randrange(8),
            "mouse_button": lambda: self.rng.randrange(3),
            "count": lambda: self.rng.randrange(3),
            "pivot": lambda: oe.Vec2(self.rng.random(), self.rng.random()),
            "pos": lambda: oe.Vec2(self.rng.uniform(-400, 700), self.rng.uniform(-400, 700)),
            "size": lambda: oe.Vec2(self.rng.uniform(0, 300), self.rng.uniform(0, 300)),
            "outer_size": lambda: oe.Vec2(self.rng.uniform(0, 300), self.rng.uniform(0, 300)),
        }

    def flags(self):
        """A few of the module's constants, and now and then another bit."""
        flags = self.rng.choice([0, 1 << self.rng.randrange(28)])
        for constant in self.rng.sample(CONSTANTS, self.rng.randrange(4)):
            flags |= constant
        return flags

    def argument(self, name, type_name):
        if name in self.meaningful and self.rng.random() < 0.5:
            return self.meaningful[name]()
        return self.of(type_name)

    def floating(self):
        if self.rng.random() < 0.3:
            return self.rng.uniform(-1000.0, 1000.0)
        return self.rng.choice(FLOATS)

    def integer(self):
        choice = self.rng.random()
        if choice < 0.3:
            return 1 << self.rng.randrange(32)
        if choice < 0.5:
            return self.rng.getrandbits(self.rng.choice([4, 8, 16, 28, 31]))
        return self.rng.choice(INTS)

    def string(self):
        return self.rng.choice(STRINGS if self.rng.random() < 0.5 else NAMES)

    def of(self, type_name):
        if type_name == "str":
            return self.string()
        if type_name == "bool":
            return self.rng.random() < 0.5
        if "SupportsInt" in type_name:
            return self.integer()
        if "SupportsFloat" in type_name:
            return self.floating()
        if type_name.endswith("Vec2"):
            return oe.Vec2(self.floating(), self.floating())
        if type_name.endswith("Color"):
            return oe.Color(*(self.rng.randrange(256) for _ in range(4)))
        if "Sequence[str]" in type_name:
            return [self.string() for _ in range(self.rng.randrange(4))]
        raise AssertionError(f"no random values for the type {type_name}")


def shown(value):
    """`value` as Python source, so that a printed call can be run again."""
    if isinstance(value, float) and not math.isfinite(value):
        return f"float('{value}')"
    if isinstance(value, str) and len(value) > 40 and len(set(value)) == 1:
        return f"{value[0]!r} * {len(value)}"
    if isinstance(value, oe.Vec2):
        return f"oe.Vec2({shown(value.x)}, {shown(value.y)})"
    if isinstance(value, oe.Color):
        return f"oe.Color({value.r}, {value.g}, {value.b}, {value.a})"
    if isinstance(value, list):
        return "[" + ", ".join(shown(v) for v in value) + "]"
    return repr(value)


def bindings():
    """Every function of omraengine.imgui, by name, with its parameter types."""
    return {name: parameter_types(getattr(imgui, name)) for name in sorted(dir(imgui))
            if not name.startswith("_") and not name.isupper() and name != "IO" and callable(getattr(imgui, name))}


class Fuzzer(oe.UIElement):
    """Makes `calls` random binding calls in each buildFrame, and sometimes moves itself."""

    def __init__(self, manager, rng, calls):
        super().__init__(manager)
        self.rng, self.values, self.calls = rng, Values(rng), calls
        # Leaving scopes open ends the episode: some episodes do it rarely, and so last longer.
        self.leave_open = rng.choice([0.02, 0.2])
        self.table = bindings()
        self.names = sorted(self.table)
        self.previous = []

    def call(self, name, arguments, opened):
        """Makes the call, and keeps `opened`, the closing calls of the open scopes, up to date."""
        print(f"imgui.{name}({', '.join(shown(a) for a in arguments)})", flush=True)
        try:
            result = getattr(imgui, name)(*arguments)
        except EXPECTED_REFUSALS:
            return
        if name in OPENED_WHEN and OPENED_WHEN[name][1](result):
            opened.append(OPENED_WHEN[name][0])
        elif name in CLOSING_CALLS:
            # The binding takes only a closing call that matches the newest open scopes.
            del opened[len(opened) - (arguments[0] if arguments else 1):]

    def buildFrame(self):
        print("# frame", flush=True)
        if self.rng.random() < 0.2:
            self.place()
        # Dear ImGui measures windows and tables in one frame and lays them out in the next: half
        # the frames make the calls of the frame before again.
        replayed = iter(self.previous if self.rng.random() < 0.5 else [])
        made, opened = [], []
        for _ in range(self.calls):
            call = next(replayed, None)
            if call is None:
                call = (opened[-1], []) if opened and self.rng.random() < 0.25 else self.random_call()
            made.append(call)
            self.call(*call, opened)
        self.previous = made
        # Most frames close what they opened, newest first; the others leave it to the UI manager.
        if self.rng.random() >= self.leave_open:
            for name in reversed(list(opened)):
                self.call(name, [], opened)

    def random_call(self):
        name = self.rng.choice(self.names)
        types, optional = self.table[name]
        # Parameters with defaults are left out now and then.
        return name, [self.values.argument(*p) for p in types[:len(types) - self.rng.randrange(optional + 1)]]

    def place(self):
        for attribute in ("position", "pivot"):
            value = oe.Vec2(self.values.floating(), self.values.floating())
            print(f"element.{attribute} = {shown(value)}", flush=True)
            try:
                setattr(self, attribute, value)
            except EXPECTED_REFUSALS:
                pass


class Case(oe.UIElement):
    """Runs the source lines of one frame of a case in each buildFrame; keeps the first refusal."""

    def __init__(self, manager, frames):
        super().__init__(manager)
        self.frames, self.frame, self.error = frames, 0, None

    def buildFrame(self):
        lines = self.frames[self.frame] if self.frame < len(self.frames) else []
        self.frame += 1
        for line in lines:
            try:
                exec(line, {"imgui": imgui, "oe": oe, "element": self})
            except EXPECTED_REFUSALS as error:
                if self.error is None:
                    self.error = [type(error).__name__, str(error)]


def episode(element_class, frames, *arguments):
    """Runs `frames` frames of a fresh window whose UI manager has one element_class(*arguments)."""
    window = oe.Window_(oe.iVec2(320, 240))
    manager = window.create(oe.UIManager_)
    element = manager.create(element_class, *arguments)
    try:
        run_frames(window, frames)
    except RuntimeError as error:
        # Scopes left open end the loop; the next episode starts over.
        if "open; the user interface closed it" not in str(error):
            raise
        print("# run ended:", error, flush=True)
    manager.delete()
    return element


def fuzz(seed, episodes, frames, calls):
    rng = random.Random(seed)
    for number in range(episodes):
        print(f"# episode {number}", flush=True)
        episode(Fuzzer, frames, rng, calls)


def cases():
    for frames in json.load(sys.stdin):
        print(json.dumps(episode(Case, len(frames), frames).error), flush=True)


if __name__ == "__main__":
    context = oe.Context()
    if sys.argv[1] == "fuzz":
        fuzz(*(int(argument) for argument in sys.argv[2:6]))
    else:
        cases()
    del context
    print("# done", flush=True)
