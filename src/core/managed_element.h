// The base of every scriptable engine object, and the interface every manager of such objects offers.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/script_handle.h"

class ManagerBase;
class Window;

// An element is owned by exactly one manager. One a script created keeps its own script object
// alive (through its handle) while it is managed, so that a script subclass keeps its script-side
// state even when the script holds no reference to it. Only deleteElement() breaks that cycle.
class ManagedElement {
public:
    explicit ManagedElement(std::shared_ptr<ManagerBase> manager);
    virtual ~ManagedElement();

    ManagedElement(const ManagedElement&) = delete;
    ManagedElement& operator=(const ManagedElement&) = delete;

    virtual void deleteElement();
    virtual std::shared_ptr<Window> getWindow();

    bool isDeleted() const { return deleted; }
    std::shared_ptr<ManagerBase> getManager() const { return manager.lock(); }

    std::weak_ptr<ManagerBase> manager;
    std::size_t indexInManager = 0;
    int requestedIndex = -1;
    bool pendingInsertion = true;
    bool deleted = false;
    // Set once a manager registered it (Manager<T>::adopt): it cannot be registered again.
    bool adopted = false;
    ScriptHandle scriptHandle;
};

using ElementFilter = std::function<bool(std::shared_ptr<ManagedElement>)>;

// Managers hand themselves to the constructors of the elements scripts create, so they must be
// able to find their own holder: shared_from_this gives the one the script layer registered.
class ManagerBase : public std::enable_shared_from_this<ManagerBase> {
public:
    ManagerBase() = default;
    virtual ~ManagerBase() = default;

    ManagerBase(const ManagerBase&) = delete;
    ManagerBase& operator=(const ManagerBase&) = delete;

    virtual std::vector<std::shared_ptr<ManagedElement>> getElements(ElementFilter filter) = 0;
    // Empties the slot only if it still holds `element`: an element constructed directly by a
    // script claims slot 0 of the pending list without being in it.
    virtual void removeElement(std::size_t index, bool pendingInsertion, const ManagedElement* element) = 0;
};
