// Signal handling around the main loop.
#include "core/stop_signals.h"

#include <chrono>

#include <SDL.h>

namespace {

volatile std::sig_atomic_t stopSignalArrived = 0;
int openScopes = 0;
void (*otherThreadsTurn)() = nullptr;
// The interpreter hands its lock over every 5 ms of script code (sys.getswitchinterval); the
// loop does the same, so that a busy thread of the script gets the share it would get beside
// Python code rather than a turn at every fast-forward step, each of which would then wait for it.
constexpr std::chrono::milliseconds otherThreadsTurnInterval(5);
std::chrono::steady_clock::time_point lastTurn;

extern "C" void noteStopSignal(int) { stopSignalArrived = 1; }

}  // namespace

StopSignalScope::StopSignalScope() {
    if (openScopes++ == 0) stopSignalArrived = 0;
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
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

void StopSignalScope::setOtherThreadsTurn(void (*giveTurn)()) { otherThreadsTurn = giveTurn; }

void keepSdlAwayFromSignals() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }
