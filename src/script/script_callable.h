// Script callables behind the engine's callback interfaces: timers, animations and delegates
// call them through Callback and DelegateCallback, without knowing the interpreter.
#pragma once

#include <memory>

#include <pybind11/pybind11.h>

#include "core/callback.h"
#include "core/delegate.h"

namespace py = pybind11;

// Drops the reference with the GIL held, wherever the engine lets go of it; at the interpreter's
// end nothing can be released any more, and the reference is left.
void releaseWithGil(py::object& object);

class ScriptCallable : public Callback, public DelegateCallback {
public:
    explicit ScriptCallable(py::object callable) : object(std::move(callable)) {}
    ~ScriptCallable() override { releaseWithGil(object); }

    // Calls it with no arguments.
    void call() override;
    // Calls it with the broadcast's arguments; a TypeError it raises is raised again as
    // "Invalid broadcast arguments when calling callback <the callable>" followed by the original
    // message, any other exception passes unchanged.
    void call(BroadcastArguments& arguments) override;
    // Script equality, this entry's callable first: `entry == callback`.
    bool equals(const DelegateCallback& other) const override;
    const void* identity() const override { return object.ptr(); }

    py::object object;
};

// The engine callback calling `callable`, empty for None.
std::shared_ptr<ScriptCallable> scriptCallable(py::object callable);
// The script callable behind an engine callback, None for an empty one or one the script layer
// did not make.
py::object scriptObjectOf(const std::shared_ptr<Callback>& callback);
// Broadcasts the arguments a script passed to Delegate.broadcast.
void broadcastScriptArguments(Delegate& delegate, const py::args& arguments);
