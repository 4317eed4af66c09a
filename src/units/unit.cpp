// Unit: construction, the setters of its script properties, targets and directions, the
// simulation step (targets, movement, animation clock) and the per-frame sprite choice.
#include "units/unit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/random.h"
#include "core/window.h"
#include "units/unit_manager.h"
#include "units/unit_math.h"

using unit_math::requireFinite;

namespace {

[[noreturn]] void throwNoManager() { throw std::runtime_error("This unit's manager no longer exists"); }

std::shared_ptr<ManagerBase> checkedManager(const std::shared_ptr<UnitManager>& manager) {
    if (!manager) throw std::invalid_argument("Invalid UnitManager object");
    if (manager->isDeleted()) throwNoManager();
    return manager;
}

// The unit vector from `from` toward `to`, or (0, 0) when they coincide. In single precision
// when that is exact enough; in double when the difference of two finite floats, or its squared
// length, does not fit a float.
glm::vec2 directionBetween(glm::vec2 from, glm::vec2 to) {
    const glm::vec2 v = to - from;
    const float length2 = v.x * v.x + v.y * v.y;
    if (length2 > 1e-30f && length2 < 1e30f) return v / std::sqrt(length2);
    const glm::dvec2 dv = glm::dvec2(to) - glm::dvec2(from);
    if (dv.x == 0.0 && dv.y == 0.0) return glm::vec2(0.0f);
    return glm::vec2(dv / glm::length(dv));
}

[[noreturn]] void throwNoSuchSprite(int sprite, int layer) {
    throw std::out_of_range("Sprite " + std::to_string(sprite) + " does not exist in layer " + std::to_string(layer));
}

}  // namespace

Unit::Unit(std::shared_ptr<UnitManager> manager, std::shared_ptr<UnitAsset> unitAsset, glm::vec2 startPosition)
    : ManagedElement(checkedManager(manager)), asset(std::move(unitAsset)), unitManager(manager) {
    if (!asset) throw std::invalid_argument("Invalid UnitAsset object");
    requireFinite(startPosition, "Unit position");
    manager->loadAsset(*asset);
    if (asset->spriteRects.empty() || asset->spriteRects[0].empty())
        throw std::invalid_argument("The unit asset holds no sprite in layer 0" + asset->whyLayerHasNoSprites(0));

    sizeFactor = manager->baseUnitSizeFactor;
    animatedAsset = std::dynamic_pointer_cast<AnimatedUnitAsset>(asset);
    _orientation = static_cast<float>(engine_random::next31()) * 4.656613e-10f * 360.0f;  // x 2^-31 x 360
    setPosition(startPosition);
    std::fill(std::begin(cornerLayers), std::end(cornerLayers), 0.0f);
    const unsigned sprites = static_cast<unsigned>(asset->spriteRects[0].size());
    setCurrentSprite(static_cast<int>(engine_random::next31() % sprites));
    if (animatedAsset) {
        canBeSelected = true;
        startAnimation(0, 1.0f, nullptr);
    }
}

void Unit::deleteElement() {
    // A deleted unit is stepped no more, so it would never find out that its target went: it
    // lets go of it now, or two units that went for each other would keep each other, and their
    // assets, alive for ever. Released on return: the target may be what keeps this unit alive.
    std::shared_ptr<TargetInterface> releasedTarget;
    if (!deleted) {
        std::shared_ptr<Callback> released = std::move(animationCallback);
        releasedTarget = std::move(target);
        targetIsStatic = false;
        onTargetOrDirectionSet.close();
        onStoppedMoving.close();
        onTeleported.close();
        onGoalUnreachable.close();
    }
    ManagedElement::deleteElement();
}

// --- Targets and directions ---

void Unit::announceTargetOrDirection() {
    if (speed == 0.0f) onTargetOrDirectionSet.broadcast();
}

// A unit that stops is out of its formation: it arrived (and faces the formation's heading), or
// it was stopped, and in either case it no longer marches with the others.
void Unit::broadcastStopped() {
    leaveFormation();
    onStoppedMoving.broadcast();
}

