// Writing and checking input recording files.
#include "input/input_recording.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/regular_file.h"
#include "base/state_bytes.h"
#include "base/state_file.h"

namespace {

// Turns an InputRecording into the bytes of a file and back, refusing a file that is not whole and
// consistent. Saving appends header, events and optional keyframes to one string, then a hash of
// all of it. Loading reads the bytes under a size limit and hands them to parse, which checks
// sizes before it reads or allocates by them, then the checksum, then the order and content of
// events and keyframes. Refusals raised here go through one helper, so they name the file.
constexpr char magic[8] = {'O', 'M', 'R', 'A', 'I', 'N', 'P', 'T'};
// 8 bytes of magic, 4 of version, 4 of event size, 8 of seed and 8 of event count make 32; parse
// reads its fields at the offsets this order gives.
constexpr std::size_t headerSize = 32;
constexpr std::size_t recordSize = 8 + sizeof(SDL_Event);
constexpr std::size_t checksumSize = 8;

// Lowest byte first whatever the host's byte order: 258 in 4 bytes becomes 2, 1, 0, 0. Bits beyond
// the given number of bytes are dropped.
void putUint(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The inverse of putUint, going from the highest byte down: 2, 1, 0, 0 gives 1 * 256 + 2 = 258.
// The cast keeps bytes above 127 from being sign-extended. Nothing is bounds-checked here, so
// callers must have checked the size first.
std::uint64_t getUint(const std::string& in, std::size_t offset, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[offset + static_cast<std::size_t>(i)]);
    return value;
}

// Takes a length so that parse can leave out the 8 checksum bytes at the end. The multiplication
// wraps modulo 2^64, as the hash requires.
std::uint64_t fnv1a(const std::string& bytes, std::size_t length) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw std::runtime_error("Cannot replay '" + path + "': " + why);
}

// Every resize is checked, whichever window it names: the replay follows only those of its own
// window, but a file is valid or not by itself.
void requireReplayableResize(const std::string& path, std::size_t index, const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT || event.window.event != SDL_WINDOWEVENT_RESIZED) return;
    const auto inRange = [](Sint32 side) { return side >= 1 && side <= maxReplayedWindowSide; };
    if (inRange(event.window.data1) && inRange(event.window.data2)) return;
    const std::string limit = std::to_string(maxReplayedWindowSide);
    refuse(path, "event " + std::to_string(index) + " resizes the window to " + std::to_string(event.window.data1) + " x " +
                     std::to_string(event.window.data2) + ", outside the 1 x 1 to " + limit + " x " + limit +
                     " a replay may ask for");
}

// The keyframes' part of a version 2 file, between the events and the checksum: every length is
// checked against the bytes that are there before anything is taken.
void parseKeyframes(const std::string& bytes, std::size_t offset, const std::string& path, InputRecording& recording) {
    // The caller has already checked that the events fit in the body, so offset is at most end and
    // the unsigned subtractions below cannot wrap.
    const std::size_t end = bytes.size() - checksumSize;
    const auto cutShort = [&path]() { refuse(path, "it is cut short inside its keyframes"); };
    if (end - offset < 16) cutShort();
    recording.steps = getUint(bytes, offset, 8);
    const std::uint64_t count = getUint(bytes, offset + 8, 8);
    offset += 16;
    // Each keyframe takes 16 bytes at least: a count beyond that is refused before anything is made.
    if (count > (end - offset) / 16) cutShort();
    recording.keyframes.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        // The count check alone is not enough, since snapshots use up bytes too: with 40 bytes
        // left a count of 2 passes, but a first snapshot of 24 bytes leaves nothing for the second
        // keyframe.
        if (end - offset < 16) cutShort();
        const std::uint64_t step = getUint(bytes, offset, 8);
        const std::uint64_t length = getUint(bytes, offset + 8, 8);
        offset += 16;
        // Compared with what remains rather than added to offset, because a huge length would
        // overflow the sum.
        if (length > end - offset) cutShort();
        recording.keyframes.push_back({step, bytes.substr(offset, static_cast<std::size_t>(length))});
        offset += static_cast<std::size_t>(length);
    }
    if (offset != end) refuse(path, std::to_string(end - offset) + " bytes follow its keyframes");
}

// What a version 2 file says of its steps, once its checksum matched.
void checkKeyframes(const std::string& path, const InputRecording& recording) {
    // Looking at the last event is enough, since parse has already refused events whose steps
    // decrease.
    if (!recording.events.empty() && recording.events.back().step > recording.steps)
        refuse(path, "an event comes after its last step, " + std::to_string(recording.steps));
    for (std::size_t i = 0; i < recording.keyframes.size(); ++i) {
        const RecordedKeyframe& keyframe = recording.keyframes[i];
        const std::string name = "keyframe " + std::to_string(i) + " (step " + std::to_string(keyframe.step) + ")";
        // Equal steps are refused too, unlike for events. keyframeAtOrBefore relies on this order
        // to stop early.
        if (i > 0 && keyframe.step <= recording.keyframes[i - 1].step)
            refuse(path, name + " does not come after the keyframe before it");
        if (keyframe.step > recording.steps)
            refuse(path, name + " comes after its last step, " + std::to_string(recording.steps));
        try {
            // The result is dropped: it is built only so that a damaged snapshot throws now, while
            // the file and keyframe can still be named.
            StateFile::fromBytes(keyframe.snapshot);
        } catch (const StateFormatError& error) {
            refuse(path, name + " is not a whole snapshot: " + error.what());
        }
    }
}

