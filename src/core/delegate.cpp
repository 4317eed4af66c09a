// Delegate. Broadcasting re-reads the list before every call, so callables may bind and unbind
// others while it runs.
#include "core/delegate.h"

#include <algorithm>

void Delegate::bind(Entry callback) {
    if (!callback || !bindingAllowed) return;
    callbacks.push_back(std::move(callback));
}

void Delegate::unbind(const DelegateCallback& callback) {
    // Equality may run script code that binds or unbinds on this delegate: compare over a
    // snapshot (which also keeps the compared entries alive), then drop the matching entries
    // from the list as it is now.
    const std::vector<Entry> snapshot = callbacks;
    std::vector<const void*> matching;
    for (const auto& entry : snapshot) {
        if (entry->equals(callback)) matching.push_back(entry->identity());
    }
    if (matching.empty()) return;
    std::vector<Entry> kept;
    kept.reserve(callbacks.size());
    for (auto& entry : callbacks) {
        if (std::find(matching.begin(), matching.end(), entry->identity()) == matching.end()) kept.push_back(entry);
    }
    // The removed entries are released only after the list is updated: a finaliser may use it.
    callbacks.swap(kept);
}

// Releasing a callable may run script code (a finaliser) that uses this delegate again, so the
// entries leave the list before they are released.
void Delegate::unbindAll() {
    std::vector<Entry> released;
    released.swap(callbacks);
}

void Delegate::close() {
    bindingAllowed = false;
    unbindAll();
}

void Delegate::broadcastNothing() {
    BroadcastArguments none;
    broadcast(none);
}

void Delegate::broadcastPoint(glm::vec2 point) {
    BroadcastArguments arguments(point);
    broadcast(arguments);
}

void Delegate::broadcast(BroadcastArguments& arguments) {
    for (std::size_t i = 0; i < callbacks.size(); ++i) {
        // Hold the entry: it may unbind itself while it runs.
        Entry callback = callbacks[i];
        callback->call(arguments);
    }
}
