// Parsing sprite-sheet description files.
#include "units/sprite_sheet_description.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>

#include "base/regular_file.h"

namespace {

const char* const failurePrefix = "Error loading sprite-sheet description ";

}  // namespace

std::string readSpriteSheetDescription(const std::string& path, std::vector<SpriteRect>& sprites) {
    FileReadResult file = tryReadRegularFile(path, maxDescriptionFileBytes);
    if (file.status == FileReadStatus::cannotOpen) return file.reason.empty() ? "cannot be opened" : file.reason;
    if (file.status != FileReadStatus::ok) throw std::runtime_error(failurePrefix + path + ": " + file.reason);
    parseSpriteSheetDescription(file.bytes, path, sprites);
    return {};
}

void parseSpriteSheetDescription(const std::string& text, const std::string& path, std::vector<SpriteRect>& sprites) {
    std::istringstream file(text);
    std::string line;
    for (std::size_t number = 1; std::getline(file, line); ++number) {
        if (line.size() > maxDescriptionLineBytes)
            throw std::runtime_error(failurePrefix + path + ": line " + std::to_string(number) + " is longer than " +
                                     std::to_string(maxDescriptionLineBytes) + " bytes");
        if (!line.empty() && line[0] == '#') continue;
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream fields(line);
        std::int32_t v[6] = {0, 0, 0, 0, 0, 0};
        for (std::int32_t& field : v) {
            if (!(fields >> field)) {
                field = 0;  // a failed extraction may have stored a saturated value
                break;
            }
        }
        sprites.push_back(SpriteRect{v[0], v[1], v[2], v[3], v[4], v[5]});
    }
}