void Unit::beginOrder(bool goalReachable) {
    leaveFormation();
    goalReport = goalReachable ? reportNothing : reportPending;
}

void Unit::joinFormation(std::uint64_t ticket, glm::vec2 heading) {
    formationTicket = ticket;
    formationHeading = heading;
    formationPace = 0.0f;
}

void Unit::leaveFormation() {
    formationTicket = 0;
    formationPace = 0.0f;
}

void Unit::aimAt(glm::vec2 targetPosition) { direction = directionBetween(position, targetPosition); }

void Unit::setDirection(glm::vec2 newDirection) {
    requireFinite(newDirection, "Direction");
    clearPath();
    direction = directionBetween(glm::vec2(0.0f), newDirection);
    target.reset();
    targetIsStatic = false;
    stopOnReachTarget = false;
    announceTargetOrDirection();
}

void Unit::setTarget(glm::vec2 targetPosition) {
    requireFinite(targetPosition, "Target position");
    clearPath();
    target = std::make_shared<StaticTarget>(targetPosition);
    staticTargetPosition = targetPosition;
    targetIsStatic = true;
    stopOnReachTarget = true;
    aimAt(targetPosition);
    announceTargetOrDirection();
}

void Unit::setTarget(std::shared_ptr<Unit> unit) {
    clearPath();
    if (unit) aimAt(unit->position);
    target = std::move(unit);
    targetIsStatic = false;
    stopOnReachTarget = false;
    announceTargetOrDirection();
}

glm::vec2 Unit::getTargetPosition() {
    if (!target) throw std::runtime_error("No valid target");
    return target->getPosition();
}

bool Unit::hasReachedTarget() {
    if (!target) return false;
    const glm::vec2 d = target->getPosition() - position;
    return glm::dot(d, d) < targetAcceptanceRadius * targetAcceptanceRadius;
}

void Unit::stopMoving() {
    clearPath();
    speed = 0.0f;
    broadcastStopped();
}

// --- Property setters ---

void Unit::setPosition(glm::vec2 newPosition) {
    requireFinite(newPosition, "Unit position");
    position = newPosition;
    // Without a manager there is no terrain to stand on: the unit stands at height 0.
    auto manager = liveManager();
    terrainHeight = manager ? manager->heightmap->grid().getHeight(position) : 0.0f;
    setWorldPositions();
}

void Unit::setWorldPositions() {
    const glm::vec3 anchor(position, terrainHeight);
    for (glm::vec3& corner : cornerWorldPositions) corner = anchor;
}

void Unit::setType(std::int32_t newType) {
    type = newType;
    // Without a manager there is no table of lines of sight: the current one stays.
    if (auto manager = liveManager()) lineOfSight = manager->defaultLineOfSight(type);
}

void Unit::setSizeFactor(float factor) {
    requireFinite(factor, "Size factor");
    if (!holdsSprite(currentSprite)) throwNoSuchSprite(currentSprite, getCurrentTexture());
    sizeFactor = factor;
    setCurrentSprite(currentSprite);
}

void Unit::setOrientation(float degrees) {
    requireFinite(degrees, "Orientation");
    _orientation = unit_math::normalizeAngle(degrees);
}

void Unit::setLineOfSight(float radius) {
    requireFinite(radius, "Line of sight");
    lineOfSight = radius;
}

void Unit::setSpeed(float newSpeed) {
    requireFinite(newSpeed, "Speed");
    speed = newSpeed;
}

// --- Sprites and layers ---

int Unit::spritesInLayer(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= asset->spriteRects.size()) return 0;
    return static_cast<int>(asset->spriteRects[static_cast<std::size_t>(layer)].size());
}

bool Unit::holdsSprite(int sprite) const {
    const int layer = getCurrentTexture();
    return layer < asset->layerCount() && sprite >= 0 &&
           sprite < spritesInLayer(layer);
}

int Unit::getNumSprites() const { return spritesInLayer(getCurrentTexture()); }

