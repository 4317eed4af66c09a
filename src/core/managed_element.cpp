// Lifetime of managed elements: deletion and the way an element finds its window.
#include "core/managed_element.h"

#include <stdexcept>

#include "core/component.h"

ManagedElement::ManagedElement(std::shared_ptr<ManagerBase> manager) : manager(std::move(manager)) {}

ManagedElement::~ManagedElement() = default;

void ManagedElement::deleteElement() {
    if (deleted) return;
    if (auto owner = manager.lock()) owner->removeElement(indexInManager, pendingInsertion, this);
    deleted = true;
    // Releasing the script object may destroy it and, through its holder, this element: move the
    // handle out first; it is released at the end of this scope and nothing of `this` is touched
    // afterwards.
    ScriptHandle released = std::move(scriptHandle);
}

std::shared_ptr<Window> ManagedElement::getWindow() {
    auto component = std::dynamic_pointer_cast<Component>(manager.lock());
    if (!component)
        throw std::runtime_error("This element is not managed by a Component, can't get the associated Window");
    return component->getWindow();
}
