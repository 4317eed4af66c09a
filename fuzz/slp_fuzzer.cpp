// The SLP decoder on arbitrary bytes: frame table, sheet layout and row commands, within the
// sheet and work budgets. The palette table holds seven palettes, one of them short, so that
// frames can select each and colour indices can fall outside a palette.
#include <cstdint>
#include <exception>
#include <vector>

#include "fuzz_support.h"
#include "graphics/sdl_shared.h"
#include "units/palette.h"
#include "units/slp_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::silenceSdlLog();
    for (int p = 0; p < 7; ++p) {
        const int count = p == 1 ? 16 : 256;
        std::shared_ptr<SDL_Palette> palette = ut::SDL_make_shared(SDL_AllocPalette(count));
        for (int k = 0; k < count; ++k) palette->colors[k] = SDL_Color{Uint8(k), Uint8(p * 30), Uint8(255 - k), 255};
        slpPalettes().push_back(palette);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<SpriteRect> sprites;
    try {
        decodeSlpSheet(data, size, "fuzz.slp", sprites);
    } catch (const std::exception&) {
    }
    return 0;
}
