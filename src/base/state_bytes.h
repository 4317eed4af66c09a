// StateWriter and StateReader: the simulation's state as bytes (snapshots kept as data, save
// games) and back, every read checked against what is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>

// Raised for bytes that are not a state this build wrote: cut short, a count larger than the data
// that follows, a value out of its range. what() is the reason, to follow "Cannot load 'PATH': ".
class StateFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Values as their exact bits, little-endian (the only byte order the engine runs on is checked at
// compile time), so that a state written and read back is the same bit for bit.
class StateWriter {
public:
    void u8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void u32(std::uint32_t v) { raw(&v, sizeof v); }
    void i32(std::int32_t v) { raw(&v, sizeof v); }
    void u64(std::uint64_t v) { raw(&v, sizeof v); }
    void i64(std::int64_t v) { raw(&v, sizeof v); }
    void f32(float v) { raw(&v, sizeof v); }
    void f64(double v) { raw(&v, sizeof v); }
    void vec2(glm::vec2 v) { raw(&v, sizeof v); }
    void vec3(glm::vec3 v) { raw(&v, sizeof v); }
    void vec4(glm::vec4 v) { raw(&v, sizeof v); }
    void mat4(const glm::mat4& m) { raw(&m, sizeof m); }
    void count(std::size_t n) { u64(static_cast<std::uint64_t>(n)); }
    void string(const std::string& s) {
        count(s.size());
        raw(s.data(), s.size());
    }
    // A list of plain values (numbers, vectors) as one block.
    template <class T>
    void values(const std::vector<T>& list) {
        static_assert(std::is_standard_layout_v<T> && std::is_trivially_destructible_v<T>, "a list written as one block holds plain values");
        count(list.size());
        raw(list.data(), list.size() * sizeof(T));
    }
    void raw(const void* data, std::size_t size) {
        if (size) bytes.append(static_cast<const char*>(data), size);
    }

    std::string bytes;
};

class StateReader {
public:
    StateReader(const char* data, std::size_t size) : data(data), end(data + size) {}
    explicit StateReader(const std::string& bytes) : StateReader(bytes.data(), bytes.size()) {}

    std::uint8_t u8() { return plain<std::uint8_t>(); }
    // Only 0 and 1 were written.
    bool boolean();
    std::uint32_t u32() { return plain<std::uint32_t>(); }
    std::int32_t i32() { return plain<std::int32_t>(); }
    std::uint64_t u64() { return plain<std::uint64_t>(); }
    std::int64_t i64() { return plain<std::int64_t>(); }
    float f32() { return plain<float>(); }
    double f64() { return plain<double>(); }
    glm::vec2 vec2() { return plain<glm::vec2>(); }
    glm::vec3 vec3() { return plain<glm::vec3>(); }
    glm::vec4 vec4() { return plain<glm::vec4>(); }
    glm::mat4 mat4() { return plain<glm::mat4>(); }
    // A count of items of at least `itemSize` bytes each that the rest of the data can hold:
    // a count a file made up cannot make the reader allocate more than the file's size.
    std::size_t count(std::size_t itemSize = 1);  // itemSize > 0
    std::string string();
    template <class T>
    std::vector<T> values() {
        static_assert(std::is_standard_layout_v<T> && std::is_trivially_destructible_v<T>, "a list written as one block holds plain values");
        std::vector<T> list(count(sizeof(T)));
        take(list.data(), list.size() * sizeof(T));
        return list;
    }
    // The next `size` bytes, in place.
    const char* skip(std::size_t size);
    void take(void* out, std::size_t size) {
        const char* from = skip(size);
        // An empty list's data may be null, which memcpy may not be given even for no bytes.
        if (size) std::memcpy(out, from, size);
    }

    std::size_t remaining() const { return static_cast<std::size_t>(end - data); }
    // StateFormatError unless every byte was read.
    void expectEnd() const;
    // StateFormatError with `reason`.
    [[noreturn]] static void fail(const std::string& reason);

private:
    template <class T>
    T plain() {
        T value;
        take(&value, sizeof value);
        return value;
    }
    const char* data;
    const char* end;
};
