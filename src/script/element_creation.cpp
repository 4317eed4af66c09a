// The creation functions of the manager classes, by C++ class.
#include "script/element_creation.h"

#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace {

std::unordered_map<std::type_index, ElementCreator>& creators() {
    static std::unordered_map<std::type_index, ElementCreator> byClass;
    return byClass;
}

}  // namespace

void registerElementCreator(const std::type_info& managerClass, ElementCreator creator) { creators()[managerClass] = creator; }

ElementCreator elementCreatorOf(const ManagerBase& manager) {
    auto found = creators().find(typeid(manager));
    if (found == creators().end()) throw std::runtime_error("This manager creates no elements from scripts");
    return found->second;
}
