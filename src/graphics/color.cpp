// Colour parsing and conversion.
#include "graphics/color.h"

#include <stdexcept>

namespace {

std::uint8_t hexByte(const std::string& text, std::size_t position) {
    // std::stoi's own rules apply (leading space or sign accepted, stops at the first non-digit,
    // "stoi" when there is no digit at all); only the low 8 bits are kept.
    return static_cast<std::uint8_t>(std::stoi(text.substr(position, 2), nullptr, 16) & 0xFF);
}

}  // namespace

Color::Color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) : r(r), g(g), b(b), a(a) {}

Color::Color(float rf, float gf, float bf, float af)
    : r(toByte(rf)), g(toByte(gf)), b(toByte(bf)), a(toByte(af)) {}

Color::Color(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        throw std::invalid_argument("Wrong format, please enter a RGB or RGBA hex color code (e.g. #FFFFFF or #FFFFFFFF)");
    r = hexByte(text, 1);
    g = hexByte(text, 3);
    b = hexByte(text, 5);
    a = text.size() == 9 ? hexByte(text, 7) : 255;
}

std::uint8_t Color::toByte(float channel) {
    if (!(channel >= 0.0f && channel <= 1.0f))
        throw std::domain_error("Parameter out of bounds, please enter float values between 0 and 1 or int values between 0 and 255");
    return static_cast<std::uint8_t>(static_cast<int>(channel * 255.0f));
}
