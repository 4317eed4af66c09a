// Script classes of sound: Sound, SoundChannel, Audio (music, volumes, hearing distance), and
// Unit.playSound.
#include "audio/audio_mixer.h"
#include "audio/sound.h"
#include "audio/sound_placement.h"
#include "script/file_path.h"
#include "script/registration.h"
#include "units/unit.h"
#include "units/unit_sounds.h"

namespace {

// Sound and music are silent where no audio device opened: say it once in each class's text.
constexpr const char* silentWithoutDevice =
    "Where no audio device opens, the engine logs one line and every sound and music is a silent no-op.";

// SoundChannel is registered before Sound because pybind11 writes a method's signature text when
// the method is defined. Sound.play returns a SoundChannel, and a type not yet registered would
// appear there under its C++ name.
void registerSoundClasses(py::module_& m) {
    // No constructor is bound, so calling SoundChannel() from a script raises TypeError; a script
    // gets a channel only as the result of playing something.
    py::class_<SoundChannel>(m, "SoundChannel",
                             "A sound started by Sound.play or Unit.playSound. A channel whose sound ended, or that\n"
                             "never played (no audio device), changes nothing when stopped.")
        .def("stop", &SoundChannel::stop, "Stop this sound if it still plays.")
        .def_property_readonly("playing", &SoundChannel::isPlaying, "Whether this sound still plays.")
        .def_property_readonly("volume", &SoundChannel::getVolume, "The volume it was started with, from 0 to 1.");

    // Held by shared_ptr, so a script's reference and any C++ owner share one Sound, and what the
    // init factory returns must convert to that holder. The class text is a temporary std::string
    // whose c_str() lives only until the end of this statement; that is enough because pybind11
    // copies the text while it creates the type. The concatenation starts from a std::string
    // because two C string pointers cannot be added.
    py::class_<Sound, std::shared_ptr<Sound>>(
        m, "Sound",
        (std::string("A short sound decoded from a WAV or OGG Vorbis file, to play any number of times at once.\n") +
         silentWithoutDevice)
            .c_str())
        .def(py::init([](const FilePath& path) { return Sound::load(path.bytes); }), py::arg("path"), py::pos_only(),
             "Load and decode the sound file at `path` (at most 64 MiB and 600 seconds long).\n\n"
             "Raises RuntimeError naming the file when it cannot be read (\"Couldn't open sound PATH: reason\")\n"
             "or is not a sound the engine plays (\"Couldn't load sound PATH: reason\"), and without a living\n"
             "Context; ValueError for a path holding a NUL byte.")
        .def("play", &Sound::play, py::arg("volume") = 1.0f, py::arg("loops") = 0,
             "Start the sound at `volume` (0 to 1), played `loops` more times after the first (-1: until\n"
             "stopped), centred. Returns its SoundChannel.\n\n"
             "Raises ValueError for a volume outside [0, 1] or NaN, or loops below -1.")
        .def_property_readonly("path", [](const Sound& s) { return FilePath{s.getPath()}; }, "The file it was loaded from.")
        .def_property_readonly("durationMs", &Sound::getDurationMs,
                               "The length of one play in milliseconds; 0 without an audio device (not decoded).");
}

// The functions reached through AudioMixer here are static and the hearing distance is read and
// set by free functions, so the script object carries no state of its own. The lambdas take an
// AudioMixer they ignore only because pybind11 passes the instance first to methods and property
// accessors.
void registerAudioSettings(py::module_& m) {
    // No constructor is bound, so scripts use the one instance made at the end of this function.
    py::class_<AudioMixer>(
        m, "Audio",
        (std::string("The engine's audio output, the one object omraengine.audio: music, volumes and how far unit\n"
                     "sounds carry. The mixer opens on\n"
                     "first use (a sound loaded or played, music started, `available` read) while a Context lives, at\n"
                     "44100 Hz, 16-bit stereo, and closes with the last Context.\n") +
         silentWithoutDevice)
            .c_str())
        .def_property_readonly("available", [](const AudioMixer&) { return AudioMixer::ensureOpen(); },
                                      "Whether an audio device is open (it opens now if it was not tried yet).")
        .def("playMusic",
                    [](const AudioMixer&, const FilePath& path, int loops) {
                        // Checked before the file is touched, so a call with both a bad count and
                        // a missing file, such as loops -2, reports the count. Music already
                        // playing goes on, since the mixer has not been called yet.
                        checkLoops(loops);
                        // The music streams from these encoded bytes while it plays, long after
                        // this call returned, so they sit in a shared_ptr that is handed to the
                        // mixer instead of a local string. A failed read throws here, before the
                        // current music is replaced.
                        auto bytes = std::make_shared<const std::string>(readSoundFile(path.bytes, "music"));
                        // The mixer receives only bytes and cannot name the file itself, so the
                        // start of its error message is passed along: for a.ogg it is "Couldn't
                        // load music a.ogg: ", with the reason to follow.
                        AudioMixer::playMusic(std::move(bytes), loops, "Couldn't load music " + path.bytes + ": ");
                    },
                    py::arg("path"), py::arg("loops") = -1,
                    "Play the WAV or OGG Vorbis file at `path` as music, in place of any music playing, `loops`\n"
                    "more times after the first (-1: until stopped). It streams from memory (at most 64 MiB).\n\n"
                    "Raises RuntimeError naming the file when it cannot be read or decoded, and without a living\n"
                    "Context; ValueError for loops below -1 or a path holding a NUL byte.")
        .def("stopMusic", [](const AudioMixer&) { AudioMixer::stopMusic(); }, "Stop the music, if any plays.")
        .def_property_readonly("musicPlaying", [](const AudioMixer&) { return AudioMixer::isMusicPlaying(); },
                                      "Whether music plays now.")
        .def_property(
            "musicVolume", [](const AudioMixer&) { return AudioMixer::getMusicVolume(); },
            [](const AudioMixer&, float volume) { AudioMixer::setMusicVolume(volume); },
            "The music's volume from 0 to 1 (times masterVolume); 1 at first.\n\nRaises ValueError outside [0, 1] or for NaN.")
        .def_property(
            "masterVolume", [](const AudioMixer&) { return AudioMixer::getMasterVolume(); },
            [](const AudioMixer&, float volume) { AudioMixer::setMasterVolume(volume); },
            "The volume of every sound and the music, from 0 to 1; 1 at first.\n\nRaises ValueError outside [0, 1] or for NaN.")
        .def_property(
            "hearingDistance", [](const AudioMixer&) { return hearingDistance(); },
            [](const AudioMixer&, float distance) { setHearingDistance(distance); },
            "How far from the camera's aim point unit sounds are heard, in world units on the ground: a\n"
            "unit's sound is at full volume at the aim point and fades linearly to silence at this\n"
            "distance. 40 at first.\n\nRaises ValueError unless positive and finite.")
        .def_property_readonly("mixedFrames", [](const AudioMixer&) { return AudioMixer::mixedFrames(); },
                                      "Sample frames the device has been given since the mixer opened (44100 a second).");
    // This has to come after the class_ above, as py::cast fails for an unregistered type.
    // take_ownership makes the Python object delete the AudioMixer when its last reference goes;
    // the module attribute holds one such reference.
    m.attr("audio") = py::cast(new AudioMixer(), py::return_value_policy::take_ownership);
}

}  // namespace

