// Signal handling around the main loop.
#include "core/stop_signals.h"

#include <chrono>

#include <SDL.h>

namespace {

volatile std::sig_atomic_t stopSignalArrived = 0;
int openScopes = 0;
// What SIGINT and SIGTERM did before the outermost loop began: a second signal, sent while the
// first is still waiting for the frame to end, gets it back.
struct sigaction interruptBeforeLoops {};
struct sigaction terminateBeforeLoops {};
void (*otherThreadsTurn)() = nullptr;
// The interpreter hands its lock over every 5 ms of script code (sys.getswitchinterval); the
// loop does the same, so that a busy thread of the script gets the share it would get beside
// Python code rather than a turn at every fast-forward step, each of which would then wait for it.
constexpr std::chrono::milliseconds otherThreadsTurnInterval(5);
std::chrono::steady_clock::time_point lastTurn;

// The first signal asks the loop to end at the end of the frame. A frame that never ends (a
// callback stuck in a loop) would never see it: the second one does what the signal did before
// the loop, at once. That is Python's own handling of Ctrl+C in a script (a KeyboardInterrupt
// in its main thread, where it is stuck), and the default action for SIGTERM (the process ends).
// Only async-signal-safe calls here: sigaction and raise.
extern "C" void noteStopSignal(int signal) {
    if (!stopSignalArrived) {
        stopSignalArrived = signal;
        return;
    }
    sigaction(signal, signal == SIGINT ? &interruptBeforeLoops : &terminateBeforeLoops, nullptr);
    // Blocked until this handler returns, then delivered to what was just restored.
    raise(signal);
}

}  // namespace

StopSignalScope::StopSignalScope() {
    if (openScopes++ == 0) {
        stopSignalArrived = 0;
        sigaction(SIGINT, nullptr, &interruptBeforeLoops);
        sigaction(SIGTERM, nullptr, &terminateBeforeLoops);
    }
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    // Each signal waits for the other's handler: the first of two is then always seen as first.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
}

StopSignalScope::~StopSignalScope() {
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
    --openScopes;
}

bool StopSignalScope::requested() {
    if (otherThreadsTurn) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastTurn >= otherThreadsTurnInterval) {
            otherThreadsTurn();
            lastTurn = now;
        }
    }
    return stopSignalArrived != 0;
}

void StopSignalScope::passOnToScript() {
    if (openScopes > 0 || !stopSignalArrived) return;
    const int signal = stopSignalArrived;
    stopSignalArrived = 0;
    std::raise(signal);
}

void StopSignalScope::setOtherThreadsTurn(void (*giveTurn)()) { otherThreadsTurn = giveTurn; }

void keepSdlAwayFromSignals() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }
