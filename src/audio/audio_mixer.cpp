// The process's SDL_mixer: opening, closing, channels and their handles, music and volumes.
// Everything here runs on the thread that calls the engine; SDL's audio thread only mixes, and
// counts the frames it mixed.
#include "audio/audio_mixer.h"

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "base/engine_log.h"
#include "core/context.h"

namespace {

constexpr int firstChannels = 32;

struct MixerState {
    bool open = false;
    // Whether this Context already tried to open a device: one failure is logged once, and the
    // engine does not ask the system again for every sound.
    bool tried = false;
    float masterVolume = 1.0f;
    float musicVolume = 1.0f;
    // Per channel: the serial of the sound last started on it and what keeps its samples alive.
    std::vector<std::uint64_t> serials;
    std::vector<std::shared_ptr<const void>> owners;
    std::uint64_t lastSerial = 0;
    Mix_Music* music = nullptr;
    std::shared_ptr<const std::string> musicBytes;
};

MixerState& state() {
    static MixerState mixer;
    return mixer;
}

std::atomic<std::uint64_t> framesMixed{0};

// Runs on SDL's audio thread after each buffer is mixed.
void countMixedFrames(void*, Uint8*, int bytes) {
    framesMixed += static_cast<std::uint64_t>(bytes) / (audio_format::channels * audio_format::bytesPerSample);
}

int mixerVolume(float volume) { return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)); }

void applyVolumes(const MixerState& mixer) {
    Mix_MasterVolume(mixerVolume(mixer.masterVolume));
    Mix_VolumeMusic(mixerVolume(mixer.masterVolume * mixer.musicVolume));
}

// Balance rather than constant power: a centred sound is as loud as it was made, and a sound at
// one side fades out of the other speaker.
void setPan(int channel, float pan) {
    const auto side = [](float share) { return static_cast<Uint8>(std::lround(255.0f * std::fmin(1.0f, share))); };
    Mix_SetPanning(channel, side(1.0f - pan), side(1.0f + pan));
}

// The reason no device opened, empty when the mixer is open.
std::string openDevice(MixerState& mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return SDL_GetError();
    Mix_Init(MIX_INIT_OGG);
    // No format changes allowed: SDL converts to the device, so that decoded sounds keep one
    // format for the life of the process and the disk driver writes exactly this one.
    if (Mix_OpenAudioDevice(audio_format::sampleRate, AUDIO_S16SYS, audio_format::channels,
                            audio_format::framesPerBuffer, nullptr, 0) < 0) {
        std::string reason = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return reason;
    }
    const int channels = Mix_AllocateChannels(firstChannels);
    mixer.serials.assign(static_cast<std::size_t>(channels), 0);
    mixer.owners.assign(static_cast<std::size_t>(channels), nullptr);
    applyVolumes(mixer);
    framesMixed = 0;
    Mix_SetPostMix(countMixedFrames, nullptr);
    return {};
}

// A free channel, made when every one is busy and the limit allows; -1 when none.
int freeChannel(MixerState& mixer) {
    int channel = Mix_GroupAvailable(-1);
    const int count = static_cast<int>(mixer.serials.size());
    if (channel < 0 && count < AudioMixer::maxChannels) {
        const int grown = Mix_AllocateChannels(std::min(2 * count, AudioMixer::maxChannels));
        mixer.serials.resize(static_cast<std::size_t>(grown), 0);
        mixer.owners.resize(static_cast<std::size_t>(grown));
        channel = Mix_GroupAvailable(-1);
    }
    return channel;
}

bool ownsChannel(int channel, std::uint64_t serial) {
    const MixerState& mixer = state();
    return mixer.open && channel >= 0 && channel < static_cast<int>(mixer.serials.size()) &&
           mixer.serials[static_cast<std::size_t>(channel)] == serial;
}

void freeMusic(MixerState& mixer) {
    if (mixer.music) Mix_FreeMusic(mixer.music);
    mixer.music = nullptr;
    mixer.musicBytes.reset();
}

// SDL_mixer counts plays, 0 and 1 both meaning once; the engine counts repeats after the first.
int mixerLoops(int loops) { return loops < 0 ? -1 : (loops == INT32_MAX ? -1 : loops + 1); }

}  // namespace

