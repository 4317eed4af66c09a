"""Where an example's engine finds its shaders and resources.

An installed package has them beside the module. The in-tree build (`make build`, then
`PYTHONPATH=build python3 examples/...`) has none beside it: run from a checkout, the examples
point the engine at the checkout's own, unless OMRA_SOURCE_PATH already names a folder. Either
way, oe.resourceRoot() is then the folder the engine reads from.
"""
import os
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent


def use_checkout_resources() -> None:
    """Set OMRA_SOURCE_PATH to the checkout these examples lie in, when it is unset and they lie
    in one. Call it before the engine loads anything (before the Context)."""
    if "OMRA_SOURCE_PATH" not in os.environ and (ROOT / "shaders").is_dir():
        os.environ["OMRA_SOURCE_PATH"] = str(ROOT)
