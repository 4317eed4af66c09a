// The record of the one OpenGL context every window shares, and what GL objects ask of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <SDL.h>
#include <epoxy/gl.h>

// Empty, or the OpenGL context shared by every window. The first window made while it is empty
// creates the context; the end of a main loop empties the record; the engine shutdown deletes
// the context if the record still holds it. No OpenGL object may be created while it is empty.
inline SDL_GLContext currentGLContext = nullptr;

namespace gl_context {

// Throws the engine's "no context" error when no window has published its OpenGL context: the
// error says whether a window's main loop took the context away or none was ever made. Throws
// the thread error of requireOwningThread when the caller is not on the owning thread.
void require();

// The context belongs to the thread that published it: the engine makes it current there only,
// and an OpenGL call from any other thread would find no context (libepoxy then aborts the
// process). Throws std::runtime_error saying so when a context is published and the caller is
// on another thread; calls that only may reach OpenGL check this before they change anything.
void requireOwningThread();

// A window created the shared context on this thread: it is published in currentGLContext, and
// this thread owns it.
void publish(SDL_GLContext context);
// A window's main loop ended: the record empties (the context is not deleted), and what asks for
// a context until the next publish is told that the loop ended.
void withdrawAtLoopEnd();
// The engine shut down and deleted the context: the record empties.
void withdraw();

// A number that changes whenever currentGLContext changes: it tells which context a name was
// made in. A name is only deleted while its own context is still the published one; after
// that the name died with its context, or would hit an unrelated object of a newer one.
std::uint64_t generation();

// Whether the published context is the one current on this thread: destroying the window a
// context was made for leaves it published but current nowhere, and an OpenGL call then has no
// context to go to.
bool publishedContextIsCurrent();

// How a kind of GL object deletes one of its names.
using NameDeleter = void (*)(GLuint);

// Deletes `name` now when its context (`nameGeneration`) is the published one and current, and
// otherwise keeps it until the published context is current again (a window dropped before its
// components, a camera kept by a script after its window): names of a context that is gone are
// forgotten, since they died with it. Called on another thread than the owning one (a finaliser
// run there), it always keeps the name for the owning thread. Safe to call from any thread.
void deleteName(NameDeleter deleter, GLuint name, std::uint64_t nameGeneration);

// Makes the published context current on `window` (std::runtime_error with SDL's message when
// that fails), then deletes the names that waited for it.
void makeCurrent(SDL_Window* window);

// How many names wait for their context to be current again.
std::size_t pendingDeletions();

}  // namespace gl_context
