// Unit: one animated sprite standing on the terrain, walking toward a target or along a direction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/callback.h"
#include "core/delegate.h"
#include "core/managed_element.h"
#include "units/pathfinding.h"
#include "units/unit_asset.h"
#include "units/unit_target.h"

class StateHasher;
class TerrainGrid;
class UnitManager;

// The quad a unit draws is kept ready in the exact per-corner layout the manager uploads
// (corners 0 right-top, 1 left-top, 2 left-bottom, 3 right-bottom), and recomputed only when
// the sprite, the layer, the size factor or the position change, so that drawing all units is a
// few block copies each.
class Unit : public ManagedElement, public TargetInterface, public std::enable_shared_from_this<Unit> {
public:
    // Loads the asset when it is not loaded yet. Throws std::invalid_argument for an empty
    // manager or asset, a non-finite position, or an asset whose layer 0 holds no sprite, and
    // std::runtime_error for a deleted manager.
    Unit(std::shared_ptr<UnitManager> manager, std::shared_ptr<UnitAsset> asset, glm::vec2 position);

    // Closes the delegates and lets go of the animation callback and the target: a deleted unit
    // keeps nothing else alive.
    void deleteElement() override;

    glm::vec2 getVelocity() override { return direction * speed; }
    glm::vec2 getPosition() override { return position; }
    glm::vec2 cameraTargetPosition() const override { return position; }
    bool isValid() override { return !deleted; }

    // Both clear stopOnReachTarget or set it, and tell a standing unit's script through
    // onTargetOrDirectionSet. std::invalid_argument for non-finite coordinates.
    virtual void setDirection(glm::vec2 newDirection);
    virtual void setTarget(glm::vec2 targetPosition);
    // Follows another unit (empty: no target).
    void setTarget(std::shared_ptr<Unit> unit);

    // --- Setters of script properties (atomic: a refused value changes nothing) ---
    void setPosition(glm::vec2 newPosition);
    void setType(std::int32_t newType);
    void setSizeFactor(float factor);
    void setOrientation(float degrees);
    void setLineOfSight(float radius);
    void setSpeed(float newSpeed);
    // std::out_of_range for a sprite the current layer does not hold.
    void setCurrentSprite(int sprite);
    int getCurrentTexture() const { return static_cast<int>(cornerLayers[0]); }
    // std::out_of_range for a layer the asset does not hold, or one without sprites.
    void setCurrentTexture(int layer);
    // std::out_of_range for a step the current animation does not have.
    void setCurrentAnimFrame(int frame);
    int getNumSprites() const;
    int getNumTextures() const;

    // Plans a path to the goal through the manager and walks it leg by leg: each waypoint is
    // the target in turn, the last one stops the unit. A goal that cannot be reached leads to
    // the reachable place nearest to it; a unit that cannot reach any stops. A search longer
    // than the manager's step budget goes on over the next steps while the unit stands.
    // std::invalid_argument for a non-finite goal; std::runtime_error once the manager is
    // deleted or gone.
    void moveTo(glm::vec2 goal);
    // Walks a path planned elsewhere (a group's), as moveTo does; re-plans aim at `goal`.
    void walkPath(PathResult planned, glm::vec2 goal);
    // Stands (no path, target or direction; the speed kept) waiting for the planner's plan with
    // this ticket. Any other order ends the wait.
    void waitForPlan(std::uint64_t ticket);
    // The ticket of the plan the unit waits for; 0 when it waits for none.
    std::uint64_t awaitedPlan() const { return planTicket; }

    glm::vec2 getTargetPosition();
    bool hasReachedTarget();
    void stopMoving();

    bool isAnimationLoaded(int anim) const;
    void startAnimation(int anim, float speedFactor = 1.0f, std::shared_ptr<Callback> callback = nullptr);

    // Through the manager; std::runtime_error once the manager is deleted or gone.
    std::vector<std::shared_ptr<Unit>> getVisibleUnits();

