// UnitColumns: every unit's script-visible values written side by side into flat arrays, one
// column per value, for code that looks at all units at once (learning agents, analyses)
// without making an object per unit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "units/unit.h"

// Where each column goes; the caller owns the memory, `count` rows of each (pairs of floats
// for the two-dimensional columns, x then y).
struct UnitColumns {
    std::int64_t* id;
    float* position;
    float* direction;
    float* speed;
    std::int32_t* type;
    bool* hasTarget;
    // NaN for a unit without a target.
    float* target;
    // The id of the unit followed; -1 when the target is a point or there is none.
    std::int64_t* targetId;
    std::int32_t* layer;
    std::int32_t* sprite;
    std::int32_t* animFrame;
    float* lineOfSight;
    float* sizeFactor;
    float* height;
    bool* selectable;
    bool* waitingForPath;
    // Waypoints still ahead; 0 off a path.
    std::int32_t* pathLength;
};

// Row i of each column from units[i], which must not be null; one walk over the units.
void fillUnitColumns(const UnitVector& units, const UnitColumns& out);
