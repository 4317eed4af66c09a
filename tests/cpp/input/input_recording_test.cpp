// Recording files with keyframes written and read back, and the version a recording without
// keyframes keeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/state_file.h"
#include "input/input_recording.h"

namespace {

SDL_Event click(int x) {
    SDL_Event event;
    // Clears the whole union, so the fields that are not set below hold zeros and not
    // indeterminate bytes.
    std::memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.x = x;
    return event;
}

std::string snapshotAt(std::int64_t step, const std::string& engine) {
    StateFile file;
    file.step = step;
    file.engine = engine;
    return file.toBytes();
}

InputRecording recordingWithKeyframes() {
    InputRecording recording;
    recording.seed = 9;
    // The last event is at step 700 but the recording runs to 1000, so a length that was stored
    // can be told from one derived from the events.
    recording.events = {{3, click(10)}, {700, click(20)}};
    recording.steps = 1000;
    // A keyframe's step and the step inside its snapshot are separate numbers, here 40 apart, so
    // mixing them up would be noticed.
    recording.keyframes = {{0, snapshotAt(40, "first")}, {600, snapshotAt(640, "second")}};
    return recording;
}

std::string savedBytes(const InputRecording& recording, const std::string& name) {
    const std::string path = ::testing::TempDir() + name;
    recording.save(path);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string bytes;
    // The int keeps a byte of 0xFF distinct from EOF, which a char could not.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes.push_back(static_cast<char>(c));
    std::fclose(file);
    std::remove(path.c_str());
    return bytes;
}

TEST(InputRecordingFile, KeyframesComeBackWithTheirStepsAndBytes) {
    const InputRecording written = recordingWithKeyframes();
    const std::string bytes = savedBytes(written, "keyframes.omrainput");
    // Byte 8 of the file holds the version, and keyframes make it 2.
    EXPECT_EQ(bytes[8], 2);
    const InputRecording read = InputRecording::parse(bytes, "keyframes.omrainput");
    EXPECT_EQ(read.seed, 9u);
    EXPECT_EQ(read.steps, 1000u);
    ASSERT_EQ(read.events.size(), 2u);
    EXPECT_EQ(read.events[1].step, 700u);
    EXPECT_EQ(read.events[1].event.button.x, 20);
    ASSERT_EQ(read.keyframes.size(), 2u);
    EXPECT_EQ(read.keyframes[1].step, 600u);
    EXPECT_EQ(read.keyframes[1].snapshot, written.keyframes[1].snapshot);
    // Comparing addresses shows that the result points into the recording's own list. Step 599
    // still belongs to the keyframe at 0, and 600 already to the one at 600, since an exact match
    // counts.
    EXPECT_EQ(read.keyframeAtOrBefore(599), &read.keyframes[0]);
    EXPECT_EQ(read.keyframeAtOrBefore(600), &read.keyframes[1]);
    EXPECT_EQ(read.keyframeAtOrBefore(1000), &read.keyframes[1]);
}

TEST(InputRecordingFile, ARecordingWithoutKeyframesIsWrittenAsVersion1) {
    InputRecording written = recordingWithKeyframes();
    written.keyframes.clear();
    const std::string bytes = savedBytes(written, "plain.omrainput");
    EXPECT_EQ(bytes[8], 1);
    // 32 + 128 + 8 = 168 bytes for two events, so anything added to the version 1 layout fails
    // here.
    EXPECT_EQ(bytes.size(), 32u + 64u * 2u + 8u);
    const InputRecording read = InputRecording::parse(bytes, "plain.omrainput");
    // A version 1 file ends at its last event.
    EXPECT_EQ(read.steps, 700u);
    // With no keyframes there is nothing to point at, so callers must expect a null pointer.
    EXPECT_EQ(read.keyframeAtOrBefore(700), nullptr);
}

}  // namespace