    // Every field hashState covers, with the asset, the target, the path, the callables and
    // the delegates' bindings by reference, the facing and the display values, and the unit's
    // place in its manager's lists: what a snapshot of the manager keeps of each unit
    // (unit_snapshot.cpp). Kept in the snapshot, the unit and its script object stay alive.
    struct Saved;
    Saved save() const;
    // Puts the saved fields back and re-registers the unit at the saved place of its manager's
    // list (the manager installs the lists): a deleted unit lives again, its script object held
    // again. The drawing's caches are brought up to date with the restored sprite and position.
    void restore(const Saved& saved);
    // The same for a unit that no manager lists (one deleted but still followed, say): its
    // fields, its deleted flag, no place in a list.
    void restoreUnlisted(const Saved& saved, bool isDeleted);

    // One simulation step of ms milliseconds: target handling, movement, animation clock.
    void simulateStep(int ms, UnitManager& manager);
    // Once per rendered frame, with the camera's angle in degrees: facing and sprite.
    void updateSpriteForCamera(float cameraAngle);
    // Once per rendered frame: the normal of the terrain cell the unit stands on, in
    // cornerNormals; read from the terrain only when the cell or the terrain's normals changed.
    void updateCellNormal(const TerrainGrid& terrain);
    // Ask the memory system for what the simulation step, or the frame update, reads of this
    // unit: a walk over many units then waits for one unit's memory while the memory of the
    // next ones is already on its way.
    void prefetchStepFields() const { prefetchBytes(&speed, cornerWorldPositions + 4); }
    void prefetchFrameFields() const { prefetchBytes(&speed, cornerNormals + 4); }
    void prefetchVisibilityFields() const { prefetchBytes(&position, &lineOfSight + 1); }
    // What hashState reads, scattered over the unit: the first lines, then a line each.
    void prefetchStateFields() const {
        prefetchBytes(this, cornerLayers + 1);
        __builtin_prefetch(&sizeFactor);
        __builtin_prefetch(&animationCallback);
        __builtin_prefetch(&pathGoal);
        __builtin_prefetch(&replannedAfterBlock);
    }
    // (x, y, w, h) in window pixels from the top-left corner, through the projection of the last
    // frame (brought up to date first in fast-forward, see ScreenQueries); (0, 0, 0, 0) without
    // a window, the empty rectangle at the window's centre for a unit that is deleted, not
    // selectable, or not yet projected by any frame.
    glm::ivec4 getScreenRect();
    // The same through the manager's projection as it is, asking the window nothing.
    glm::ivec4 projectedScreenRect(const UnitManager& manager, glm::ivec2 windowSize);
    // The rectangle of the corners as they are now, in a window of that size.
    glm::ivec4 screenRectFromCorners(glm::ivec2 windowSize) const;
    // The corners in normalised device coordinates through a view-projection and billboard
    // matrix, the way the vertex stage places them.
    void projectScreenCorners(const glm::mat4& viewProjection, const glm::mat4& billboard);

    // The unit's simulated values into a state hash, after `assetDigest`, what its assets are
    // made of; `targetUnitIndex` is the place, in its manager's order, of the unit it follows,
    // or -1 when it follows none of its manager's live units. What frames derive from the camera (facing, sprite, quad, normals, screen corners)
    // and what only the display reads (gauge, text) are left out.
    void hashState(StateHasher& hasher, std::uint64_t assetDigest, std::int64_t targetUnitIndex) const;

    // The unit's number within its manager, given when the manager adopts it (create) from a
    // counter that only grows, so that no other unit of that manager ever had it: a handle that
    // stays valid in arrays and logs, unlike the unit's place in the list. -1 before adoption.
    // Simulation state: hashed, and kept by snapshots, so that a restored unit has its number
    // again (and the manager's counter goes back with it).
    std::int64_t getId() const { return unitId; }

    std::shared_ptr<UnitManager> getUnitManager() const { return unitManager.lock(); }
    // The manager while it exists and is not deleted: a deleted manager steps, draws and
    // answers for no unit, so the unit takes it as gone. Empty otherwise.
    std::shared_ptr<UnitManager> liveManager() const;
    // The live manager, or std::runtime_error "This unit's manager no longer exists".
    std::shared_ptr<UnitManager> requireManager() const;
    // The manager's window, empty once the window is gone; std::runtime_error once the manager
    // is deleted or gone.
    std::shared_ptr<Window> getWindow() override;
    // 1 orientation for assets whose layer 0 is a single sprite, else 8.
    int orientationCount() const;
    int orientationGroup(float orientation) const;
    // Sprites of a layer that exists; 0 for one that does not.
    int spritesInLayer(int layer) const;

