// Delegate. Broadcasting re-reads the list before every call, so callables may bind and unbind
// others while it runs.
#include "core/delegate.h"

#include <string>

void Delegate::bind(py::object callback) {
    if (!callback || callback.is_none() || !bindingAllowed) return;
    callbacks.push_back(std::move(callback));
}

void Delegate::unbind(const py::object& callback) {
    std::vector<py::object> kept;
    kept.reserve(callbacks.size());
    for (auto& entry : callbacks) {
        if (!entry.equal(callback)) kept.push_back(entry);
    }
    callbacks.swap(kept);
}

// Releasing a callable may run script code (a finaliser) that uses this delegate again, so the
// entries leave the list before they are released.
void Delegate::unbindAll() {
    std::vector<py::object> released;
    released.swap(callbacks);
}

void Delegate::close() {
    bindingAllowed = false;
    unbindAll();
}

void Delegate::broadcast(const py::tuple& args) {
    for (std::size_t i = 0; i < callbacks.size(); ++i) {
        // Hold the callable: it may unbind itself while it runs.
        py::object callback = callbacks[i];
        try {
            callback(*args);
        } catch (py::error_already_set& error) {
            if (!error.matches(PyExc_TypeError)) throw;
            std::string printed = py::str(callback).cast<std::string>() + "\n";
            throw py::type_error("Invalid broadcast arguments when calling callback " + printed + error.what());
        }
    }
}
