// The engine's random sequence: a 64-bit Mersenne twister, whose output the C++ standard fixes.
#include "core/random.h"

#include <ctime>
#include <random>
#include <sstream>

#include "base/state_bytes.h"
#include "base/state_hasher.h"

namespace engine_random {

struct GeneratorState {
    std::uint64_t seed = 0;
    std::mt19937_64 generator{0};
    std::uint64_t draws = 0;
};

namespace {

GeneratorState& state() {
    static GeneratorState s;
    return s;
}

}  // namespace

void seed(std::uint64_t value) {
    state().seed = value;
    state().generator.seed(value);
    state().draws = 0;
}

std::uint64_t currentSeed() { return state().seed; }

std::uint64_t clockSeed() { return static_cast<std::uint64_t>(std::time(nullptr)); }

// The top 31 bits: the best-mixed bits of the twister's output.
std::uint32_t next31() {
    ++state().draws;
    return static_cast<std::uint32_t>(state().generator() >> 33);
}

void hashState(StateHasher& hasher) {
    hasher.addU64(state().seed);
    hasher.addU64(state().draws);
}

std::shared_ptr<const GeneratorState> saveState() { return std::make_shared<GeneratorState>(state()); }

void restoreState(const GeneratorState& saved) { state() = saved; }

// The twister in the standard's text form, which every library reads back as the same state.
void writeState(const GeneratorState& saved, StateWriter& out) {
    out.u64(saved.seed);
    out.u64(saved.draws);
    std::ostringstream text;
    text << saved.generator;
    out.string(text.str());
}

std::shared_ptr<const GeneratorState> readState(StateReader& in) {
    auto saved = std::make_shared<GeneratorState>();
    saved->seed = in.u64();
    saved->draws = in.u64();
    std::istringstream text(in.string());
    text >> saved->generator;
    if (text.fail()) StateReader::fail("the random generator's state is not one");
    return saved;
}

}  // namespace engine_random
