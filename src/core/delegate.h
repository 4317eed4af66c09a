// A multicast list of callables: binding adds one, broadcasting calls them all in order.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

// What one broadcast hands to each of its callables: nothing, or the point of an event, or what
// a script passed. The script layer turns the engine's values into its own form once per
// broadcast, on the first callable that needs them, and keeps that form here for the others.
class BroadcastArguments {
public:
    BroadcastArguments() = default;
    explicit BroadcastArguments(glm::vec2 value) : point(value) {}
    ~BroadcastArguments() {
        if (releaseScriptForm) releaseScriptForm(scriptForm);
    }

    BroadcastArguments(const BroadcastArguments&) = delete;
    BroadcastArguments& operator=(const BroadcastArguments&) = delete;

    std::optional<glm::vec2> point;
    // Owned by the script layer, which releases it through releaseScriptForm (none when it only
    // borrows it for the broadcast).
    void* scriptForm = nullptr;
    void (*releaseScriptForm)(void*) = nullptr;
};

// One entry of a delegate; the script layer implements it over a script callable.
class DelegateCallback {
public:
    DelegateCallback() = default;
    virtual ~DelegateCallback() = default;

    DelegateCallback(const DelegateCallback&) = delete;
    DelegateCallback& operator=(const DelegateCallback&) = delete;

    // Whatever the callable throws reaches the broadcaster unchanged.
    virtual void call(BroadcastArguments& arguments) = 0;
    // Whether this entry stands for the same callable as `other`, as unbind asks; may run
    // script code, which may change the delegate.
    virtual bool equals(const DelegateCallback& other) const = 0;
    // What entries made for the same callable share (one callable bound twice): unbind removes
    // them together once one of them matches.
    virtual const void* identity() const { return this; }
};

class Delegate {
public:
    using Entry = std::shared_ptr<DelegateCallback>;

    // An empty entry is ignored, as is any once binding is closed.
    void bind(Entry callback);
    // Removes every entry equal to `callback` (DelegateCallback::equals).
    void unbind(const DelegateCallback& callback);
    void unbindAll();
    // Refuses further bindings and releases every callable: what an owner does when it is deleted.
    void close();
    // Without callables nothing is made: a step that stops units calls these for each of them.
    void broadcast() {
        if (!callbacks.empty()) broadcastNothing();
    }
    void broadcast(glm::vec2 point) {
        if (!callbacks.empty()) broadcastPoint(point);
    }
    void broadcast(BroadcastArguments& arguments);
    // Owners refuse further bindings once they are deleted.
    void setBindingAllowed(bool allowed) { bindingAllowed = allowed; }

    bool bindingAllowed = true;
    std::vector<Entry> callbacks;

private:
    void broadcastNothing();
    void broadcastPoint(glm::vec2 point);
};
