// The engine's one source of random draws (initial unit orientations and sprites). Its sequence
// is fixed by the standard for a given seed, so a seeded run draws the same values on every
// machine and with every C library, and nothing outside the engine can disturb it.
#pragma once

#include <cstdint>
#include <memory>

class StateHasher;
class StateReader;
class StateWriter;

namespace engine_random {

// Restarts the sequence from `seed`.
void seed(std::uint64_t seed);
// The seed the sequence last started from: the one a script gave, or the one the engine chose
// from the clock when none was given.
std::uint64_t currentSeed();
// A seed from the clock, in seconds: what an engine started without a seed uses.
std::uint64_t clockSeed();
// The next value in [0, 2^31), the range of the C library's rand() on the platforms we run on.
std::uint32_t next31();
// The generator's state into the hasher: its seed and the number of draws since, which fix the
// twister's whole state (nothing else moves it) at the cost of two words instead of 312.
void hashState(StateHasher& hasher);

// The whole generator (seed, twister and draw count), for snapshots: restoring it makes the
// sequence go on from where it was saved.
struct GeneratorState;
std::shared_ptr<const GeneratorState> saveState();
void restoreState(const GeneratorState& saved);
// A saved generator as bytes and back (StateFormatError for bytes that are not one).
void writeState(const GeneratorState& saved, StateWriter& out);
std::shared_ptr<const GeneratorState> readState(StateReader& in);

}  // namespace engine_random
