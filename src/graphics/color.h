// Color: the engine's RGBA colour value, four bytes, with its text, byte and unit-float forms.
#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    // Transparent black.
    Color() = default;
    // Bytes, stored unchanged.
    Color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
    // Unit floats in [0, 1]; a channel is the integer part of x * 255.
    Color(float rf, float gf, float bf, float af = 1.0f);
    // "#RRGGBB" or "#RRGGBBAA", hex digits of either case.
    explicit Color(const std::string& text);

    // The float view of a byte: x / 255.
    static float toFloat(std::uint8_t channel) { return channel / 255.0f; }
    // Refuses values outside [0, 1] (and NaN) with the engine's domain error before converting,
    // since converting an out-of-range float to an integer is undefined.
    static std::uint8_t toByte(float channel);

    float rf() const { return toFloat(r); }
    float gf() const { return toFloat(g); }
    float bf() const { return toFloat(b); }
    float af() const { return toFloat(a); }

    // r, g, b, a as floats: the form OpenGL receives.
    glm::vec4 toVec4() const { return {rf(), gf(), bf(), af()}; }

    bool operator==(const Color& other) const { return r == other.r && g == other.g && b == other.b && a == other.a; }
    bool operator!=(const Color& other) const { return !(*this == other); }
};
