// StateHasher: a 64-bit digest of a stream of fixed-width values, for comparing simulation states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Values go in as their exact bits (a float by its bits: -0.0 and 0.0 differ, a NaN counts by
// its payload), so that equal states give equal digests in any process of one build and any
// changed bit changes the digest. The stream is cut into 32-bit words, paired into 64-bit ones
// and mixed into four independent lanes in the manner of xxHash64: a walk over 100 000 units
// keeps four multiplications in flight instead of waiting on each. A sequence's length goes in
// before its items, so that two different lists never make the same stream.
class StateHasher {
public:
    void addU32(std::uint32_t v) {
        if (halfPending) {
            addWord(pendingHalf | (static_cast<std::uint64_t>(v) << 32));
            halfPending = false;
        } else {
            pendingHalf = v;
            halfPending = true;
        }
    }
    void addI32(std::int32_t v) { addU32(static_cast<std::uint32_t>(v)); }
    void addU64(std::uint64_t v) {
        addU32(static_cast<std::uint32_t>(v));
        addU32(static_cast<std::uint32_t>(v >> 32));
    }
    void addI64(std::int64_t v) { addU64(static_cast<std::uint64_t>(v)); }
    void addBool(bool v) { addU32(v ? 1u : 0u); }
    void addFloat(float v) { addU32(bitsOf(v)); }
    void addDouble(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        addU64(bits);
    }
    void addSize(std::size_t n) { addU64(static_cast<std::uint64_t>(n)); }
    // Its length, then its bytes.
    void addString(const std::string& s) { addBytes(s.data(), s.size()); }
    void addBytes(const void* data, std::size_t size);
    // The same as addU32 on each, four lanes at a time: the loop over many units packs each
    // unit's values into one block.
    void addU32s(const std::uint32_t* values, std::size_t count);
    static std::uint32_t bitsOf(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    }

    // The digest of everything added so far; the hasher can go on taking values.
    std::uint64_t digest() const;

private:
    static constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ull;
    static constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
    static std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
    // xxHash64's round: a bijection of the lane for each word and of the word for each lane, so
    // that one changed word always changes the lane it went to; the multiplication after the
    // rotation mixes the high bits that the first one leaves alone, so that changes of two words
    // do not cancel.
    static std::uint64_t round(std::uint64_t lane, std::uint64_t word) {
        return rotl(lane + word * prime2, 31) * prime1;
    }
    void addWord(std::uint64_t word) {
        lanes[words & 3] = round(lanes[words & 3], word);
        ++words;
    }

    std::uint64_t lanes[4] = {prime1 + prime2, prime2, 0, 0 - prime1};
    std::uint64_t words = 0;
    std::uint32_t pendingHalf = 0;
    bool halfPending = false;
};
