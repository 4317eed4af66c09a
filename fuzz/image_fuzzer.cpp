// The image header check on arbitrary bytes, and behind it SDL_image's decoder of the format,
// as the engine loads images: nothing is decoded unless the header passed, and a decoded image
// must have the size its header claimed (decodeImage refuses it otherwise, which would show here
// as a refusal with that message). The side limit is lowered to keep each decode small.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include <SDL_image.h>

#include "fuzz_support.h"
#include "graphics/sdl_shared.h"

namespace {

constexpr int fuzzMaxSide = 2048;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::silenceSdlLog();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        decodeImage(data, size, "fuzz.image", fuzzMaxSide);
    } catch (const std::exception& e) {
        // A decoder that disagrees with the header it was checked against is a finding.
        if (std::string(e.what()).find("the decoder read") != std::string::npos) std::abort();
    }
    return 0;
}
