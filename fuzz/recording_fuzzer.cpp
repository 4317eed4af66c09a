// Input recordings on arbitrary bytes. A file that gets past its checksum is what a stranger
// hands over on purpose, so the input is given the checksum it needs and the checks after it
// (sizes, counts, step order, replayed resizes, the keyframes' lengths, steps and snapshot
// headers) are what the fuzzer explores.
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
            // What loads must be what the file said: one record of 64 bytes per event, then (in
            // version 2) the last step, the count and each keyframe's step, length and bytes.
            std::size_t expected = 32 + 64 * recording.events.size() + 8;
            if (file[8] == InputRecording::version) {
                expected += 16;
                for (const RecordedKeyframe& keyframe : recording.keyframes) expected += 16 + keyframe.snapshot.size();
            } else if (!recording.keyframes.empty()) {
                std::abort();
            }
            if (file.size() != expected) std::abort();
            // A keyframe a seek may restore is one at or before the last step, in order.
            for (std::size_t i = 0; i < recording.keyframes.size(); ++i) {
                if (recording.keyframes[i].step > recording.steps) std::abort();
                if (i > 0 && recording.keyframes[i].step <= recording.keyframes[i - 1].step) std::abort();
            }
        } catch (const std::exception&) {
        }
    }
    return 0;
}