int Unit::getNumTextures() const { return asset->layerCount(); }

void Unit::setCurrentSprite(int sprite) {
    if (!holdsSprite(sprite)) throwNoSuchSprite(sprite, getCurrentTexture());
    computeQuad(sprite);
}

void Unit::computeQuad(int sprite) {
    currentSprite = sprite;
    const int layer = getCurrentTexture();
    const auto [o, e] = asset->getSpriteTexCoords(layer, sprite);
    const SpriteRect& r = asset->spriteRects[static_cast<std::size_t>(layer)][static_cast<std::size_t>(sprite)];
    const float f = sizeFactor;
    // In float: the absolute value of the smallest 32-bit integer does not fit an int.
    const float w = std::abs(static_cast<float>(r.w)), h = std::abs(static_cast<float>(r.h));
    const float hx = static_cast<float>(r.hotspotX), hy = static_cast<float>(r.hotspotY);
    cornerTexCoords[0] = glm::vec2(o.x + e.x, o.y);
    cornerTexCoords[1] = glm::vec2(o.x, o.y);
    cornerTexCoords[2] = glm::vec2(o.x, o.y + e.y);
    cornerTexCoords[3] = glm::vec2(o.x + e.x, o.y + e.y);
    cornerOffsets[0] = glm::vec3(0.0f, (w - hx) * f, hy * f);
    cornerOffsets[1] = glm::vec3(0.0f, -hx * f, hy * f);
    cornerOffsets[2] = glm::vec3(0.0f, -hx * f, (hy - h) * f);
    cornerOffsets[3] = glm::vec3(0.0f, (w - hx) * f, (hy - h) * f);
    quadLayer = layer;
}

void Unit::setCurrentTexture(int layer) {
    if (layer < 0 || layer >= getNumTextures())
        throw std::out_of_range("Layer " + std::to_string(layer) + " does not exist in the unit asset");
    if (spritesInLayer(layer) == 0)
        throw std::out_of_range("Layer " + std::to_string(layer) + " of the unit asset holds no sprite");
    std::fill(std::begin(cornerLayers), std::end(cornerLayers), static_cast<float>(layer));
}

void Unit::setCurrentAnimFrame(int frame) {
    const int layer = getCurrentTexture();
    const int steps = animatedAsset && spritesInLayer(layer) > 0 ? animatedAsset->nbSteps(layer) : 0;
    if (frame < 0 || frame >= steps)
        throw std::out_of_range("Animation frame " + std::to_string(frame) + " does not exist in animation " +
                                std::to_string(layer));
    currentAnimFrame = frame;
}

// --- Orientation ---

int Unit::orientationCount() const { return asset->spriteRects.empty() || asset->spriteRects[0].size() == 1 ? 1 : 8; }

int Unit::orientationGroup(float orientation) const {
    if (orientationCount() == 1) return 0;
    // The nearest multiple of 45 degrees, halves away from zero as std::round does. Orientations
    // are kept in [0, 360], where the truncation and the exact difference q - k give it without
    // a library call: this runs for every unit every frame.
    const float q = orientation / 45.0f;
    int k;
    if (q >= 0.0f && q <= 8.0f) {
        k = static_cast<int>(q);
        if (q - static_cast<float>(k) >= 0.5f) ++k;
    } else {
        k = static_cast<int>(std::round(q) + 0.5f);
    }
    return (8 - k) & 7;
}

// --- Animation ---

bool Unit::isAnimationLoaded(int anim) const {
    return animatedAsset && anim >= 0 && static_cast<std::size_t>(anim) < animatedAsset->assetPaths.size() &&
           anim < getNumTextures() && !animatedAsset->assetPaths[static_cast<std::size_t>(anim)].empty();
}