// Call this only once the units' registration has put Unit into `m`: the attribute lookup below
// throws otherwise, and the import of the module fails with it.
void registerAudio(py::module_& m) {
    // The sound classes come before playSound is bound, so that its signature shows Sound and
    // SoundChannel under their script names.
    registerSoundClasses(m);
    registerAudioSettings(m);
    // Unit comes from the units' registration; its sound method lives with the other sounds.
    auto unit = py::reinterpret_borrow<py::class_<Unit, ManagedElement, std::shared_ptr<Unit>>>(m.attr("Unit"));
    // A free function bound as a method: the unit it is called on becomes the first parameter, so
    // the py::arg names start at the second one. `unit` only wraps the existing Python type and
    // registers nothing anew; the reinterpret_borrow does not check its template arguments, so
    // they must stay equal to those Unit was registered with.
    unit.def("playSound", &playUnitSound, py::arg("sound"), py::arg("volume") = 1.0f, py::arg("loops") = 0,
             "Play `sound` from this unit: its volume falls with the unit's distance to the camera's aim\n"
             "point (audio.hearingDistance) and it comes from the unit's side of the screen, followed in\n"
             "every rendered frame while it plays. Not simulation state: the state hash does not change.\n"
             "A deleted unit's sound stays where it was last heard. Returns its SoundChannel.\n\n"
             "Raises ValueError for a volume outside [0, 1] or NaN, or loops below -1; RuntimeError when\n"
             "the unit's manager no longer exists.");
}
