// Parsing sprite-sheet description files.
#include "units/sprite_sheet_description.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <stdexcept>

#include "base/regular_file.h"
#include "graphics/sdl_shared.h"

namespace {

// Being a plain char pointer, this needs a std::string as the right operand of +, which the path
// supplies in each message below.
const char* const failurePrefix = "Error loading sprite-sheet description ";

// Rows of an 8-orientation sheet: groups 0 to 4 are drawn, the engine mirrors the other three.
constexpr int drawnOrientationGroups = 5;

std::string sizeText(glm::ivec2 size) { return std::to_string(size.x) + "x" + std::to_string(size.y); }

// The stream prints short decimals, so 12.5 appears as 12.5 where std::to_string would give
// 12.500000.
std::string pointText(glm::vec2 point) {
    std::ostringstream text;
    text << "(" << point.x << ", " << point.y << ")";
    return text.str();
}

// Whole numbers of pixels within the 32-bit fields of a sprite.
bool isWholePixel(float value) {
    // The bound is 2^31, exclusive, so a value that passes converts to std::int32_t without
    // overflow. NaN and infinities fail the first test.
    return std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 2147483648.0f;
}

// Needs a nonzero frame, as it is the divisor; cutGrid checks that first. A frame of 30 in an
// image of 100 leaves 10 and throws.
void requireDivides(int frame, int image, const char* side, const std::string& path) {
    if (image % frame != 0) {
        throw std::invalid_argument("The frame " + std::string(side) + " " + std::to_string(frame) + " does not divide the " +
                                    side + " " + std::to_string(image) + " of the sheet " + path);
    }
}

}  // namespace

std::string readSpriteSheetDescription(const std::string& path, std::vector<SpriteRect>& sprites) {
    FileReadResult file = tryReadRegularFile(path, maxDescriptionFileBytes);
    // An empty return means the file was read, so an empty reason is replaced by a text.
    if (file.status == FileReadStatus::cannotOpen) return file.reason.empty() ? "cannot be opened" : file.reason;
    if (file.status != FileReadStatus::ok) throw std::runtime_error(failurePrefix + path + ": " + file.reason);
    parseSpriteSheetDescription(file.bytes, path, sprites);
    return {};
}

void parseSpriteSheetDescription(const std::string& text, const std::string& path, std::vector<SpriteRect>& sprites) {
    std::istringstream file(text);
    std::string line;
    // Numbers start at 1 and count comment lines too, so an error names the line an editor shows.
    for (std::size_t number = 1; std::getline(file, line); ++number) {
        if (line.size() > maxDescriptionLineBytes)
            throw std::runtime_error(failurePrefix + path + ": line " + std::to_string(number) + " is longer than " +
                                     std::to_string(maxDescriptionLineBytes) + " bytes");
        // Only a '#' in the first column marks a comment; an empty line goes on and yields a
        // sprite of six zeros.
        if (!line.empty() && line[0] == '#') continue;
        // With commas turned into blanks, the extraction below skips either separator: "1,2" and
        // "1 , 2" read alike.
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream fields(line);
        std::int32_t v[6] = {0, 0, 0, 0, 0, 0};
        // Reading stops at the first field that is absent or no integer, and the rest stay 0: "10,
        // 20, x" gives 10, 20, 0, 0, 0, 0. Text after the sixth number is ignored.
        for (std::int32_t& field : v) {
            if (!(fields >> field)) {
                field = 0;  // a failed extraction may have stored a saturated value
                break;
            }
        }
        sprites.push_back(SpriteRect{v[0], v[1], v[2], v[3], v[4], v[5]});
    }
}

std::vector<SpriteRect> cutGrid(glm::ivec2 imageSize, const std::string& path, glm::ivec2 frameSize, int orientations,
                                glm::vec2 hotspot) {
    // Must come before the divisibility checks and the division, which would otherwise divide by
    // zero.
    if (frameSize.x <= 0 || frameSize.y <= 0)
        throw std::invalid_argument("The frame size must be positive: got " + sizeText(frameSize));
    if (orientations != 1 && orientations != 8)
        throw std::invalid_argument("The number of orientations must be 1 or 8: got " + std::to_string(orientations));
    if (!isWholePixel(hotspot.x) || !isWholePixel(hotspot.y))
        throw std::invalid_argument("The hotspot must be whole numbers of pixels: got " + pointText(hotspot));
    requireDivides(frameSize.x, imageSize.x, "width", path);
    requireDivides(frameSize.y, imageSize.y, "height", path);
    // Exact in both axes after the checks above: a 200x500 sheet of 50x100 frames gives 4 columns
    // and 5 rows.
    const glm::ivec2 cells = imageSize / frameSize;
    if (orientations == 8 && cells.y != drawnOrientationGroups) {
        throw std::invalid_argument("An 8-orientation sheet holds 5 rows of frames, orientations 0 to 4 (the engine mirrors "
                                    "the other three): the sheet " + path + " has " + std::to_string(cells.y) + " rows of " +
                                    std::to_string(frameSize.y) + " pixels");
    }
    std::vector<SpriteRect> sprites;
    // Each factor is widened before the product, so it is not computed in int.
    sprites.reserve(static_cast<std::size_t>(cells.x) * static_cast<std::size_t>(cells.y));
    // Row by row, so with 4 columns the cell at row 2, column 1 is sprite 2 * 4 + 1 = 9.
    for (int row = 0; row < cells.y; ++row)
        for (int column = 0; column < cells.x; ++column)
            sprites.push_back(SpriteRect{column * frameSize.x, row * frameSize.y, frameSize.x, frameSize.y,
                                         static_cast<std::int32_t>(hotspot.x), static_cast<std::int32_t>(hotspot.y)});
    return sprites;
}

std::string describeSprites(const std::vector<SpriteRect>& sprites) {
    // The heading starts with '#', so the parser skips it instead of reading a sprite.
    std::string text = "# x, y, w, h, hotspotX, hotspotY\n";
    for (const SpriteRect& r : sprites) {
        for (const std::int32_t field : {r.x, r.y, r.w, r.h, r.hotspotX})
            text += std::to_string(field) + ", ";
        text += std::to_string(r.hotspotY) + "\n";
    }
    return text;
}

std::string writeGridDescription(const std::string& imagePath, const std::string& descriptionPath, glm::ivec2 frameSize,
                                 int orientations, std::optional<glm::vec2> hotspot) {
    refuseNulInPath(imagePath);
    refuseNulInPath(descriptionPath);
    if (imagePath.find(':') != std::string::npos)
        throw std::invalid_argument("The image path " + imagePath + " holds ':', where its layer path would be split");
    if (descriptionPath.empty()) throw std::invalid_argument("The description path must not be empty");
    const std::shared_ptr<SDL_Surface> image = loadSurface(imagePath);
    // Integer halving keeps the default a whole pixel, as cutGrid demands: a 51x80 frame gets (25,
    // 80).
    const glm::vec2 anchor = hotspot ? *hotspot : glm::vec2(float(frameSize.x / 2), float(frameSize.y));
    const std::vector<SpriteRect> sprites = cutGrid(glm::ivec2(image->w, image->h), imagePath, frameSize, orientations, anchor);
    // Written last, so a failed load or a refused grid leaves any existing description file as it
    // was.
    writeRegularFile(descriptionPath, describeSprites(sprites), "Unable to write the sprite-sheet description ");
    return imagePath + ":" + descriptionPath;
}
