// UI elements: identifiers and the call into a script's buildFrame.
#include "ui/ui_element.h"

#include "ui/ui_manager.h"

UIElement::UIElement(std::shared_ptr<UIManager> manager)
    : ManagedElement(std::static_pointer_cast<Manager<UIElement>>(std::move(manager))), id(std::to_string(nextId++)) {}

void UIElement::buildFrame() {}

void PyUIElement::buildFrame() {
    py::gil_scoped_acquire gil;
    py::function override = py::get_override(static_cast<const UIElement*>(this), "buildFrame");
    if (override) override();
}