void ChunkDeleter::operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }

bool SoundChannel::isPlaying() const { return ownsChannel(channel, serial) && Mix_Playing(channel); }

void SoundChannel::stop() const {
    if (ownsChannel(channel, serial)) Mix_HaltChannel(channel);
}

void SoundChannel::place(float gain, float pan) const {
    if (!isPlaying()) return;
    Mix_Volume(channel, mixerVolume(volume * gain));
    setPan(channel, pan);
}

bool AudioMixer::ensureOpen() {
    MixerState& mixer = state();
    if (mixer.open) return true;
    if (mixer.tried || !Context::isLive()) return false;
    mixer.tried = true;
    Context::addShutdownStep(&AudioMixer::close);
    const std::string reason = openDevice(mixer);
    if (!reason.empty()) {
        logLine(LogLevel::Warning, "No audio device, sounds are silent: " + reason);
        return false;
    }
    mixer.open = true;
    return true;
}

bool AudioMixer::isOpen() { return state().open; }

void AudioMixer::close() {
    MixerState& mixer = state();
    mixer.tried = false;
    if (!mixer.open) return;
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    freeMusic(mixer);
    // Sounds whose last owner was a channel are freed while the mixer still knows its channels.
    std::vector<std::shared_ptr<const void>> owners;
    owners.swap(mixer.owners);
    owners.clear();
    mixer.serials.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mixer.open = false;
}

SoundChannel AudioMixer::play(std::shared_ptr<const void> owner, Mix_Chunk* chunk, float volume, int loops) {
    if (!chunk || !ensureOpen()) return {};
    MixerState& mixer = state();
    const int channel = freeChannel(mixer);
    if (channel < 0) return {};
    // Volume and side are set before the start, so that no buffer is mixed at another loudness.
    Mix_Volume(channel, mixerVolume(volume));
    setPan(channel, 0.0f);
    if (Mix_PlayChannel(channel, chunk, loops) < 0) return {};
    const auto index = static_cast<std::size_t>(channel);
    mixer.serials[index] = ++mixer.lastSerial;
    mixer.owners[index] = std::move(owner);
    return SoundChannel(channel, mixer.lastSerial, volume);
}

void AudioMixer::playMusic(std::shared_ptr<const std::string> bytes, int loops, const std::string& failurePrefix) {
    if (!ensureOpen()) return;
    SDL_RWops* source = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    Mix_Music* music = source ? Mix_LoadMUS_RW(source, 1) : nullptr;
    if (!music) throw std::runtime_error(failurePrefix + Mix_GetError());
    MixerState& mixer = state();
    Mix_HaltMusic();
    freeMusic(mixer);
    mixer.music = music;
    mixer.musicBytes = std::move(bytes);
    if (Mix_PlayMusic(music, mixerLoops(loops)) < 0) logLine(LogLevel::Warning, std::string("Music could not start: ") + Mix_GetError());
}

void AudioMixer::stopMusic() {
    if (!state().open) return;
    Mix_HaltMusic();
    freeMusic(state());
}

bool AudioMixer::isMusicPlaying() { return state().open && Mix_PlayingMusic(); }

float AudioMixer::getMasterVolume() { return state().masterVolume; }

void AudioMixer::setMasterVolume(float volume) {
    checkVolume(volume, "masterVolume");
    state().masterVolume = volume;
    if (state().open) applyVolumes(state());
}

float AudioMixer::getMusicVolume() { return state().musicVolume; }

void AudioMixer::setMusicVolume(float volume) {
    checkVolume(volume, "musicVolume");
    state().musicVolume = volume;
    if (state().open) applyVolumes(state());
}

std::uint64_t AudioMixer::mixedFrames() { return framesMixed; }

void checkVolume(float volume, const char* what) {
    // Written so that NaN fails too.
    if (!(volume >= 0.0f && volume <= 1.0f)) throw std::invalid_argument(std::string(what) + " must be a number from 0 to 1");
}

void checkLoops(int loops) {
    if (loops < -1) throw std::invalid_argument("loops must be -1 (for ever) or a number of repeats from 0 on");
}
