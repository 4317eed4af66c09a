// Keeping the process stoppable: while a main loop runs, SIGINT (Ctrl+C) and SIGTERM end it as
// a quit request; outside the loop both keep the behaviour Python gave them.
#pragma once

#include <csignal>

// Installs the loop's handlers for as long as it lives and restores the previous ones after.
// Scopes nest (a window run from another window's callback): a signal ends every running loop.
class StopSignalScope {
public:
    StopSignalScope();
    ~StopSignalScope();

    StopSignalScope(const StopSignalScope&) = delete;
    StopSignalScope& operator=(const StopSignalScope&) = delete;

    // Whether SIGINT or SIGTERM arrived since the outermost scope began.
    static bool requested();

private:
    struct sigaction previousInterrupt {};
    struct sigaction previousTerminate {};
};

// SDL turns SIGTERM into a quit event that nobody reads outside a loop (or during a long load),
// which leaves the process unkillable; the engine asks SDL to keep away from signals.
void keepSdlAwayFromSignals();
