// The shared-context record: the context check, its owning thread, its generations, and
// deletions deferred until the context is current again.
#include "graphics/gl_context.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace gl_context {

namespace {

struct PendingDeletion {
    NameDeleter deleter;
    GLuint name;
    std::uint64_t generation;
};

// Names are deferred from any thread (a finaliser runs on whichever thread drops the last
// reference) and deleted on the owning one.
std::mutex pendingMutex;

std::vector<PendingDeletion>& pending() {
    static std::vector<PendingDeletion> names;
    return names;
}

void deletePending() {
    const std::uint64_t now = generation();
    // Taken out first: a deleter never re-enters, but the list must be whole when it returns.
    std::vector<PendingDeletion> names;
    {
        const std::lock_guard<std::mutex> lock(pendingMutex);
        names.swap(pending());
    }
    for (const PendingDeletion& entry : names)
        if (entry.generation == now) entry.deleter(entry.name);
}

void defer(NameDeleter deleter, GLuint name, std::uint64_t nameGeneration, bool forgetOtherGenerations) {
    const std::lock_guard<std::mutex> lock(pendingMutex);
    auto& names = pending();
    if (forgetOtherGenerations) {
        const auto stale = [&](const PendingDeletion& entry) { return entry.generation != nameGeneration; };
        names.erase(std::remove_if(names.begin(), names.end(), stale), names.end());
    }
    names.push_back({deleter, name, nameGeneration});
}

// Whether the record was emptied by a main loop's end rather than never filled: a script that
// makes a texture after run() returned has a window, and must be told why it is of no use.
bool withdrawnByLoopEnd = false;

// The thread that published the context. An OpenGL context is current on one thread at a time,
// and the engine keeps it current on the thread that made it, which runs the main loops.
std::atomic<std::thread::id> owningThread{};

// A thread id compare: cheap enough for every call that may reach OpenGL.
bool onOwningThread() { return owningThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

}  // namespace

void require() {
    if (currentGLContext) {
        requireOwningThread();
        return;
    }
    if (withdrawnByLoopEnd) {
        throw std::runtime_error(
            "Trying to access OpenGL functions after the window's main loop has ended: its OpenGL context is gone. Please "
            "create a new Window.");
    }
    throw std::runtime_error("Trying to access OpenGL functions without having a valid gl context. Please create a Window.");
}

void requireOwningThread() {
    if (currentGLContext && !onOwningThread()) {
        throw std::runtime_error(
            "OpenGL functions can only be called from the thread that created the window and runs its main loop: this "
            "call was made from another thread");
    }
}

void publish(SDL_GLContext context) {
    owningThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    currentGLContext = context;
    withdrawnByLoopEnd = false;
}

void withdrawAtLoopEnd() {
    currentGLContext = nullptr;
    withdrawnByLoopEnd = true;
}

void withdraw() {
    currentGLContext = nullptr;
    withdrawnByLoopEnd = false;
}

std::uint64_t generation() {
    static SDL_GLContext lastSeen = nullptr;
    static std::uint64_t count = 0;
    if (currentGLContext != lastSeen) {
        lastSeen = currentGLContext;
        ++count;
    }
    return count;
}

bool publishedContextIsCurrent() { return currentGLContext && SDL_GL_GetCurrentContext() == currentGLContext; }

void deleteName(NameDeleter deleter, GLuint name, std::uint64_t nameGeneration) {
    if (name == 0 || !currentGLContext) return;
    // Another thread calls no OpenGL function, whatever is current there: the owning thread
    // deletes the name the next time it makes the context current, if it is still of that
    // context then.
    if (!onOwningThread()) {
        defer(deleter, name, nameGeneration, false);
        return;
    }
    if (nameGeneration != generation()) return;
    if (publishedContextIsCurrent()) {
        deleter(name);
        return;
    }
    // Names of contexts that are gone would only pile up.
    defer(deleter, name, nameGeneration, true);
}

void makeCurrent(SDL_Window* window) {
    require();
    if (SDL_GL_MakeCurrent(window, currentGLContext) != 0) throw std::runtime_error(SDL_GetError());
    if (pendingDeletions() > 0) deletePending();
}

std::size_t pendingDeletions() {
    const std::lock_guard<std::mutex> lock(pendingMutex);
    return pending().size();
}

}  // namespace gl_context