void Unit::startAnimation(int anim, float speedFactor, std::shared_ptr<Callback> callback) {
    if (deleted) return;
    if (!animatedAsset) throw std::runtime_error("No animation asset has been specified");
    if (!isAnimationLoaded(anim)) throw std::out_of_range("Trying to start an animation whose asset hasn't been loaded");
    // A negative factor would run the clock backwards through divisions by a negative duration.
    if (!std::isfinite(speedFactor) || speedFactor < 0.0f)
        throw std::invalid_argument("Animation speed factor must be a finite, non-negative number");
    const int sprites = spritesInLayer(anim);
    if (sprites == 0) throw std::out_of_range("Layer " + std::to_string(anim) + " of the unit asset holds no sprite");

    std::fill(std::begin(cornerLayers), std::end(cornerLayers), static_cast<float>(anim));
    computeQuad(sprites / orientationCount() * orientationGroup(_orientation));
    currentAnimFrame = 0;
    msInCurrentFrame = 0;
    animPaused = false;
    animSpeedFactor = speedFactor;
    std::shared_ptr<Callback> released = std::move(animationCallback);
    animationCallback = std::move(callback);
}

// Integer arithmetic in 64 bits on values that come from 32-bit fields, so nothing overflows.
// An animation too short to time (a frame duration under 1 ms) runs at one step per millisecond;
// a layer without steps, or one the asset no longer has, holds its frame.
void Unit::advanceAnimation(int ms) {
    const AnimatedUnitAsset& anim = *animatedAsset;
    const int layer = getCurrentTexture();
    if (layer < 0 || static_cast<std::size_t>(layer) >= anim.spriteRects.size() ||
        static_cast<std::size_t>(layer) >= anim.animDurations.size() || static_cast<std::size_t>(layer) >= anim.replayDelays.size())
        return;
    const std::int64_t c = anim.nbSteps(layer);
    if (c <= 0) return;
    const std::int64_t u = std::max<std::int32_t>(anim.replayDelays[static_cast<std::size_t>(layer)], 0);
    const float perStep = static_cast<float>(
        unit_math::saturatedInt(static_cast<double>(1000.0f * anim.animDurations[static_cast<std::size_t>(layer)] / static_cast<float>(c))));
    const std::int64_t fd = std::max<std::int64_t>(unit_math::saturatedInt(static_cast<double>(perStep / animSpeedFactor)), 1);

    std::int64_t t = std::int64_t(ms) + msInCurrentFrame;
    const std::int64_t f = currentAnimFrame;
    // Most steps stay within the current frame: the general case below then changes nothing
    // but msInCurrentFrame, and costs four divisions.
    if (t >= 0 && t < fd && f >= 0 && f < c) {
        msInCurrentFrame = static_cast<std::int32_t>(t);
        return;
    }
    t %= c * fd + u;
    if (f + t / fd < c) {
        msInCurrentFrame = unit_math::saturatedInt(t % fd);
        currentAnimFrame = unit_math::saturatedInt(f + t / fd);
        return;
    }
    t -= fd * (c - 1 - f);
    msInCurrentFrame = unit_math::saturatedInt(t);
    if (t < u) {
        currentAnimFrame = static_cast<std::int32_t>(c - 1);
        return;
    }
    if (animationCallback) {
        // The callback may restart the animation, which replaces (and releases) the reference.
        std::shared_ptr<Callback> callback = animationCallback;
        callback->call();
    }
    t = msInCurrentFrame;
    if (t != 0) {
        msInCurrentFrame = unit_math::saturatedInt((t - u) % fd);
        currentAnimFrame = unit_math::saturatedInt((t - u) / fd);
    }
}

// --- Simulation and frame update ---