    // What the simulation step and the frame update read for every unit comes first and
    // together, so that a walk over 100 000 units touches as few cache lines per unit as it
    // can; the quad data next; the fields only scripts read last. Keep it so: a field read every
    // step but declared among the script-only ones costs a cache miss per unit per step. A field
    // the simulation reads or writes goes into hashState too (unit_state_hash.cpp), and into
    // prefetchStateFields when it lies on a line that one does not reach yet.
    float speed = 0.0f;
    // While the unit marches in a formation: the speed of the formation's slowest walking
    // member, which the unit does not exceed; 0 otherwise. Set by the manager at the start of
    // every step from the members' speeds (UnitManager::paceFormations), so never saved.
    float formationPace = 0.0f;
    glm::vec2 direction{0.0f, 0.0f};
    glm::vec2 position{0.0f, 0.0f};
    float terrainHeight = 0.0f;
    float targetAcceptanceRadius = 0.5f;
    bool stopOnReachTarget = false;
    bool animPaused = false;
    // Whether `target` is the unit's own StaticTarget: the step then reads the point from
    // staticTargetPosition rather than from the target's separate allocation.
    bool targetIsStatic = false;
    std::int32_t type = -1;
    float lineOfSight = 0.0f;
    glm::vec2 staticTargetPosition{0.0f, 0.0f};
    std::int32_t currentAnimFrame = -1;
    std::int32_t msInCurrentFrame = 0;
    float animSpeedFactor = 1.0f;
    float lastCameraAngle = 0.0f;
    float _orientation = 0.0f;
    std::int32_t currentAnimationOrientation = -1;
    std::int32_t currentSprite = -1;

private:
    // The layer the quad was computed for: a frame update redraws a unit whose layer changed
    // even when its sprite index did not.
    int quadLayer = -1;
    // What cornerNormals were read from: TerrainGrid::cellNormalIndex and the normals' version.
    std::int64_t normalCellIndex = -1;
    std::uint64_t normalsVersion = 0;

public:
    std::shared_ptr<TargetInterface> target;
    std::shared_ptr<AnimatedUnitAsset> animatedAsset;
    std::shared_ptr<UnitAsset> asset;
    // The waypoints still ahead, the current target first; empty when not on a path.
    std::vector<glm::vec2> path;

    float cornerLayers[4]{};
    glm::vec3 cornerWorldPositions[4]{};
    glm::vec3 cornerOffsets[4]{};
    glm::vec2 cornerTexCoords[4]{};
    glm::vec3 cornerNormals[4]{};
    glm::vec3 screenCorners[4]{};

    float sizeFactor = 1.0f;
    bool canBeSelected = false;
    float displayablePercentageValue = 0.0f;
    glm::vec4 displayableValueColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool shouldDisplayGauge = true;
    std::string displayableText;
    // Called at the end of every cycle of the animation; empty for none.
    std::shared_ptr<Callback> animationCallback;
    Delegate onTargetOrDirectionSet;
    Delegate onStoppedMoving;
    Delegate onTeleported;
    Delegate onGoalUnreachable;

    // --- Orders, formations and goals that cannot be reached ---
    // A new order: the unit leaves its formation, and the goal of the order will be announced
    // through onGoalUnreachable when its plan arrives, if `goalReachable` is false.
    void beginOrder(bool goalReachable);
    // Marches in formation `ticket` (UnitManager's numbering), facing `heading` on arrival.
    void joinFormation(std::uint64_t ticket, glm::vec2 heading);
    // 0 when in none.
    std::uint64_t formationOf() const { return formationTicket; }
    glm::vec2 formationHeadingOf() const { return formationHeading; }

private:
    // --- Paths (unit_path.cpp) ---
    // Takes a planned path (empty: stop) and aims at its first waypoint.
    void followPath(PathResult planned, glm::vec2 goal);
    void aimAtNextWaypoint();
    // Walks this step's distance along the legs, passing waypoints exactly, up to the last one.
    void walkPathLegs(int ms, float stepSpeed, UnitManager& manager);
    // Whether a move on a path may end at `next`: a navigable cell, or anything while the unit
    // is still walking out of a cell it may not stand on.
    bool pathStepAllowed(glm::vec2 next, const TerrainGrid& terrain) const;
    // A path step ran into a blocked cell (the navigation changed): plan again from here. False
    // when the unit must stop instead: no path left, or the step after a re-plan is blocked too.
    bool replanAfterBlockedStep(UnitManager& manager);
    // At the end of a path cut short by the search's node budget: the next part of it.
    bool continueIncompletePath(UnitManager& manager);
    void arriveAt(glm::vec2 point, const TerrainGrid& terrain);

