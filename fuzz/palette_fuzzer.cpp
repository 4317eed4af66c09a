// The palette parser on arbitrary text.
#include <cstdint>
#include <exception>
#include <string>

#include "fuzz_support.h"
#include "units/palette.h"

// Passing the size keeps zero bytes in the text, and the parsed palette is dropped because only
// failures matter.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        parsePalette(std::string(reinterpret_cast<const char*>(data), size), "fuzz.pal");
    } catch (const std::exception&) {
    }
    return 0;
}