void Unit::simulateStep(int ms, UnitManager& manager) {
    // Whatever the step does to speed, it still moves at the speed it started with (no faster
    // than its formation's slowest member).
    float stepSpeed = formationPace > 0.0f ? std::min(speed, formationPace) : speed;
    // A unit on a path walks its legs without overshooting a waypoint; the last waypoint is a
    // target like any other, which stops the unit on arrival.
    const bool walkingLegs = path.size() > 1;
    if (walkingLegs) {
        walkPathLegs(ms, stepSpeed, manager);
    } else if (target) {
        if (!targetIsStatic && !target->isValid()) {
            speed = 0.0f;
            broadcastStopped();
            stopOnReachTarget = false;
            target.reset();
            targetIsStatic = false;
        } else {
            const glm::vec2 targetPosition = targetIsStatic ? staticTargetPosition : target->getPosition();
            const glm::vec2 toTarget = targetPosition - position;
            const bool within = glm::dot(toTarget, toTarget) < targetAcceptanceRadius * targetAcceptanceRadius;
            // A member of a formation stops on its place itself, not anywhere near it: the
            // formation's shape is exact. Its last leg never overshoots the place.
            const bool onPlace = formationTicket == 0 || (toTarget.x == 0.0f && toTarget.y == 0.0f);
            if (stopOnReachTarget && within && onPlace) {
                // The end of a path cut short by the search budget leads on to its next part.
                if (!continueIncompletePath(manager)) {
                    // In its place, the unit faces the way the formation came, and keeps facing it
                    // while it stands (frames turn a standing unit with the camera only).
                    if (formationTicket != 0) {
                        direction = formationHeading;
                        _orientation = facing(formationHeading, lastCameraAngle);
                    }
                    path.clear();
                    speed = 0.0f;
                    broadcastStopped();
                    stopOnReachTarget = false;
                    // A script that sent the unit on from its handler keeps its new path's stop.
                    if (!path.empty()) stopOnReachTarget = path.size() == 1;
                }
            } else {
                direction = directionBetween(position, targetPosition);
                // A follower inside the acceptance radius slows to its target's pace.
                if (within && formationTicket == 0) {
                    const glm::vec2 velocity = targetIsStatic ? glm::vec2(0.0f) : target->getVelocity();
                    stepSpeed = std::min(speed, std::sqrt(std::max(0.0f, glm::dot(velocity, direction))));
                }
            }
        }
    }
    // The step that stops a unit at its target still moves it, up to the point and never past
    // it: a path just finished on its last waypoint moves as any unit sent to a point does.
    if (!walkingLegs && path.size() == 1) {
        walkPathLegs(ms, stepSpeed, manager);
    } else if (!walkingLegs && path.empty() && (direction.x != 0.0f || direction.y != 0.0f)) {
        moveAlongDirection(ms, stepSpeed, manager);
    }
    if (animSpeedFactor != 0.0f && !animPaused && animatedAsset) advanceAnimation(ms);
}

void Unit::moveAlongDirection(int ms, float stepSpeed, UnitManager& manager) {
    const TerrainGrid& terrain = manager.heightmap->grid();
    glm::vec2 next = position + direction * stepSpeed * (static_cast<float>(ms) / 1000.0f);
    // A point is a place to go to: the step that would reach or pass it ends on it, so a unit
    // stops there whatever its speed, rather than past it (or, faster still, beyond the
    // terrain's edge, where the move is refused and the unit stands where it was).
    if (targetIsStatic && stepSpeed * (static_cast<float>(ms) / 1000.0f) >= glm::distance(position, staticTargetPosition))
        next = staticTargetPosition;
    const glm::vec2 maxCoord = terrain.getMaxCoord();
    const glm::vec2 unwrapped = next;
    bool wrapped = false;
    if (manager.unitsCanWrapAroundWorld) {
        for (int axis = 0; axis < 2; ++axis) {
            if (next[axis] < 0.0f) {
                next[axis] += maxCoord[axis];
            } else if (next[axis] > maxCoord[axis]) {
                next[axis] -= maxCoord[axis];
            }
        }
        wrapped = next != unwrapped;
    }
    // getIsNavigable is false outside the terrain and for non-finite positions.
    if (!terrain.getIsNavigable(next)) {
        speed = 0.0f;
        broadcastStopped();
    } else {
        position = next;
        terrainHeight = terrain.getHeight(next);
    }
    if (wrapped) onTeleported.broadcast(unwrapped);
    setWorldPositions();
}

float Unit::facing(glm::vec2 worldDirection, float cameraAngle) {
    return unit_math::normalizeAngle(unit_math::orientedAngle(glm::vec2(1.0f, 0.0f), worldDirection) * unit_math::degreesPerRadian -
                                     cameraAngle);
}