void putEvents(std::string& bytes, const std::vector<RecordedEvent>& events) {
    putUint(bytes, events.size(), 8);
    for (const RecordedEvent& record : events) {
        putUint(bytes, record.step, 8);
        // The event is copied as it lies in memory, so unlike the integers around it, it follows
        // the host's own layout and byte order.
        bytes.append(reinterpret_cast<const char*>(&record.event), sizeof(SDL_Event));
    }
}

}  // namespace

void InputRecording::save(const std::string& path) const {
    std::string bytes(magic, sizeof(magic));
    putUint(bytes, keyframes.empty() ? versionWithoutKeyframes : version, 4);
    putUint(bytes, sizeof(SDL_Event), 4);
    putUint(bytes, seed, 8);
    putEvents(bytes, events);
    if (!keyframes.empty()) {
        putUint(bytes, steps, 8);
        putUint(bytes, keyframes.size(), 8);
        for (const RecordedKeyframe& keyframe : keyframes) {
            putUint(bytes, keyframe.step, 8);
            putUint(bytes, keyframe.snapshot.size(), 8);
            bytes += keyframe.snapshot;
        }
    }
    // The hash is computed before putUint appends anything, so it covers every byte except itself.
    putUint(bytes, fnv1a(bytes, bytes.size()), 8);
    const std::string failure = tryWriteRegularFile(path, bytes);
    if (!failure.empty()) throw std::runtime_error("Cannot write the input recording '" + path + "': " + failure);
}

InputRecording InputRecording::load(const std::string& path) {
    FileReadResult file = tryReadRegularFile(path, maxRecordingFileBytes);
    if (file.status != FileReadStatus::ok) refuse(path, file.reason);
    return parse(file.bytes, path);
}

std::uint64_t InputRecording::checksum(const std::string& bytes) { return fnv1a(bytes, bytes.size()); }

InputRecording InputRecording::parse(const std::string& bytes, const std::string& path) {
    // At least 32 + 8 = 40 bytes: this makes the header reads below and the subtraction for body
    // valid.
    if (bytes.size() < headerSize + checksumSize || bytes.compare(0, sizeof(magic), magic, sizeof(magic)) != 0)
        refuse(path, "it is not an omraengine input recording");
    const std::uint64_t fileVersion = getUint(bytes, 8, 4);
    if (fileVersion != version && fileVersion != versionWithoutKeyframes)
        refuse(path, "it is a recording of format version " + std::to_string(fileVersion) + ", this engine reads versions " +
                         std::to_string(versionWithoutKeyframes) + " and " + std::to_string(version));
    const std::uint64_t eventSize = getUint(bytes, 12, 4);
    if (eventSize != sizeof(SDL_Event))
        refuse(path, "its events are " + std::to_string(eventSize) + " bytes long, this engine's are " +
                         std::to_string(sizeof(SDL_Event)));
    const std::uint64_t count = getUint(bytes, 24, 8);
    // Checked by division: a huge count would overflow the product.
    const std::size_t body = bytes.size() - headerSize - checksumSize;
    const bool withKeyframes = fileVersion == version;
    // Without keyframes the events must fill the body exactly: 2 events need 128 bytes. With
    // keyframes they must only fit, and parseKeyframes accounts for the rest.
    if (withKeyframes ? body / recordSize < count : (body % recordSize != 0 || body / recordSize != count))
        refuse(path, "it should hold " + std::to_string(count) + " events but its size is " + std::to_string(bytes.size()) +
                         " bytes (cut short or with bytes added)");
    InputRecording recording;
    if (withKeyframes) parseKeyframes(bytes, headerSize + static_cast<std::size_t>(count) * recordSize, path, recording);
    // Checked after the sizes, so that a shortened file is reported as such rather than as
    // damaged. Snapshots are only opened after this has passed.
    if (getUint(bytes, bytes.size() - checksumSize, 8) != fnv1a(bytes, bytes.size() - checksumSize))
        refuse(path, "its checksum does not match its content (the file is damaged)");

    recording.seed = getUint(bytes, 16, 8);
    recording.events.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < recording.events.size(); ++i) {
        const std::size_t offset = headerSize + i * recordSize;
        RecordedEvent& record = recording.events[i];
        record.step = getUint(bytes, offset, 8);
        // Copied rather than read through a cast pointer, as the string's bytes need not be
        // aligned for an SDL_Event.
        std::memcpy(&record.event, bytes.data() + offset + 8, sizeof(SDL_Event));
        // Equal steps are allowed: several events may follow the same step.
        if (i > 0 && record.step < recording.events[i - 1].step)
            refuse(path, "event " + std::to_string(i) + " comes at an earlier step than the event before it");
        requireReplayableResize(path, i, record.event);
    }
    // Without keyframes and without events, steps keeps its default of 0.
    if (withKeyframes) checkKeyframes(path, recording);
    else if (!recording.events.empty()) recording.steps = recording.events.back().step;
    return recording;
}

// With keyframes at 0, 600 and 1200, step 700 gives the one at 600. The pointer leads into this
// recording's own vector, so it lasts only while the recording lives and its keyframes are left
// unchanged.
const RecordedKeyframe* InputRecording::keyframeAtOrBefore(std::uint64_t step) const {
    const RecordedKeyframe* found = nullptr;
    for (const RecordedKeyframe& keyframe : keyframes) {
        if (keyframe.step > step) break;
        found = &keyframe;
    }
    return found;
}
