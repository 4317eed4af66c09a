// StateFile: writing the header and sections, and reading them back checked.
#include "base/state_file.h"

#include <cstring>
#include <stdexcept>

#include <zlib.h>

#include "base/state_bytes.h"
#include "base/state_hasher.h"

// Packs a state into one checked block of bytes and unpacks it again. toBytes serializes the
// numbers and sections, deflates them and puts a header in front; fromBytes goes the other way,
// testing the header against the bytes present before inflating. Both take the checksum over the
// deflated bytes, so damage shows before zlib runs. The field order is written out in both
// functions and must change in both together.
std::uint64_t StateFile::checksum(const char* data, std::size_t size) {
    StateHasher hasher;
    hasher.addBytes(data, size);
    return hasher.digest();
}

std::string StateFile::toBytes() const {
    StateWriter payload;
    payload.i64(step);
    payload.i64(simulationTime);
    payload.u64(stateHash);
    for (const std::string* section : {&assets, &engine, &classes, &script}) payload.string(*section);
    if (payload.bytes.size() > maxInflatedSize) throw std::length_error("The state is larger than a saved state may be");
    // The fastest level: most of what it would gain at more is a terrain's, which it gets anyway.
    uLongf deflatedSize = compressBound(static_cast<uLong>(payload.bytes.size()));
    std::string deflated(deflatedSize, '\0');
    // deflatedSize goes in as the room available and comes back as the length used, which the
    // resize below cuts the buffer to.
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflatedSize, reinterpret_cast<const Bytef*>(payload.bytes.data()),
                  static_cast<uLong>(payload.bytes.size()), Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("The state could not be compressed");
    deflated.resize(deflatedSize);
    StateWriter out;
    out.raw(magic, sizeof magic);
    out.u32(formatVersion);
    out.count(deflated.size());
    out.u64(checksum(deflated.data(), deflated.size()));
    out.count(payload.bytes.size());
    out.raw(deflated.data(), deflated.size());
    return std::move(out.bytes);
}

StateFile StateFile::fromBytes(const char* data, std::size_t size) {
    if (size < sizeof magic || std::memcmp(data, magic, sizeof magic) != 0) StateReader::fail("it is not a saved omraengine state");
    if (size < headerSize) StateReader::fail("it ends inside its header");
    StateReader header(data + sizeof magic, headerSize - sizeof magic);
    const std::uint32_t version = header.u32();
    if (version != formatVersion)
        StateReader::fail("it was saved in format version " + std::to_string(version) + ", and this engine reads version " +
                          std::to_string(formatVersion));
    // Read with u64 although count wrote it: count would measure the size against the 16 header
    // bytes then left and refuse any larger payload.
    const std::uint64_t payloadSize = header.u64();
    const std::uint64_t sum = header.u64();
    const std::uint64_t inflatedSize = header.u64();
    // Cannot wrap below zero, since a size under headerSize was refused above.
    const std::size_t present = size - headerSize;
    if (payloadSize > present)
        StateReader::fail("it is cut short: it holds " + std::to_string(present) + " of its " + std::to_string(payloadSize) + " bytes");
    if (payloadSize < present) StateReader::fail(std::to_string(present - payloadSize) + " bytes follow its end");
    const char* payloadData = data + headerSize;
    if (checksum(payloadData, present) != sum) StateReader::fail("its checksum does not match its contents: it is damaged");
    // Deflate shrinks nothing more than about 1032 times: a larger claim is a lie, and would make
    // a small file take gigabytes.
    if (inflatedSize > maxInflatedSize || inflatedSize > std::uint64_t{present} * 1032 + 64)
        StateReader::fail("its contents would inflate to more than a saved state holds");
    // Allocated only once the claim is bounded: 100 bytes present allow at most 103264.
    std::string inflated(static_cast<std::size_t>(inflatedSize), '\0');
    uLongf made = static_cast<uLongf>(inflatedSize);
    // A stream that inflates to less than claimed still returns Z_OK, so made is compared as well.
    if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &made, reinterpret_cast<const Bytef*>(payloadData),
                   static_cast<uLong>(present)) != Z_OK ||
        made != inflatedSize)
        StateReader::fail("its contents do not inflate to the size its header gives");

    StateReader payload(inflated);
    StateFile file;
    file.step = payload.i64();
    file.simulationTime = payload.i64();
    file.stateHash = payload.u64();
    // Same order as in toBytes: the sections carry lengths but no names, so another order would
    // load them swapped without an error here.
    for (std::string* section : {&file.assets, &file.engine, &file.classes, &file.script}) *section = payload.string();
    payload.expectEnd();
    return file;
}
