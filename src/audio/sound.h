// Sound: a short sound decoded from a WAV or OGG file, ready to be played on a mixer channel;
// and the checks every sound and music file passes before SDL_mixer reads it.
#pragma once

#include <memory>
#include <string>

#include "audio/audio_mixer.h"

class Sound : public std::enable_shared_from_this<Sound> {
public:
    // The engine reads sounds from files that users and modders make: only a regular file of
    // at most maxFileBytes is read, it must be a WAV or an OGG file, and a sound longer than
    // maxSeconds is refused before it is decoded. Errors name the file: std::runtime_error
    // "Couldn't open sound PATH: reason" when it cannot be read, "Couldn't load sound PATH:
    // reason" when it is not a sound the engine plays; std::invalid_argument for a path holding
    // a NUL byte; std::runtime_error "Audio needs a living Context" without one. Where no
    // audio device opened, the file is checked the same way, but not decoded: the sound plays
    // nothing, for its whole life.
    static std::shared_ptr<Sound> load(const std::string& path);

    // Starts the sound on a free channel at `volume` (0 to 1), played `loops` times more after
    // the first (-1: until stopped). A handle that plays nothing without an audio device, or
    // when every channel is busy. std::invalid_argument for a volume outside [0, 1] or NaN, or
    // loops below -1.
    SoundChannel play(float volume = 1.0f, int loops = 0) const;

    const std::string& getPath() const { return path; }
    // The length of one play in milliseconds, 0 for a sound that was not decoded.
    int getDurationMs() const;
    // Whether the samples were decoded (an audio device was open at load).
    bool isDecoded() const { return chunk != nullptr; }

    static constexpr std::size_t maxFileBytes = 64u << 20;
    static constexpr int maxSeconds = 600;

private:
    Sound(std::string path, ChunkPointer chunk) : path(std::move(path)), chunk(std::move(chunk)) {}

    std::string path;
    ChunkPointer chunk;
};

// What kind of sound file the bytes are, by their signature.
enum class SoundFileKind { wav, ogg, unknown };
SoundFileKind soundFileKind(const std::string& bytes);

// Reads a sound or music file the way Sound::load does: `what` ("sound", "music") names it in
// the errors. Checks the signature and the claimed length, std::runtime_error otherwise.
std::string readSoundFile(const std::string& path, const char* what);

// std::runtime_error "Audio needs a living Context" without one.
void requireAudioContext();
