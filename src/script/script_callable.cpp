// Script callables behind the engine's callback interfaces, and the conversion of a broadcast's
// arguments into the script's form, done once per broadcast.
#include "script/script_callable.h"

#include <string>

void releaseWithGil(py::object& object) {
    if (!object) return;
    if (!Py_IsInitialized()) {
        object.release();
        return;
    }
    py::gil_scoped_acquire gil;
    py::object released = std::move(object);
}

void ScriptCallable::call() { object(); }

namespace {

void releaseTuple(void* tuple) {
    py::object released = py::reinterpret_steal<py::object>(static_cast<PyObject*>(tuple));
    releaseWithGil(released);
}

// The broadcast's arguments as a tuple, made by the first callable that needs it and shared by
// the others, as a script's own broadcast shares the tuple it was given.
py::tuple scriptForm(BroadcastArguments& arguments) {
    if (!arguments.scriptForm) {
        py::tuple tuple = arguments.point ? py::make_tuple(*arguments.point) : py::tuple();
        arguments.scriptForm = tuple.release().ptr();
        arguments.releaseScriptForm = releaseTuple;
    }
    return py::reinterpret_borrow<py::tuple>(static_cast<PyObject*>(arguments.scriptForm));
}

}  // namespace

void ScriptCallable::call(BroadcastArguments& arguments) {
    try {
        object(*scriptForm(arguments));
    } catch (py::error_already_set& error) {
        if (!error.matches(PyExc_TypeError)) throw;
        std::string printed = py::str(object).cast<std::string>() + "\n";
        throw py::type_error("Invalid broadcast arguments when calling callback " + printed + error.what());
    }
}

bool ScriptCallable::equals(const DelegateCallback& other) const {
    const auto* script = dynamic_cast<const ScriptCallable*>(&other);
    return script && object.equal(script->object);
}

std::shared_ptr<ScriptCallable> scriptCallable(py::object callable) {
    if (!callable || callable.is_none()) return nullptr;
    return std::make_shared<ScriptCallable>(std::move(callable));
}

py::object scriptObjectOf(const std::shared_ptr<Callback>& callback) {
    const auto* script = dynamic_cast<const ScriptCallable*>(callback.get());
    return script ? script->object : py::none();
}

void broadcastScriptArguments(Delegate& delegate, const py::args& arguments) {
    BroadcastArguments borrowed;
    borrowed.scriptForm = arguments.ptr();
    delegate.broadcast(borrowed);
}
