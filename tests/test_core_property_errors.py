"""A property assigned a value of the wrong type: the TypeError names the property, for every
writable property of every class of the module."""
import re

import pytest

import omraengine as oe
import omraengine.imgui as imgui

pytestmark = pytest.mark.no_display


def writable_properties(module):
    """(class, property name) of every property with a setter that a class of `module` defines."""
    for class_name, cls in vars(module).items():
        if not isinstance(cls, type):
            continue
        for name, member in vars(cls).items():
            if isinstance(member, property) and member.fset is not None:
                yield cls, name


WRITABLE = sorted(list(writable_properties(oe)) + list(writable_properties(imgui)),
                  key=lambda entry: (entry[0].__module__, entry[0].__qualname__, entry[1]))


def refusal(name):
    return "^" + re.escape(f"{name}(): incompatible function arguments.")


def test_the_walk_sees_the_writable_properties_of_many_classes():
    # A walk that found nothing would pass the test below without checking anything.
    names = {f"{cls.__qualname__}.{name}" for cls, name in WRITABLE}
    assert len({cls for cls, _ in WRITABLE}) > 15
    assert {"Color.r", "Vec2.x", "Window_.paused", "UnitAsset.assetPaths", "Unit.currentTexture", "Camera.targetPosition",
            "Plot.title", "HeightmapCamera.radius"} <= names


@pytest.mark.parametrize("cls, name", WRITABLE, ids=[f"{cls.__qualname__}.{name}" for cls, name in WRITABLE])
def test_every_setter_refusal_names_its_property(cls, name):
    # Called as the assignment calls it, with an object neither the class nor any value type:
    # the refusal comes from the same overload resolution as a wrong value on a real instance.
    with pytest.raises(TypeError, match=refusal(name)):
        vars(cls)[name].fset(object(), object())


# Wrong values assigned to real instances, one or two properties of several kinds of class:
# values, assets and a camera; plain fields and properties with a setter of their own.
ASSIGNMENTS = [
    ("Vec2.x", lambda: oe.Vec2(1, 2), "x", "far"),
    ("iVec3.z", lambda: oe.iVec3(1, 2, 3), "z", 1.5),
    ("Color.r", oe.Color, "r", 300),
    ("Color.rgb", oe.Color, "rgb", (1, 2)),
    ("UnitAsset.assetPaths", oe.UnitAsset, "assetPaths", 5),
    ("UnitAsset.unitID", oe.UnitAsset, "unitID", "seven"),
    ("AnimatedUnitAsset.replayDelays", lambda: oe.AnimatedUnitAsset([""], [], []), "replayDelays", ["a"]),
    ("Camera.targetPosition", oe.Camera, "targetPosition", oe.Vec2(1, 2)),
    ("Camera.lerpTimeMs", oe.Camera, "lerpTimeMs", "soon"),
]


@pytest.mark.parametrize("case, make, name, value", ASSIGNMENTS, ids=[a[0] for a in ASSIGNMENTS])
def test_a_wrong_value_names_the_property_and_changes_nothing(case, make, name, value):
    instance = make()
    before = getattr(instance, name)
    with pytest.raises(TypeError, match=refusal(name)):
        setattr(instance, name, value)
    assert getattr(instance, name) == before
