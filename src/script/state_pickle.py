# The script's side of a state written as bytes: the callables the engine holds, the attributes
# of the element objects a script subclassed and the script's own state, pickled with engine
# objects as references, and read back by an unpickler that runs no code a stranger's file asks
# for. Built into the module and run once as omraengine._statepickle.
import enum
import io
import os
import pickle
import site
import sys
import sysconfig
import types


def _installation_folders():
    folders = set()
    for key in ("stdlib", "platstdlib", "purelib", "platlib"):
        path = sysconfig.get_paths().get(key)
        if path:
            folders.add(os.path.realpath(path))
    for path in site.getsitepackages() + [site.getusersitepackages()]:
        folders.add(os.path.realpath(path))
    return tuple(folder + os.sep for folder in folders)


_INSTALLATION = _installation_folders()


def _is_game_module(name):
    """Whether `name` is a module of the game itself, already imported: __main__, or a module whose
    file lies outside the interpreter's installation (its standard library and installed
    packages). Only those may name the classes and functions a saved state brings back."""
    if name == "__main__":
        return name in sys.modules
    module = sys.modules.get(name)
    if module is None or name.split(".")[0] == "omraengine":
        return False
    path = getattr(module, "__file__", None)
    if not path:
        return False
    return not os.path.realpath(path).startswith(_INSTALLATION)


def _game_object(module, qualname):
    """The class or function `qualname` defined in the game module `module`, or None."""
    if not _is_game_module(module) or not qualname:
        return None
    found = sys.modules[module]
    for part in qualname.split("."):
        if part.startswith("__") or part == "<locals>":
            return None
        found = getattr(found, part, None)
        if found is None:
            return None
    if not isinstance(found, (type, types.FunctionType)) or getattr(found, "__module__", None) != module:
        return None
    return found


def restorable_callable(value):
    """Whether a callable can come back from bytes: a function defined in a game module, or a
    method of an object bound to one."""
    function = value.__func__ if isinstance(value, types.MethodType) else value
    if not isinstance(function, types.FunctionType):
        return False
    return _game_object(function.__module__, function.__qualname__) is function


def _bound_method(owner, name):
    # What pickle writes for a bound method: getattr(owner, name). Only a method of a game
    # function comes back; attributes in general, and dunder names above all, do not.
    if not isinstance(name, str) or name.startswith("__"):
        raise pickle.UnpicklingError(f"the method name {name!r} is not one a saved state holds")
    value = getattr(owner, name)
    if not isinstance(value, types.MethodType) or not restorable_callable(value):
        raise pickle.UnpicklingError(f"{name!r} is not a method the game defines")
    return value


# The classes and functions of the language a saved state may name, besides the game's own.
# Nothing here can be made to allocate beyond the data's own size.
_SAFE = {
    ("builtins", "set"): set,
    ("builtins", "frozenset"): frozenset,
    ("builtins", "complex"): complex,
    ("builtins", "getattr"): _bound_method,
}
_CALLABLE_BY_REDUCE = {complex, _bound_method}


def _engine_classes():
    # The engine's classes: its value types, which pickle as their values, and its element
    # classes, which the classes of saved units derive from. Finding a class runs nothing.
    import omraengine

    return {("omraengine", name): value for name, value in vars(omraengine).items()
            if isinstance(value, type) and not name.startswith("_")}


class _RestrictedUnpickler(pickle._Unpickler):
    """The pure-Python unpickler with every door that runs code held shut: classes only from
    the game's modules and a few value types, calls only of value types, game enumerations and
    bound game methods, engine objects only through persistent ids."""

    dispatch = dict(pickle._Unpickler.dispatch)

    def __init__(self, data, resolve):
        super().__init__(io.BytesIO(data))
        self._resolve = resolve
        self._safe = dict(_SAFE)
        self._safe.update(_engine_classes())

    def find_class(self, module, name):
        found = self._safe.get((module, name))
        if found is None:
            found = _game_object(module, name)
        if found is None:
            raise pickle.UnpicklingError(f"it names {module}.{name}, which is not a class or function of this game")
        return found

    def persistent_load(self, pid):
        return self._resolve(pid)

    def load_reduce(self):
        args = self.stack.pop()
        func = self.stack[-1]
        # A game enumeration's member is its class called with its value.
        member = isinstance(func, type) and issubclass(func, enum.Enum) and isinstance(args, tuple) and len(args) == 1
        allowed = member or (func in _CALLABLE_BY_REDUCE and isinstance(args, tuple))
        if not allowed:
            raise pickle.UnpicklingError(f"it calls {func!r}, which a saved state does not call")
        self.stack[-1] = func(*args)

    def _refuse(self):
        raise pickle.UnpicklingError("it uses a pickle instruction a saved state does not use")

    dispatch[pickle.REDUCE[0]] = load_reduce
    dispatch[pickle.INST[0]] = _refuse
    dispatch[pickle.OBJ[0]] = _refuse


class _ReferencePickler(pickle.Pickler):
    def __init__(self, file, references, numbered_types, numbered):
        super().__init__(file, protocol=5)
        self._references = references
        self._numbered_types = numbered_types
        self._numbered = numbered

    def persistent_id(self, obj):
        pid = self._references.get(id(obj))
        if pid is None and isinstance(obj, self._numbered_types):
            pid = self._numbered(obj)
            self._references[id(obj)] = pid
        return pid


def _dump(value, references, numbered_types, numbered):
    out = io.BytesIO()
    _ReferencePickler(out, references, numbered_types, numbered).dump(value)
    return out.getvalue()


def dumps(value, parts, references, numbered_types, numbered):
    """Pickles `value` with engine objects as persistent ids: those in `references` (by id),
    and objects of `numbered_types` (unit assets, units the state does not name) through
    numbered(obj). When it cannot be saved, ValueError naming the first of the (holder, part)
    pairs of `value` that cannot."""
    try:
        return _dump(value, references, numbered_types, numbered)
    except Exception as whole:
        failure = whole
    for holder, part in parts:
        try:
            _dump(part, references, numbered_types, numbered)
        except Exception as error:
            raise ValueError(f"{holder} holds {_describe(part)}, which cannot be saved: {error}") from None
    raise ValueError(f"The state cannot be saved: {failure}") from None


def _describe(value):
    text = repr(value)
    return text if len(text) <= 80 else text[:77] + "..."


def loads(data, resolve):
    """The list dumps wrote, engine objects through resolve(pid). ValueError with the reason
    for anything the restricted unpickler refuses or data that is not a pickle."""
    try:
        return _RestrictedUnpickler(data, resolve).load()
    except ValueError:
        raise
    except Exception as error:
        raise ValueError(str(error) or type(error).__name__) from None
