// UI elements: identifiers.
#include "ui/ui_element.h"

#include "ui/ui_manager.h"

// Ids follow creation order across all managers: "0", then "1", and so on.
UIElement::UIElement(std::shared_ptr<UIManager> manager)
    : ManagedElement(std::static_pointer_cast<Manager<UIElement>>(std::move(manager))), id(std::to_string(nextId++)) {}

void UIElement::buildFrame() {}
