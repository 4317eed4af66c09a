// StateReader's checks: every read against what is left, every count against what it can hold.
#include "base/state_bytes.h"

// Reads a state through one cursor that moves in skip alone: the size is compared with the bytes
// left before the cursor advances, and too large a size throws StateFormatError.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "states are written little-endian, as the machine's own order");

void StateReader::fail(const std::string& reason) { throw StateFormatError(reason); }

const char* StateReader::skip(std::size_t size) {
    if (size > remaining()) fail("the data ends before the state does");
    const char* at = data;
    data += size;
    return at;
}

bool StateReader::boolean() {
    const std::uint8_t v = u8();
    if (v > 1) fail("a flag holds " + std::to_string(v));
    return v == 1;
}

std::size_t StateReader::count(std::size_t itemSize) {
    const std::uint64_t n = u64();
    // Dividing avoids the overflow that n * itemSize could have: with 20 bytes left and 8-byte
    // items, 20 / 8 is 2, so a count of 3 is refused.
    if (n > remaining() / itemSize)
        fail("a list of " + std::to_string(n) + " items is longer than the " + std::to_string(remaining()) + " bytes that follow");
    return static_cast<std::size_t>(n);
}

std::string StateReader::string() {
    const std::size_t n = count();
    // count has already found n bytes to be there, before the string allocates.
    return std::string(skip(n), n);
}

void StateReader::expectEnd() const {
    if (remaining() != 0) fail(std::to_string(remaining()) + " bytes follow the end of the state");
}
