// ScriptHandle: an owning reference to a script object that the engine sees only as an address.
#pragma once

#include <utility>

// What keeps the script object of an element alive while a manager holds the element. The script
// layer makes the handles and installs the one function that releases them, so that holding a
// script object costs an element one pointer and no allocation of its own.
class ScriptHandle {
public:
    using Release = void (*)(void* object);

    ScriptHandle() = default;
    // Takes over one reference to `object`, given up by reset() or destruction.
    explicit ScriptHandle(void* object) : object(object) {}
    ~ScriptHandle() { reset(); }

    ScriptHandle(ScriptHandle&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    ScriptHandle& operator=(ScriptHandle&& other) noexcept {
        if (this != &other) {
            reset();
            object = std::exchange(other.object, nullptr);
        }
        return *this;
    }
    ScriptHandle(const ScriptHandle&) = delete;
    ScriptHandle& operator=(const ScriptHandle&) = delete;

    explicit operator bool() const { return object != nullptr; }
    void* get() const { return object; }
    // Releasing may run script code (a finaliser): the handle is empty before it runs.
    void reset() {
        if (void* released = std::exchange(object, nullptr); released && release) release(released);
    }

    // Another owning reference to the same object (a snapshot keeps one); empty for an empty handle.
    ScriptHandle share() const {
        if (object && retain) retain(object);
        return ScriptHandle(retain ? object : nullptr);
    }

    // Installed by the script layer before it makes its first handle.
    static void setRelease(Release function) { release = function; }
    static void setRetain(Release function) { retain = function; }

private:
    static inline Release release = nullptr;
    static inline Release retain = nullptr;
    void* object = nullptr;
};
