// StateLinks: the numbering of the engine objects a state names.
#include "core/state_links.h"

#include "base/state_bytes.h"

// The number is the object's place in `objects` plus one: the first object named gets 1, and
// naming it again returns 1 and adds nothing.
std::uint32_t StateLinks::saveObject(std::shared_ptr<void> object, const std::type_info& type) {
    if (!object) return 0;
    auto [found, added] = objectSlots.try_emplace(object.get(), static_cast<std::uint32_t>(objects.size() + 1));
    if (added) {
        // Holding the object keeps its address, the key in `objectSlots`, from being reused by a
        // later object.
        objects.push_back(std::move(object));
        objectTypes.push_back(&type);
    }
    return found->second;
}

void StateLinks::setObject(std::uint32_t slot, const std::type_info& type, std::shared_ptr<void> object) {
    if (slot == 0) StateReader::fail("an object is numbered 0");
    if (!madeObjects.emplace(slot, MadeObject{&type, std::move(object)}).second)
        StateReader::fail("two objects are numbered " + std::to_string(slot));
}

std::shared_ptr<void> StateLinks::findObject(std::uint32_t slot, const std::type_info& type) const {
    auto found = madeObjects.find(slot);
    if (found == madeObjects.end()) return nullptr;
    // The class must be exactly the one given to setObject, not a base of it: findObject<T> casts
    // the void pointer on the strength of this check.
    if (*found->second.type != type) StateReader::fail("the state's object " + std::to_string(slot) + " is not of the class named");
    return found->second.object;
}

// Reached from objectAt, where a null from findObject is no longer acceptable.
void StateLinks::missingObject(std::uint32_t slot) {
    StateReader::fail("the state names an object " + std::to_string(slot) + " that it does not hold");
}
