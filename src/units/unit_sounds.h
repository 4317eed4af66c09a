// Sounds that units make: placed in the stereo image from where the unit stands, and followed
// while they play.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "audio/audio_mixer.h"
#include "audio/sound_placement.h"

class Camera;
class Sound;
class Unit;

// A unit manager's playing unit sounds. Sound is not simulation state: nothing here is hashed
// or saved, and the placement changes only in frame updates, from the camera of the frame.
class UnitSounds {
public:
    // Plays `sound` placed at the unit as the last frame's camera saw it (centred at full
    // gain before any frame), then follows the unit in every frame update while it plays. A
    // deleted unit's sound plays where the unit was last heard. The errors of Sound::play.
    SoundChannel play(const Unit& unit, std::shared_ptr<Unit> followed, const Sound& sound, float volume, int loops);
    // Once per rendered frame: places every playing sound from the camera of the frame, and
    // forgets those that ended or whose unit was deleted.
    void update(const Camera& camera);

    // Where the player listens through this camera: the aim point of a strategy camera, the
    // point of the ground (z = 0) a free camera looks at, or below it when it looks up.
    static Listener listenerOf(const Camera& camera);

private:
    struct Playing {
        std::weak_ptr<Unit> unit;
        SoundChannel channel;
    };
    std::vector<Playing> playing;
    std::optional<Listener> listener;
};

// Plays `sound` at the unit through its manager's UnitSounds; std::runtime_error once the
// manager is deleted or gone, and the errors of Sound::play.
SoundChannel playUnitSound(Unit& unit, const Sound& sound, float volume, int loops);
