// The sprite-sheet description parser on arbitrary text.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "units/sprite_sheet_description.h"

// The explicit size keeps embedded zero bytes in the text. A refusal derived from std::exception
// counts as a normal outcome; anything else ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<SpriteRect> sprites;
    try {
        parseSpriteSheetDescription(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", sprites);
    } catch (const std::exception&) {
    }
    return 0;
}
