"""`made(owner, Kind, ...)`: `owner.create(Kind, ...)` with the type a checker can follow. The
engine's `create` is declared to return the managers' base element type; the game wants to
know it got a `UnitManager` or a `Plot`."""
from typing import Any, Type, TypeVar

Element = TypeVar("Element")


def made(owner: Any, kind: Type[Element], *args: Any) -> Element:
    element = owner.create(kind, *args)
    assert isinstance(element, kind), f"{owner} made a {type(element).__name__}, not a {kind.__name__}"
    return element