void Unit::updateSpriteForCamera(float angle) {
    // A moving unit faces its direction; a standing one keeps its heading in the world while the
    // camera turns.
    if (direction.x != 0.0f || direction.y != 0.0f)
        _orientation = facing(direction, angle);
    else
        _orientation = unit_math::normalizeAngle(_orientation + lastCameraAngle - angle);
    lastCameraAngle = angle;
    if (!animatedAsset) return;
    currentAnimationOrientation = orientationGroup(_orientation);
    const int layer = getCurrentTexture();
    const int sprite = currentAnimationOrientation * (spritesInLayer(layer) / orientationCount()) + currentAnimFrame;
    // A sprite the asset no longer holds (it was reloaded with fewer) keeps the last quad.
    if ((sprite != currentSprite || layer != quadLayer) && holdsSprite(sprite)) computeQuad(sprite);
}

void Unit::updateCellNormal(const TerrainGrid& terrain) {
    const std::int64_t cell = terrain.cellNormalIndex(position);
    const std::uint64_t version = terrain.getCellNormalsVersion();
    if (cell == normalCellIndex && version == normalsVersion) return;
    std::fill(std::begin(cornerNormals), std::end(cornerNormals), terrain.getCellNormal(position));
    normalCellIndex = cell;
    normalsVersion = version;
}

void Unit::projectScreenCorners(const glm::mat4& viewProjection, const glm::mat4& billboard) {
    for (int k = 0; k < 4; ++k) {
        const glm::vec4 model = billboard * glm::vec4(cornerOffsets[k], 1.0f);
        const glm::vec4 clip = viewProjection * (model + glm::vec4(cornerWorldPositions[k], 0.0f));
        screenCorners[k] = glm::vec3(clip) / clip.w;
    }
}

glm::ivec4 Unit::getScreenRect() {
    auto manager = liveManager();
    const std::shared_ptr<Window> window = manager ? manager->getWindow() : nullptr;
    if (!window || !window->hasScreen()) return glm::ivec4(0);
    window->getScreenQueries().bringProjectionUpToDate();
    return projectedScreenRect(*manager, window->getWindowSize());
}

glm::ivec4 Unit::projectedScreenRect(const UnitManager& manager, glm::ivec2 windowSize) {
    // A unit that cannot be selected is on no screen, as the selector's projection has it, and
    // so is one before any projection (the manager's matrices would be the identity): its
    // corners collapse onto the window's centre.
    if (deleted || !canBeSelected || !manager.hasProjection)
        std::fill(std::begin(screenCorners), std::end(screenCorners), glm::vec3(0.0f));
    else
        projectScreenCorners(manager.lastViewProjection, manager.lastBillboard);
    return screenRectFromCorners(windowSize);
}

glm::ivec4 Unit::screenRectFromCorners(glm::ivec2 windowSize) const {
    const glm::vec2 size(windowSize);
    const glm::vec3 *c = screenCorners;
    auto pixels = [](float v) { return unit_math::saturatedInt(static_cast<double>(v)); };
    return glm::ivec4(pixels((c[1].x + 1.0f) * 0.5f * size.x), pixels(size.y - (c[0].y + 1.0f) * 0.5f * size.y),
                      pixels((c[0].x - c[1].x) * 0.5f * size.x), pixels((c[0].y - c[2].y) * 0.5f * size.y));
}

UnitVector Unit::getVisibleUnits() { return requireManager()->getVisibleUnits(position, type, lineOfSight); }

// --- The manager ---

std::shared_ptr<UnitManager> Unit::liveManager() const {
    auto manager = unitManager.lock();
    return manager && !manager->isDeleted() ? manager : nullptr;
}

std::shared_ptr<UnitManager> Unit::requireManager() const {
    auto manager = liveManager();
    if (!manager) throwNoManager();
    return manager;
}

std::shared_ptr<Window> Unit::getWindow() { return requireManager()->getWindow(); }
