// Recorded input: the events an event manager dispatched, each with the simulation step it came
// after, the snapshots ("keyframes") taken along the way, and the file they are saved to.
//
// File format, version 2 (all integers little-endian):
//   offset 0   8 bytes   magic "OMRAINPT"
//   offset 8   uint32    format version (2)
//   offset 12  uint32    size of one event (56, SDL's SDL_Event)
//   offset 16  uint64    the engine's random seed during the recording
//   offset 24  uint64    number of events N
//   offset 32  N records of 64 bytes: uint64 step (counted from the start of the recording),
//              then the 56 bytes of the event as SDL lays it out; steps never decrease
//   then       uint64    the steps recorded: the recording's last step, which no event and no
//                        keyframe comes after
//   then       uint64    number of keyframes K
//   then       K keyframes: uint64 step (counted as the events' are, increasing), uint64 length L,
//              then L bytes of a snapshot of the window taken before that step's simulation
//              (the bytes of Snapshot.toBytes(), a whole StateFile)
//   then       uint64    FNV-1a 64-bit hash of every byte before it
// Version 1 is the same up to the events, then the checksum: no steps recorded, no keyframes. A
// recording without keyframes is saved as version 1, which every engine that reads recordings
// reads; version 1 files still load, their last step being that of their last event.
// A window resize among the events asks for sides of 1 to maxReplayedWindowSide pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

struct RecordedEvent {
    std::uint64_t step;
    SDL_Event event;
};

// Some 16 million events, two days of play at 100 events a second: a larger file is refused
// before it is read.
constexpr std::size_t maxRecordingFileBytes = std::size_t(1) << 30;

// The widest and tallest window a replayed resize may ask for. The replay makes the window that
// size, and the scene's frame buffers with it: a file from a stranger asking for 100000 x 100000
// would otherwise get the largest scene OpenGL allows (16384 x 16384 takes gigabytes and most of
// a second a frame on llvmpipe). The same on every machine, so that a recording is valid or not
// wherever it is replayed, headless ones included; wider than an 8K display (7680 x 4320) and
// than two 4K displays side by side.
constexpr int maxReplayedWindowSide = 8192;

// A snapshot of the window taken when `step` steps of the recording had run, before the next.
struct RecordedKeyframe {
    std::uint64_t step;
    std::string snapshot;
};

struct InputRecording {
    static constexpr std::uint32_t version = 2;
    // The version without keyframes, still written for recordings that have none.
    static constexpr std::uint32_t versionWithoutKeyframes = 1;

    std::uint64_t seed = 0;
    std::vector<RecordedEvent> events;
    // The steps the recording covers (saved with keyframes only: a version 1 file's last step is
    // that of its last event).
    std::uint64_t steps = 0;
    std::vector<RecordedKeyframe> keyframes;

    // std::runtime_error naming the file when it cannot be written; a path that is not a regular
    // file is refused, never written (writeRegularFile).
    void save(const std::string& path) const;
    // std::runtime_error naming the file, and what is wrong with it, for a file that is not a
    // whole recording of version 1 or 2, not a regular file or beyond maxRecordingFileBytes, one
    // holding a window resize to a side outside 1..maxReplayedWindowSide, or one whose keyframes
    // are out of order, beyond its last step or not whole snapshots (their own header, size and
    // checksum; their content is checked when one is restored).
    static InputRecording load(const std::string& path);
    // The same checks on a file's bytes; `path` only names the file in errors.
    static InputRecording parse(const std::string& bytes, const std::string& path);
    // The checksum a file ends with: FNV-1a 64 of every byte before it.
    static std::uint64_t checksum(const std::string& bytes);
    // The last keyframe at or before `step`, or null.
    const RecordedKeyframe* keyframeAtOrBefore(std::uint64_t step) const;
};
