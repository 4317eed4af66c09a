// Manager<T>: an ordered list of elements with deferred insertion and deferred compaction, so
// that scripts may create and delete elements at any time, even while the list is being walked.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/managed_element.h"

template <typename T>
class Manager : public ManagerBase {
public:
    using Filter = std::function<bool(std::shared_ptr<T>)>;

    std::shared_ptr<ManagedElement> createElement(py::object type, py::args args) override {
        return create(std::move(type), std::move(args));
    }

    std::shared_ptr<ManagedElement> createElementAt(py::object type, int index, py::args args) override {
        return createAt(std::move(type), index, std::move(args));
    }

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

    // Calls `type` with this manager's script object followed by `args`; the element becomes
    // visible at the next refresh.
    virtual std::shared_ptr<T> create(py::object type, py::args args) {
        py::object self = py::cast(shared_from_this());
        py::object instance = type(self, *args);
        auto element = castToFreshElement(instance);
        element->scriptObject = std::move(instance);
        element->indexInManager = pendingElements.size();
        pendingElements.push_back(element);
        return element;
    }

    virtual std::shared_ptr<T> createAt(py::object type, int index, py::args args) {
        auto element = create(std::move(type), std::move(args));
        element->requestedIndex = index;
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

    std::vector<std::shared_ptr<T>> elements;
    std::vector<std::shared_ptr<T>> pendingElements;
    bool elementsHaveHoles = false;
    bool pendingHasHoles = false;

private:
    // The script object `type` returned, as an element this manager may register. None (which the
    // binding layer would turn into an empty pointer) and other classes are refused like any
    // argument of the wrong type; an element built for another manager, or already registered,
    // is refused too, since its delete() would empty a slot of the wrong list.
    std::shared_ptr<T> castToFreshElement(const py::handle& instance) {
        if (instance.is_none() || !py::isinstance<T>(instance)) {
            throw py::type_error("Unable to cast Python instance of type " + py::repr(py::type::of(instance)).cast<std::string>() +
                                 " to C++ type '" + py::type::of<T>().attr("__name__").template cast<std::string>() + "'");
        }
        auto element = instance.cast<std::shared_ptr<T>>();
        if (element->getManager().get() != static_cast<ManagerBase*>(this))
            throw py::value_error("The created element belongs to another manager");
        if (element->scriptObject || element->isDeleted())
            throw py::value_error("The created element is already registered");
        return element;
    }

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
