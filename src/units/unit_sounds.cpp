// Placing units' sounds from the camera, frame by frame.
#include "units/unit_sounds.h"

#include "audio/sound.h"
#include "terrain/heightmap_camera.h"
#include "units/unit.h"
#include "units/unit_manager.h"

namespace {

// The terrain height serves as z, so a unit on a hill is heard from the ground it stands on.
glm::vec3 hearingPosition(const Unit& unit) { return glm::vec3(unit.position, unit.terrainHeight); }

}  // namespace

SoundChannel UnitSounds::play(const Unit& unit, std::shared_ptr<Unit> followed, const Sound& sound, float volume, int loops) {
    SoundChannel channel = sound.play(volume, loops);
    // A channel that did not start is handed back as it is, neither placed nor followed.
    if (!channel.isPlaying()) return channel;
    if (listener) {
        const SoundPlacement placement = placeSound(hearingPosition(unit), *listener);
        channel.place(placement.gain, placement.pan);
    }
    // Without a followed unit the sound keeps the placement it was given above, as update never
    // sees it.
    if (followed) playing.push_back({std::move(followed), channel});
    return channel;
}

// Compacts the list in place: with three sounds of which the second has ended, the third moves to
// slot 1 and the resize leaves two. A dropped entry's channel is not stopped; it plays on with its
// last placement.
void UnitSounds::update(const Camera& camera) {
    listener = listenerOf(camera);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < playing.size(); ++i) {
        const std::shared_ptr<Unit> unit = playing[i].unit.lock();
        if (!unit || !unit->isValid() || !playing[i].channel.isPlaying()) continue;
        const SoundPlacement placement = placeSound(hearingPosition(*unit), *listener);
        playing[i].channel.place(placement.gain, placement.pan);
        // A weak pointer moved onto itself would let go of its unit.
        if (kept != i) playing[kept] = std::move(playing[i]);
        ++kept;
    }
    playing.resize(kept);
}

Listener UnitSounds::listenerOf(const Camera& camera) {
    Listener heard;
    heard.viewProjection = camera.getViewProjectionMatrix();
    if (const auto* strategy = dynamic_cast<const HeightmapCamera*>(&camera)) {
        heard.aimPoint = strategy->aim2DPosition;
        return heard;
    }
    const glm::vec3 from = camera.currentPosition;
    const glm::vec3 direction = camera.currentDirection;
    heard.aimPoint = glm::vec2(from);
    // Follows the view ray down to z = 0: from (0, 0, 10) along (1, 0, -1) the factor is 10 and
    // the aim point (10, 0).
    if (direction.z < 0.0f) {
        const glm::vec2 ground = glm::vec2(from) + glm::vec2(direction) * (-from.z / direction.z);
        // An almost level view can overflow the division; the aim point then stays below the
        // camera.
        if (std::isfinite(ground.x) && std::isfinite(ground.y)) heard.aimPoint = ground;
    }
    return heard;
}

// An invalid unit is passed on as null, so its sound is placed once and not followed.
SoundChannel playUnitSound(Unit& unit, const Sound& sound, float volume, int loops) {
    const std::shared_ptr<UnitManager> manager = unit.requireManager();
    return manager->sounds.play(unit, unit.isValid() ? unit.shared_from_this() : nullptr, sound, volume, loops);
}