    // Drops the path and any plan the unit waits for: it has another order.
    void clearPath();
    // Asks the manager's planner for a path from here to pathGoal (the unit waits for it).
    void replan(UnitManager& manager);

    glm::vec2 pathGoal{0.0f, 0.0f};
    std::uint64_t planTicket = 0;
    std::uint64_t formationTicket = 0;
    glm::vec2 formationHeading{0.0f, 0.0f};
    // Whether the order's goal cannot be reached: nothing to say, to be said when the plan
    // arrives, or said (once per order).
    enum GoalReport : std::uint8_t { reportNothing = 0, reportPending = 1, reportDone = 2 };
    std::uint8_t goalReport = reportNothing;
    void leaveFormation();
    // On the line of pathGoal, which the state hash reaches already (prefetchStateFields).
    std::int64_t unitId = -1;
    bool pathIncomplete = false;
    bool replannedAfterBlock = false;

    void moveAlongDirection(int ms, float stepSpeed, UnitManager& manager);
    // The orientation (degrees, as _orientation holds it) of a unit facing a world direction,
    // seen from a camera turned by cameraAngle.
    static float facing(glm::vec2 worldDirection, float cameraAngle);
    void advanceAnimation(int ms);
    // The quad of sprite s of the current layer, which must exist.
    void computeQuad(int sprite);
    // Whether the current layer holds sprite s.
    bool holdsSprite(int sprite) const;
    void setWorldPositions();
    void aimAt(glm::vec2 targetPosition);
    void announceTargetOrDirection();
    void broadcastStopped();

    static void prefetchBytes(const void* first, const void* end) {
        const char* last = static_cast<const char*>(end) - 1;
        for (const char* p = static_cast<const char*>(first); p < last; p += 64) __builtin_prefetch(p);
        __builtin_prefetch(last);
    }

    std::weak_ptr<UnitManager> unitManager;
    // Gives the id at adoption.
    friend class UnitManager;
};

struct Unit::Saved {
    std::shared_ptr<Unit> unit;
    ScriptHandle script;
    bool pendingInsertion = false;
    std::size_t indexInManager = 0;
    int requestedIndex = -1;
    float speed, terrainHeight, targetAcceptanceRadius, lineOfSight, animSpeedFactor, lastCameraAngle, orientation, layer,
        sizeFactor, displayablePercentageValue;
    glm::vec2 direction, position, staticTargetPosition, pathGoal;
    std::int32_t type, currentAnimFrame, msInCurrentFrame, currentAnimationOrientation, currentSprite;
    bool stopOnReachTarget, animPaused, targetIsStatic, canBeSelected, shouldDisplayGauge, pathIncomplete,
        replannedAfterBlock;
    std::uint64_t planTicket;
    std::uint64_t formationTicket;
    glm::vec2 formationHeading;
    std::uint8_t goalReport;
    std::int64_t id;
    glm::vec4 displayableValueColor;
    std::string displayableText;
    std::shared_ptr<TargetInterface> target;
    std::shared_ptr<AnimatedUnitAsset> animatedAsset;
    std::shared_ptr<UnitAsset> asset;
    std::vector<glm::vec2> path;
    std::shared_ptr<Callback> animationCallback;
    // The bindings of onTargetOrDirectionSet, onStoppedMoving, onTeleported and
    // onGoalUnreachable, and whether each took new ones.
    static constexpr int delegateCount = 4;
    std::vector<Delegate::Entry> bindings[delegateCount];
    bool bindingAllowed[delegateCount];
};

using UnitVector = std::vector<std::shared_ptr<Unit>>;
