"""The example skirmish, imported from the examples folder the way a script run finds it."""
import pathlib
import sys

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"

sys.path.insert(0, str(EXAMPLES))
try:
    import skirmish  # noqa: E402,F401
finally:
    sys.path.remove(str(EXAMPLES))
