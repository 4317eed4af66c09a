#include "base/state_hasher.h"

void StateHasher::addBytes(const void* data, std::size_t size) {
    addSize(size);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        addU32(word);
    }
    // The tail, zero-padded: the length added first tells it from real zero bytes.
    if (i < size) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes + i, size - i);
        addU32(word);
    }
}

void StateHasher::addU32s(const std::uint32_t* values, std::size_t count) {
    std::size_t i = 0;
    // Lane by lane once the next word starts a round of the four lanes and no half waits.
    while (i < count && (halfPending || (words & 3) != 0)) addU32(values[i++]);
    std::uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    auto pair = [values](std::size_t at) {
        return static_cast<std::uint64_t>(values[at]) | static_cast<std::uint64_t>(values[at + 1]) << 32;
    };
    for (; i + 8 <= count; i += 8) {
        a = round(a, pair(i));
        b = round(b, pair(i + 2));
        c = round(c, pair(i + 4));
        d = round(d, pair(i + 6));
        words += 4;
    }
    lanes[0] = a, lanes[1] = b, lanes[2] = c, lanes[3] = d;
    for (; i < count; ++i) addU32(values[i]);
}

std::uint64_t StateHasher::digest() const {
    std::uint64_t h = rotl(lanes[0], 1) + rotl(lanes[1], 7) + rotl(lanes[2], 12) + rotl(lanes[3], 18);
    for (std::uint64_t lane : lanes) h = (h ^ round(0, lane)) * prime1 + 0x85EBCA77C2B2AE63ull;
    // The count of words and a pending half: a stream one zero word longer is another stream.
    h ^= words * 2 + (halfPending ? 1 : 0);
    h = (h ^ round(0, halfPending ? pendingHalf : 0)) * prime1;
    // Final avalanche, so that every input bit reaches every output bit.
    h ^= h >> 33;
    h *= prime2;
    h ^= h >> 29;
    h *= 0x165667B19E3779F9ull;
    h ^= h >> 32;
    return h;
}
