// Saved states (snapshots' bytes, save games) on arbitrary bytes. A file that gets past its
// checksum is what a stranger hands over on purpose, so the input is also wrapped as a payload
// (deflated, and as deflated data of its own) with the header and checksum it needs, and the
// inflation and the payload's own reads (sizes, sections) are what the fuzzer explores. What the
// engine reads of the sections is tested on every cut and changed byte in
// tests/cpp/units/state_bytes_test.cpp.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <zlib.h>

#include "base/state_bytes.h"
#include "base/state_file.h"

namespace {

// The input as a payload deflated, or as one that claims to inflate to the input's first eight
// bytes' worth, under a header that checks.
std::string asWholeFile(const std::string& payload, bool deflate) {
    std::string body = payload;
    std::uint64_t inflated = payload.size();
    if (deflate) {
        uLongf size = compressBound(static_cast<uLong>(payload.size()));
        body.assign(size, '\0');
        compress2(reinterpret_cast<Bytef*>(body.data()), &size, reinterpret_cast<const Bytef*>(payload.data()),
                  static_cast<uLong>(payload.size()), 1);
        body.resize(size);
    } else if (payload.size() >= 8) {
        std::memcpy(&inflated, payload.data(), 8);
        body = payload.substr(8);
    }
    StateWriter out;
    out.raw(StateFile::magic, sizeof StateFile::magic);
    out.u32(StateFile::formatVersion);
    out.count(body.size());
    out.u64(StateFile::checksum(body.data(), body.size()));
    out.u64(inflated);
    out.raw(body.data(), body.size());
    return out.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& file : {bytes, asWholeFile(bytes, true), asWholeFile(bytes, false)}) {
        try {
            const StateFile read = StateFile::fromBytes(file);
            // What reads back must write back the same and read back the same again.
            const StateFile again = StateFile::fromBytes(read.toBytes());
            if (again.engine != read.engine || again.script != read.script || again.step != read.step) std::abort();
        } catch (const StateFormatError&) {
        }
    }
    return 0;
}
