// The calls from engine elements into their script subclasses' overrides.
#include "script/trampolines.h"

#include <utility>

#include "core/window.h"

bool PyEventListener::handleEvent(std::shared_ptr<Window> window, SDL_Event& event) {
    py::gil_scoped_acquire gil;
    py::function override = py::get_override(static_cast<const EventListener*>(this), "handleEvent_");
    if (!override) return EventListener::handleEvent(std::move(window), event);
    py::object result = override(py::cast(std::move(window)), py::cast(event, py::return_value_policy::copy));
    return result.cast<bool>();
}

void PyUIElement::buildFrame() {
    py::gil_scoped_acquire gil;
    py::function override = py::get_override(static_cast<const UIElement*>(this), "buildFrame");
    if (override) override();
}
