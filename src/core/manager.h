// Manager<T>: an ordered list of elements with deferred insertion and deferred compaction, so
// that scripts may create and delete elements at any time, even while the list is being walked.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/managed_element.h"

template <typename T>
class Manager : public ManagerBase {
public:
    using Filter = std::function<bool(std::shared_ptr<T>)>;

    std::vector<std::shared_ptr<ManagedElement>> getElements(ElementFilter filter) override {
        std::vector<std::shared_ptr<ManagedElement>> kept;
        for (auto& element : getElements()) {
            if (!filter || filter(element)) kept.push_back(std::move(element));
        }
        return kept;
    }

    void removeElement(std::size_t index, bool pendingInsertion, const ManagedElement* element) override {
        auto& list = pendingInsertion ? pendingElements : elements;
        if (index >= list.size() || list[index].get() != element) return;
        list[index].reset();
        (pendingInsertion ? pendingHasHoles : elementsHaveHoles) = true;
    }

    // Registers an element made for this manager: it becomes visible at the next refresh, at
    // position `requestedIndex` of the list when that is a position of the list then, appended
    // otherwise. The manager holds `handle` (the script object of an element a script made) until
    // the element is deleted. std::invalid_argument for an empty element, one made for another
    // manager, or one already registered or deleted: its delete() would empty a slot of the
    // wrong list.
    std::shared_ptr<T> adopt(std::shared_ptr<T> element, int requestedIndex = -1, ScriptHandle handle = ScriptHandle()) {
        if (!element) throw std::invalid_argument("Invalid element");
        if (element->getManager().get() != static_cast<ManagerBase*>(this))
            throw std::invalid_argument("The created element belongs to another manager");
        if (element->adopted || element->isDeleted()) throw std::invalid_argument("The created element is already registered");
        element->adopted = true;
        element->scriptHandle = std::move(handle);
        element->indexInManager = pendingElements.size();
        pendingElements.push_back(element);
        // A manager that refreshes its list on adoption has placed the element already, appended.
        onAdopted(element);
        element->requestedIndex = requestedIndex;
        return element;
    }

    // A copy of the list: walks over it survive creations and deletions made during the walk.
    virtual std::vector<std::shared_ptr<T>> getElements() {
        refreshElements();
        return elements;
    }

    virtual std::vector<std::shared_ptr<T>> getElements(Filter filter) {
        std::vector<std::shared_ptr<T>> kept;
        for (auto& element : getElements()) {
            if (!filter || filter(element)) kept.push_back(std::move(element));
        }
        return kept;
    }

    void refreshElements() {
        if (elementsHaveHoles) {
            compact(elements);
            elementsHaveHoles = false;
        }
        if (pendingHasHoles) {
            compact(pendingElements);
            pendingHasHoles = false;
        }
        if (pendingElements.empty()) return;
        std::size_t placed = elements.size();
        elements.resize(placed + pendingElements.size());
        for (auto& pending : pendingElements) {
            pending->pendingInsertion = false;
            std::size_t slot = placed;
            int requested = pending->requestedIndex;
            if (requested >= 0 && static_cast<std::size_t>(requested) < placed) {
                slot = static_cast<std::size_t>(requested);
                for (std::size_t i = placed; i > slot; --i) {
                    elements[i] = std::move(elements[i - 1]);
                    elements[i]->indexInManager = i;
                }
            }
            pending->indexInManager = slot;
            elements[slot] = std::move(pending);
            ++placed;
        }
        pendingElements.clear();
    }

    // Every live element in the order the list will have once refreshed of its holes, the
    // registered ones then the pending ones, without refreshing it: what a look at the state
    // (a state hash) walks without changing it.
    template <typename F>
    void forEachInOrder(F&& f) const {
        for (const auto& element : elements)
            if (element) f(*element);
        for (const auto& element : pendingElements)
            if (element) f(*element);
    }
    std::size_t liveCount() const {
        std::size_t n = 0;
        forEachInOrder([&n](const T&) { ++n; });
        return n;
    }

    std::vector<std::shared_ptr<T>> elements;
    std::vector<std::shared_ptr<T>> pendingElements;
    bool elementsHaveHoles = false;
    bool pendingHasHoles = false;

protected:
    // What a manager does with each element it registers, once the element is in the pending list.
    virtual void onAdopted(const std::shared_ptr<T>&) {}

private:
    static void compact(std::vector<std::shared_ptr<T>>& list) {
        std::size_t kept = 0;
        for (auto& element : list) {
            if (!element) continue;
            element->indexInManager = kept;
            if (&list[kept] != &element) list[kept] = std::move(element);
            ++kept;
        }
        list.resize(kept);
    }
};
