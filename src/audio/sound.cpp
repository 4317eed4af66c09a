// Loading sounds: bounded reads, the signature and the claimed length checked from the headers
// before SDL_mixer decodes anything, so that a small file cannot claim hours of samples.
#include "audio/sound.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <SDL.h>
#include <SDL_mixer.h>

#include "base/regular_file.h"
#include "core/context.h"

namespace {

std::uint32_t littleEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::uint64_t littleEndian64(const std::string& bytes, std::size_t at) {
    return littleEndian32(bytes, at) | (std::uint64_t(littleEndian32(bytes, at + 4)) << 32);
}

bool startsWith(const std::string& bytes, std::size_t at, const char* text) {
    const std::size_t length = std::strlen(text);
    return bytes.size() >= at + length && bytes.compare(at, length, text) == 0;
}

// Seconds of sound the WAV's headers claim: the data chunk's bytes over the format's byte rate.
// Negative when the headers are damaged.
double wavSeconds(const std::string& bytes) {
    std::uint32_t byteRate = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint64_t size = littleEndian32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (startsWith(bytes, at, "fmt ") && size >= 16 && body + 16 <= bytes.size()) byteRate = littleEndian32(bytes, body + 8);
        if (startsWith(bytes, at, "data")) {
            if (byteRate == 0) return -1.0;
            // A data chunk that claims more than the file holds is read to the file's end.
            const std::uint64_t held = std::min<std::uint64_t>(size, bytes.size() - body);
            return static_cast<double>(held) / byteRate;
        }
        at = static_cast<std::size_t>(std::min<std::uint64_t>(body + size + (size & 1), bytes.size()));
    }
    return -1.0;
}

// Seconds the OGG Vorbis stream claims: the last page's granule position (the sample frames
// decoded by its end) over the rate of the identification header. Negative when damaged.
double oggSeconds(const std::string& bytes) {
    if (bytes.size() < 28) return -1.0;
    const std::size_t packet = 27 + static_cast<unsigned char>(bytes[26]);
    if (!startsWith(bytes, packet, "\x01vorbis") || packet + 16 > bytes.size()) return -1.0;
    const std::uint32_t rate = littleEndian32(bytes, packet + 12);
    if (rate == 0) return -1.0;
    // The last page header starts at most a page's length (65 307 bytes) before the end.
    const std::size_t earliest = bytes.size() > 65307 + 27 ? bytes.size() - 65307 - 27 : 0;
    for (std::size_t at = bytes.size() - 27 + 1; at-- > earliest;) {
        if (!startsWith(bytes, at, "OggS")) continue;
        const auto granule = static_cast<std::int64_t>(littleEndian64(bytes, at + 6));
        return granule < 0 ? -1.0 : static_cast<double>(granule) / rate;
    }
    return -1.0;
}

std::string loadError(const std::string& path, const char* what, const std::string& reason) {
    return std::string("Couldn't load ") + what + " " + path + ": " + reason;
}

}  // namespace

SoundFileKind soundFileKind(const std::string& bytes) {
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WAVE")) return SoundFileKind::wav;
    if (startsWith(bytes, 0, "OggS")) return SoundFileKind::ogg;
    return SoundFileKind::unknown;
}

void requireAudioContext() {
    if (!Context::isLive()) throw std::runtime_error("Audio needs a living Context");
}

std::string readSoundFile(const std::string& path, const char* what) {
    requireAudioContext();
    std::string bytes = readRegularFile(path, Sound::maxFileBytes, std::string("Couldn't open ") + what + " ");
    const SoundFileKind kind = soundFileKind(bytes);
    if (kind == SoundFileKind::unknown) throw std::runtime_error(loadError(path, what, "not a WAV or OGG file"));
    const double seconds = kind == SoundFileKind::wav ? wavSeconds(bytes) : oggSeconds(bytes);
    if (seconds < 0.0) throw std::runtime_error(loadError(path, what, kind == SoundFileKind::wav ? "damaged WAV header" : "damaged OGG Vorbis header"));
    if (seconds > Sound::maxSeconds && std::string(what) == "sound")
        throw std::runtime_error(loadError(path, what, "longer than " + std::to_string(Sound::maxSeconds) + " seconds"));
    return bytes;
}

std::shared_ptr<Sound> Sound::load(const std::string& path) {
    const std::string bytes = readSoundFile(path, "sound");
    ChunkPointer chunk;
    if (AudioMixer::ensureOpen()) {
        SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        chunk.reset(source ? Mix_LoadWAV_RW(source, 1) : nullptr);
        if (!chunk) throw std::runtime_error(loadError(path, "sound", Mix_GetError()));
    }
    return std::shared_ptr<Sound>(new Sound(path, std::move(chunk)));
}

SoundChannel Sound::play(float volume, int loops) const {
    checkVolume(volume, "volume");
    checkLoops(loops);
    return AudioMixer::play(shared_from_this(), chunk.get(), volume, loops);
}

int Sound::getDurationMs() const {
    if (!chunk) return 0;
    constexpr int frameBytes = audio_format::channels * audio_format::bytesPerSample;
    return static_cast<int>(std::uint64_t(chunk->alen) / frameBytes * 1000 / audio_format::sampleRate);
}
