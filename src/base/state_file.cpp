// StateFile: writing the header and sections, and reading them back checked.
#include "base/state_file.h"

#include <cstring>

#include "base/state_bytes.h"
#include "base/state_hasher.h"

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
    StateWriter out;
    out.raw(magic, sizeof magic);
    out.u32(formatVersion);
    out.count(payload.bytes.size());
    out.u64(checksum(payload.bytes.data(), payload.bytes.size()));
    out.raw(payload.bytes.data(), payload.bytes.size());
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
    const std::uint64_t payloadSize = header.u64();
    const std::uint64_t sum = header.u64();
    const std::size_t present = size - headerSize;
    if (payloadSize > present)
        StateReader::fail("it is cut short: it holds " + std::to_string(present) + " of its " + std::to_string(payloadSize) + " bytes");
    if (payloadSize < present) StateReader::fail(std::to_string(present - payloadSize) + " bytes follow its end");
    const char* payloadData = data + headerSize;
    if (checksum(payloadData, present) != sum) StateReader::fail("its checksum does not match its contents: it is damaged");

    StateReader payload(payloadData, present);
    StateFile file;
    file.step = payload.i64();
    file.simulationTime = payload.i64();
    file.stateHash = payload.u64();
    for (std::string* section : {&file.assets, &file.engine, &file.classes, &file.script}) *section = payload.string();
    payload.expectEnd();
    return file;
}
