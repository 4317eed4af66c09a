// Keeping the process stoppable: while a main loop runs, SIGINT (Ctrl+C) and SIGTERM end it as
// a quit request, and a second one while the first still waits does what the signal did before
// the loop; outside the loop both keep the behaviour Python gave them.
#pragma once

#include <csignal>

// Installs the loop's handlers for as long as it lives and restores the previous ones after.
// Scopes nest (a window run from another window's callback): a signal ends every running loop,
// and a second one gets back what the outermost scope found.
class StopSignalScope {
public:
    StopSignalScope();
    ~StopSignalScope();

    StopSignalScope(const StopSignalScope&) = delete;
    StopSignalScope& operator=(const StopSignalScope&) = delete;

    // Whether SIGINT or SIGTERM arrived since the outermost scope began. The loops ask once a
    // frame (and once a step when fast-forwarding): the script's other threads get their turn
    // first, since one of them may be the one about to send the signal.
    static bool requested();

    // How the script's other threads get a turn. The loop runs on the script's thread holding the
    // interpreter's lock, so a thread of the script (a threading.Timer that sends SIGINT, a
    // watchdog) runs only while that lock is let go: the script layer installs a function that
    // lets it go for a moment. None is installed where no interpreter runs the engine.
    static void setOtherThreadsTurn(void (*giveTurn)());

    // Called after a loop that hands control back to the script rather than ending its window
    // (Window::advance) closed its scope: a signal that ended it would otherwise be lost, and a
    // script that steps in a loop of its own could not be stopped. When no outer loop runs (one
    // would end on the signal itself), it is raised again, for what it did before the loops.
    static void passOnToScript();

private:
    struct sigaction previousInterrupt {};
    struct sigaction previousTerminate {};
};

// SDL turns SIGTERM into a quit event that nobody reads outside a loop (or during a long load),
// which leaves the process unkillable; the engine asks SDL to keep away from signals.
void keepSdlAwayFromSignals();
