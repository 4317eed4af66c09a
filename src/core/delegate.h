// A multicast list of script callables: binding adds one, broadcasting calls them all in order.
#pragma once

#include <vector>

#include <pybind11/pybind11.h>

namespace py = pybind11;

class Delegate {
public:
    void bind(py::object callback);
    // Removes every entry equal to `callback` with the script language's equality.
    void unbind(const py::object& callback);
    void unbindAll();
    // Refuses further bindings and releases every callable: what an owner does when it is deleted.
    void close();
    void broadcast(const py::tuple& args);
    // Owners refuse further bindings once they are deleted.
    void setBindingAllowed(bool allowed) { bindingAllowed = allowed; }

    bool bindingAllowed = true;
    std::vector<py::object> callbacks;
};
