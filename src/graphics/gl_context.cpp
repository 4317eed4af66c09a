// The shared-context record: the context check, its generations, and deletions deferred until
// the context is current again.
#include "graphics/gl_context.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace gl_context {

namespace {

struct PendingDeletion {
    NameDeleter deleter;
    GLuint name;
    std::uint64_t generation;
};

std::vector<PendingDeletion>& pending() {
    static std::vector<PendingDeletion> names;
    return names;
}

void deletePending() {
    const std::uint64_t now = generation();
    // Taken out first: a deleter never re-enters, but the list must be whole when it returns.
    std::vector<PendingDeletion> names;
    names.swap(pending());
    for (const PendingDeletion& entry : names)
        if (entry.generation == now) entry.deleter(entry.name);
}

// Whether the record was emptied by a main loop's end rather than never filled: a script that
// makes a texture after run() returned has a window, and must be told why it is of no use.
bool withdrawnByLoopEnd = false;

}  // namespace

void require() {
    if (currentGLContext) return;
    if (withdrawnByLoopEnd) {
        throw std::runtime_error(
            "Trying to access OpenGL functions after the window's main loop has ended: its OpenGL context is gone. Please "
            "create a new Window.");
    }
    throw std::runtime_error("Trying to access OpenGL functions without having a valid gl context. Please create a Window.");
}

void publish(SDL_GLContext context) {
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
    if (name == 0 || !currentGLContext || nameGeneration != generation()) return;
    if (publishedContextIsCurrent()) {
        deleter(name);
        return;
    }
    auto& names = pending();
    // Names of contexts that are gone would only pile up.
    const auto stale = [&](const PendingDeletion& entry) { return entry.generation != nameGeneration; };
    names.erase(std::remove_if(names.begin(), names.end(), stale), names.end());
    names.push_back({deleter, name, nameGeneration});
}

void makeCurrent(SDL_Window* window) {
    require();
    if (SDL_GL_MakeCurrent(window, currentGLContext) != 0) throw std::runtime_error(SDL_GetError());
    if (!pending().empty()) deletePending();
}

std::size_t pendingDeletions() { return pending().size(); }

}  // namespace gl_context
