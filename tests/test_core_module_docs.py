"""What help() and editors show of the module: every public class, method, property and function
documents itself, each overload on its own, and signatures name their arguments."""
import re
import types

import pytest

import omraengine as oe
import omraengine.imgui as imgui

pytestmark = pytest.mark.no_display

# pybind11 writes a signature line before each overload's text; overloads are numbered "1. ", "2. "...
OVERLOAD_HEADER = re.compile(r"^\d+\. ", re.MULTILINE)


def undocumented_overloads(doc):
    """The signatures in a pybind11 docstring that carry no text of their own."""
    if not doc:
        return ["(no docstring)"]
    sections = OVERLOAD_HEADER.split(doc)[1:] if "Overloaded function." in doc else [doc]
    missing = []
    for section in sections:
        signature, _, text = section.strip().partition("\n")
        if not text.strip():
            missing.append(signature)
    return missing


def is_public(name):
    return not name.startswith("_") or name == "__init__"


def documented_names(module):
    """(qualified name, docstring, kind) of every public class, function, method and property of
    `module`, as the module itself defines them (names inherited from a base are checked there)."""
    for name, value in vars(module).items():
        if not is_public(name):
            continue
        if isinstance(value, type):
            yield f"{module.__name__}.{name}", value.__doc__, "class"
            for member_name, member in vars(value).items():
                if not is_public(member_name):
                    continue
                qualified = f"{module.__name__}.{name}.{member_name}"
                if type(member).__name__ == "pybind11_static_property":
                    # Class constants: a static property cannot carry a docstring of its own in
                    # CPython 3.11, so the class's docstring names them.
                    yield qualified, member_name if member_name in (value.__doc__ or "") else None, "property"
                elif isinstance(member, property):
                    yield qualified, member.__doc__, "property"
                elif isinstance(member, (staticmethod, classmethod)):
                    yield qualified, member.__func__.__doc__, "method"
                elif type(member).__name__ == "wrapper_descriptor":
                    # The __init__ of a class that has no constructor: the class says so.
                    continue
                elif callable(member):
                    yield qualified, member.__doc__, "method"
        elif callable(value):
            yield f"{module.__name__}.{name}", value.__doc__, "function"


ALL_NAMES = list(documented_names(oe)) + list(documented_names(imgui))


def test_the_walk_sees_every_kind_of_name():
    # A walk that found nothing would pass the test below without checking anything.
    kinds = {kind for _, _, kind in ALL_NAMES}
    assert kinds == {"class", "property", "method", "function"}
    assert len(ALL_NAMES) > 400
    assert {"omraengine.Unit.setTarget", "omraengine.Window_.run", "omraengine.imgui.begin", "omraengine.Color.rgbaf",
            "omraengine.Context.getSeed", "omraengine.imgui.IO.mouse_pos", "omraengine.Unit.__init__"} <= {
                name for name, _, _ in ALL_NAMES}


def test_every_public_name_has_a_docstring_for_each_overload():
    missing = {name: undocumented for name, doc, kind in ALL_NAMES
               if kind in ("method", "function") and (undocumented := undocumented_overloads(doc))}
    missing.update({name: ["(no docstring)"] for name, doc, kind in ALL_NAMES
                    if kind in ("class", "property") and not (doc or "").strip()})
    assert missing == {}


@pytest.mark.parametrize("module", [oe, imgui], ids=["omraengine", "omraengine.imgui"])
def test_modules_describe_themselves(module):
    assert isinstance(module, types.ModuleType)
    assert len((module.__doc__ or "").split()) > 30


def test_a_missing_overload_text_is_found():
    # The parser of pybind11's layout must see an overload without text, or the test above is blind.
    doc = ("f(*args, **kwargs)\nOverloaded function.\n\n1. f(self: X, a: int, /) -> None\n\nDoes a.\n\n"
           "2. f(self: X, b: str, /) -> None\n")
    assert undocumented_overloads(doc) == ["f(self: X, b: str, /) -> None"]
    assert undocumented_overloads("g(self: X) -> None\n") == ["g(self: X) -> None"]
    assert undocumented_overloads("g(self: X) -> None\n\nDoes g.\n") == []


@pytest.mark.parametrize("function, names", [
    (oe.Unit.setTarget, ["position", "unit"]),
    (oe.Heightmap.setHeight, ["pos", "height"]),
    (oe.UnitManager.setVisibleTypes, ["type", "visibleTypes", "lineOfSight"]),
    (oe.UnitSelector.select, ["rect", "add", "filter"]),
    (oe.TimerManager.addTimer, ["callback", "tickRate", "loop"]),
    (oe.Window_.run, ["nbSteps", "renderEvery"]),
    (oe.Color.__init__, ["r", "g", "b", "a"]),
    (oe.distance, ["a", "b"]),
    (imgui.slider_float, ["label", "value", "v_min", "v_max"]),
    (imgui.begin, ["name", "closable", "flags"]),
])
def test_signatures_name_their_arguments(function, names):
    signatures = function.__doc__
    for name in names:
        assert re.search(rf"\b{name}: ", signatures), f"{name} is not named in {signatures}"


@pytest.mark.parametrize("call, keyword", [
    (lambda: oe.Vec2(1.0, 2.0), None),
    (lambda: oe.distance(a=oe.Vec2(0.0), b=oe.Vec2(1.0)), "a"),
    (lambda: oe.Color(r=1, g=2, b=3), "r"),
    (lambda: oe.Chrono(totalTimeMs=5), "totalTimeMs"),
])
def test_arguments_the_engine_takes_by_position_stay_positional_only(call, keyword):
    # Names are for reading: a positional argument given by keyword is refused as before.
    if keyword is None:
        assert call() == oe.Vec2(1.0, 2.0)
        return
    with pytest.raises(TypeError, match="incompatible"):
        call()


def test_keyword_arguments_that_were_named_keep_working():
    manager = oe.TestManager()
    element = manager.create(oe.TestManagedElement)
    assert manager.getElements(filter=lambda e: e is element) == [element]
    assert manager.getElements(filter=None) == [element]
