// Shared by the fuzz targets: SDL's log is silenced (the decoders log refused pixels), and
// every exception derived from std::exception is an orderly refusal, not a finding.
#pragma once

#include <SDL.h>

namespace fuzz_support {

inline void silenceSdlLog() {
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
}

}  // namespace fuzz_support
