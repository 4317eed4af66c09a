// The engine's audio output: SDL_mixer, opened on first use and closed with the last Context,
// its channels, the music and the volumes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct Mix_Chunk;

// The format the mixer is opened with, whatever the device prefers (SDL converts): what every
// decoded sound is converted to, and what SDL's disk driver writes.
namespace audio_format {
constexpr int sampleRate = 44100;
constexpr int channels = 2;
constexpr int bytesPerSample = 2;  // signed 16-bit, the machine's byte order
constexpr int framesPerBuffer = 1024;
}  // namespace audio_format

// Decoded samples in the mixer's format, freed with SDL_mixer's own call.
struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const;
};
using ChunkPointer = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

// A sound that was started on a mixer channel: it names the channel and the start, so that a
// handle kept after its sound ended, and the channel went to another sound, changes nothing.
// A default handle plays nothing (what play gives without an audio device).
class SoundChannel {
public:
    SoundChannel() = default;

    bool isPlaying() const;
    // Stops this sound if it still plays; does nothing otherwise.
    void stop() const;
    // Sets the sound's gain (0 to 1, times the volume it was started with) and its side, -1 for
    // the left speaker only, 1 for the right only, 0 for both, if it still plays.
    void place(float gain, float pan) const;
    float getVolume() const { return volume; }

private:
    friend class AudioMixer;
    SoundChannel(int channel, std::uint64_t serial, float volume) : channel(channel), serial(serial), volume(volume) {}

    int channel = -1;
    std::uint64_t serial = 0;
    float volume = 1.0f;
};

// One mixer for the process. It opens when something first needs it (a sound is loaded or
// played, music starts, a script asks whether audio is available) while a Context lives; where
// no device opens, it logs one line and every sound is a silent no-op until the last Context
// ends and a later one tries again. Volumes are kept across openings.
class AudioMixer {
public:
    // Opens the mixer if this Context has not tried yet; whether it is open.
    static bool ensureOpen();
    static bool isOpen();
    // Halts everything and closes the mixer and SDL's audio (the last Context's shutdown).
    static void close();

    // Starts `chunk` on a free channel (more channels are made while there are fewer than
    // maxChannels), `loops` times more after the first (-1 for ever), placed centred at
    // `volume`. The channel keeps `owner` alive while it plays. A default handle when the
    // mixer is not open or every channel is busy.
    static SoundChannel play(std::shared_ptr<const void> owner, Mix_Chunk* chunk, float volume, int loops);

    // Plays music decoded from `bytes` (kept while it plays) in place of any other, `loops`
    // times more after the first (-1 for ever). std::runtime_error(failurePrefix + SDL's
    // reason) when SDL_mixer cannot decode it. Does nothing while the mixer is not open.
    static void playMusic(std::shared_ptr<const std::string> bytes, int loops, const std::string& failurePrefix);
    static void stopMusic();
    static bool isMusicPlaying();

    // Both from 0 to 1 (checkVolume); the music's is multiplied by the master volume too.
    static float getMasterVolume();
    static void setMasterVolume(float volume);
    static float getMusicVolume();
    static void setMusicVolume(float volume);

    // Sample frames mixed since the mixer opened: where the device's output stands now (the
    // disk driver has written that many frames to its file).
    static std::uint64_t mixedFrames();

    static constexpr int maxChannels = 256;
};

// std::invalid_argument("WHAT must be a number from 0 to 1") unless 0 <= volume <= 1.
void checkVolume(float volume, const char* what);
// std::invalid_argument unless loops >= -1.
void checkLoops(int loops);
