// StateLinks: what a simulation state written as bytes refers to outside itself.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/callback.h"
#include "core/delegate.h"
#include "core/script_handle.h"

// Callables and script objects are script code: the engine writes a slot number where one stands
// and the script layer, which implements this, saves what the slots hold beside the bytes in its
// own form. Slot 0 always means "none". Saving refuses (std::invalid_argument naming `holder`) what
// the script layer cannot save; loading hands out objects whose callables the script layer fills
// in once it has read them, before any of them runs.
class Component;
struct ComponentState;
class StateReader;
class StateWriter;

class StateLinks {
public:
    virtual ~StateLinks() = default;

    // The window's components in order, filled in by the window before any component writes or
    // reads: a component refers to another (a unit manager to its terrain) by its place here.
    std::vector<std::shared_ptr<Component>> components;
    // 0 for a component that is not one of them.
    std::uint32_t saveComponent(const Component* component) const {
        for (std::size_t i = 0; i < components.size(); ++i)
            if (components[i].get() == component) return static_cast<std::uint32_t>(i + 1);
        return 0;
    }
    // Null for slot 0 or one past the list.
    std::shared_ptr<Component> loadComponent(std::uint32_t slot) const {
        return slot >= 1 && slot <= components.size() ? components[slot - 1] : nullptr;
    }
    // The engine objects a state names (units, timers), numbered from 1 in the order they are
    // first named, so that any component, and a script's own records, refer to one by number
    // whichever writes or reads first. 0 is none.
    template <class T>
    std::uint32_t saveObject(const std::shared_ptr<T>& object) {
        return saveObject(object, typeid(T));
    }
    // Reading: the object numbered `slot` is `object`, of class T (a component makes it as it
    // reads it). StateFormatError for a number given twice.
    template <class T>
    void setObject(std::uint32_t slot, const std::shared_ptr<T>& object) {
        setObject(slot, typeid(T), object);
    }
    // The object numbered `slot` if it was made, of class T: null when none was made yet,
    // StateFormatError when one of another class was. Once every component has read its state
    // (see afterReading), use objectAt, which refuses a number no component made.
    template <class T>
    std::shared_ptr<T> findObject(std::uint32_t slot) const {
        return std::static_pointer_cast<T>(findObject(slot, typeid(T)));
    }
    // The class of the object numbered `slot` that was made, null for none.
    const std::type_info* madeType(std::uint32_t slot) const {
        auto found = madeObjects.find(slot);
        return found == madeObjects.end() ? nullptr : found->second.type;
    }
    template <class T>
    std::shared_ptr<T> objectAt(std::uint32_t slot) const {
        auto object = findObject<T>(slot);
        if (!object) missingObject(slot);
        return object;
    }
    // Reading: each component's state as read, once read, for the afterReading links of another
    // that depends on it (the path planner on its terrain's navigation).
    std::unordered_map<const Component*, std::shared_ptr<ComponentState>> readStates;
    // What a component reads that names objects another component may make later, run in order
    // once every component has read its state.
    std::vector<std::function<void()>> afterReading;
    // Written: the objects in the order of their numbers, with their classes.
    std::vector<std::shared_ptr<void>> objects;
    std::vector<const std::type_info*> objectTypes;
    // Read: the objects by number, with their class.
    struct MadeObject {
        const std::type_info* type;
        std::shared_ptr<void> object;
    };
    std::unordered_map<std::uint32_t, MadeObject> madeObjects;

    // Reading: the clocks of the state being read (simulated, and real when it was written),
    // which bound the due times of its timers.
    std::int64_t simulationTime = 0;
    std::int64_t absoluteTime = 0;
    // What a due time of real time (absolute timers) moves by between saving and loading: such a
    // timer keeps what was left of its wait, whenever and wherever the state is loaded.
    std::int64_t absoluteTimeShift = 0;

    // Saving. `holder` names what holds the callable, for the refusal ("the timer 2 of component 1").
    virtual std::uint32_t saveCallback(const std::shared_ptr<Callback>& callback, const std::string& holder) = 0;
    virtual std::uint32_t saveDelegateEntry(const Delegate::Entry& entry, const std::string& holder) = 0;
    // The script object of the element numbered `object` (saveObject), for one a script made.
    virtual void saveScriptObject(std::uint32_t object, const ScriptHandle& script) = 0;

    // After the components and the camera, once nothing more is named: what the links add of
    // their own (the units' links write the units that no manager lists), read back before the
    // afterReading links run.
    virtual void finishWriting(StateWriter&) {}
    virtual void finishReading(StateReader&) {}

    // Reading: a handle on the script object made anew for the element numbered `object`; an
    // empty one for an element without.
    virtual ScriptHandle loadScriptObject(std::uint32_t) { return {}; }

    // Loading; std::invalid_argument (StateFormatError) for a slot that was never saved.
    virtual std::shared_ptr<Callback> loadCallback(std::uint32_t slot) = 0;
    virtual Delegate::Entry loadDelegateEntry(std::uint32_t slot) = 0;

private:
    std::uint32_t saveObject(std::shared_ptr<void> object, const std::type_info& type);
    void setObject(std::uint32_t slot, const std::type_info& type, std::shared_ptr<void> object);
    std::shared_ptr<void> findObject(std::uint32_t slot, const std::type_info& type) const;
    [[noreturn]] static void missingObject(std::uint32_t slot);

    std::unordered_map<const void*, std::uint32_t> objectSlots;
};
