// StateFile: the bytes of a snapshot and of a save game, a checked header and the sections the
// engine and the script layer wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The header names the format, its version, the payload's size, its checksum and its size once
// inflated; the payload, deflated with zlib (a terrain's lists shrink tenfold), starts with what
// a reader shows before restoring (the step, the simulated time, the state's hash), then holds
// the sections. Nothing of a file is trusted: every size is checked against what is there and
// bounded, and the checksum against the payload, before anything is inflated or handed on.
struct StateFile {
    static constexpr char magic[8] = {'O', 'M', 'R', 'A', 'S', 'A', 'V', 'E'};
    // Raised whenever what a section holds, or how, changes.
    static constexpr std::uint32_t formatVersion = 1;
    static constexpr std::size_t headerSize = sizeof magic + 4 + 8 + 8 + 8;
    // The largest payload inflated: more than the state of a million units.
    static constexpr std::uint64_t maxInflatedSize = std::uint64_t{1} << 30;

    std::int64_t step = 0;
    std::int64_t simulationTime = 0;
    std::uint64_t stateHash = 0;
    // The table of unit assets, the engine's state, the classes of the script objects to make,
    // and the script's pickled side.
    std::string assets, engine, classes, script;

    std::string toBytes() const;
    // StateFormatError with the reason for bytes that are not a whole, intact state of this
    // format version.
    static StateFile fromBytes(const char* data, std::size_t size);
    static StateFile fromBytes(const std::string& bytes) { return fromBytes(bytes.data(), bytes.size()); }
    // The checksum of a payload.
    static std::uint64_t checksum(const char* data, std::size_t size);
};
