// Input recordings on arbitrary bytes. A file that gets past its checksum is what a stranger
// hands over on purpose, so the input is given the checksum it needs and the checks after it
// (sizes, counts, step order, replayed resizes) are what the fuzzer explores.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "input/input_recording.h"

namespace {

std::string withChecksum(std::string bytes) {
    const std::uint64_t sum = InputRecording::checksum(bytes);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((sum >> (8 * i)) & 0xFF));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& file : {bytes, withChecksum(bytes)}) {
        try {
            const InputRecording recording = InputRecording::parse(file, "fuzz.omrainput");
            // What loads must be what the file said: one record of 64 bytes per event.
            if (file.size() != 32 + 64 * recording.events.size() + 8) std::abort();
        } catch (const std::exception&) {
        }
    }
    return 0;
}
