"""Writes the type stubs of the built module: OUT/omraengine/__init__.pyi, imgui.pyi and py.typed.

Usage: python3 tools/generate_stubs.py MODULE_DIR OUT_DIR

The module is imported from MODULE_DIR (put first on the import path, whatever else the build's
environment holds). Any name the generator cannot resolve fails the build, so that the stubs
never silently fall back to untyped signatures.
"""
import ctypes
import logging
import pathlib
import shutil
import sys
import typing

import pybind11_stubgen
from pybind11_stubgen.structs import Argument, Function, Identifier, Method, TypeVar_

# PyType_GetSlot answers for static types too since Python 3.10; slot 1 is bf_getbuffer.
_type_slot = ctypes.pythonapi.PyType_GetSlot
_type_slot.restype = ctypes.c_void_p
_type_slot.argtypes = [ctypes.py_object, ctypes.c_int]
BF_GETBUFFER = 1


class DeclareTypeVars:
    """Writes a module's typing.TypeVar objects as TypeVar declarations: the generator would
    otherwise print them as plain attributes, which no type checker takes for a type variable."""

    def handle_attribute(self, path, value):
        if not isinstance(value, typing.TypeVar):
            return super().handle_attribute(path, value)
        bound = value.__bound__
        return TypeVar_(name=Identifier(value.__name__),
                        bound=None if bound is None else self.parse_annotation_str(f"{bound.__module__}.{bound.__qualname__}"))


class DeclareBuffers:
    """Gives classes that export the buffer protocol (from C++, with no Python-level method) the
    __buffer__ method by which type checkers recognise a buffer, so that memoryview(event)
    type-checks."""

    def handle_class(self, path, class_):
        result = super().handle_class(path, class_)
        if result is not None and _type_slot(class_, BF_GETBUFFER):
            flags = Argument(name=Identifier("flags"), pos_only=True, annotation=self.parse_annotation_str("int"))
            buffer = Function(name=Identifier("__buffer__"), args=[Argument(name=Identifier("self")), flags],
                              returns=self.parse_annotation_str("memoryview"))
            result.methods.append(Method(function=buffer, modifier=None))
        return result


def main():
    module_dir, out_dir = (pathlib.Path(arg).resolve() for arg in sys.argv[1:3])
    sys.path.insert(0, str(module_dir))
    package = out_dir / "omraengine"
    shutil.rmtree(package, ignore_errors=True)

    logging.basicConfig(level=logging.INFO, format="%(name)s - [%(levelname)7s] %(message)s")
    args = pybind11_stubgen.arg_parser().parse_args(["omraengine", "--exit-code", "-o", str(out_dir)],
                                                    namespace=pybind11_stubgen.CLIArgs())
    configured = pybind11_stubgen.stub_parser_from_args(args)
    parser = type("Parser", (DeclareTypeVars, DeclareBuffers, type(configured)), {})()
    parser.__dict__.update(configured.__dict__)
    pybind11_stubgen.run(parser, pybind11_stubgen.Printer(invalid_expr_as_ellipses=True), args.module_names, out_dir,
                         root_suffix=args.root_suffix, dry_run=False, writer=pybind11_stubgen.Writer(stub_ext="pyi"))
    (package / "py.typed").write_text("")


if __name__ == "__main__":
    main()
