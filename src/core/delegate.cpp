// Delegate. Broadcasting re-reads the list before every call, so callables may bind and unbind
// others while it runs.
#include "core/delegate.h"

#include <algorithm>
#include <string>

void Delegate::bind(py::object callback) {
    if (!callback || callback.is_none() || !bindingAllowed) return;
    callbacks.push_back(std::move(callback));
}

void Delegate::unbind(const py::object& callback) {
    // Script equality may bind or unbind on this delegate: compare over a snapshot (which also
    // keeps the compared objects alive), then drop the matching objects from the list as it is now.
    const std::vector<py::object> snapshot = callbacks;
    std::vector<PyObject*> matching;
    for (const auto& entry : snapshot) {
        if (entry.equal(callback)) matching.push_back(entry.ptr());
    }
    if (matching.empty()) return;
    std::vector<py::object> kept;
    kept.reserve(callbacks.size());
    for (auto& entry : callbacks) {
        if (std::find(matching.begin(), matching.end(), entry.ptr()) == matching.end()) kept.push_back(entry);
    }
    // The removed entries are released only after the list is updated: a finaliser may use it.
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
