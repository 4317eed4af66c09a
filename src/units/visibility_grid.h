// VisibilityGrid: the uniform grid of one observer type, answering "which units stand in this
// cell" for the unit manager's visibility queries.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

// Cells are cellSize wide: unit (x, y) lies in cell (int(x / cellSize), int(y / cellSize)),
// saturated to 32 bits. Only cells a query can reach are kept: those of [0, lastCell.x] x
// [0, lastCell.y], the terrain's extent when the grid was rebuilt.
//
// Units are kept as indices (into the manager's list of grid units) in one array sorted by cell
// with a counting sort, so that a rebuild of the whole grid every simulation step allocates
// nothing once warm and costs a few passes over the units. A tiny cell size would ask for more
// cells than memory holds: cells are then gathered into buckets of k x k, and a query filters a
// bucket by the exact cell each entry records, which keeps the answers those of a plain grid.
class VisibilityGrid {
public:
    struct Entry {
        std::uint32_t unitIndex;
        std::int32_t cellX;
        std::int32_t cellY;
    };

    // Empties the grid and starts a rebuild; cellSize must be positive. `expectedUnits` sizes
    // the bucket table.
    void reset(float cellSize, glm::ivec2 lastCell, std::size_t expectedUnits);
    // During a rebuild: records a unit at a finite position.
    void add(std::uint32_t unitIndex, glm::vec2 position);
    // Ends a rebuild: sorts what add() recorded by bucket.
    void finish();
    // After a rebuild: records one more unit, after those already in its cell.
    void insert(std::uint32_t unitIndex, glm::vec2 position);

    float getCellSize() const { return cellSize; }
    std::int32_t cellOf(float coordinate) const;

    // Calls f(unitIndex) for every unit of cell (x, y), in insertion order.
    template <typename F>
    void forEachInCell(std::int64_t x, std::int64_t y, F&& f) const {
        if (x < 0 || y < 0 || x > lastCell.x || y > lastCell.y) return;
        const std::size_t bucket = bucketOf(x, y);
        for (std::uint32_t i = bucketStarts[bucket]; i < bucketStarts[bucket + 1]; ++i) {
            const Entry& e = sorted[i];
            if (e.cellX == x && e.cellY == y) f(e.unitIndex);
        }
        for (const Entry& e : late) {
            if (e.cellX == x && e.cellY == y) f(e.unitIndex);
        }
    }

    std::size_t size() const { return sorted.size() + late.size(); }

private:
    std::size_t bucketOf(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>((x / bucketSide) * bucketsY + y / bucketSide);
    }
    bool reaches(const Entry& e) const { return e.cellX >= 0 && e.cellY >= 0 && e.cellX <= lastCell.x && e.cellY <= lastCell.y; }

    float cellSize = 1.0f;
    glm::ivec2 lastCell{-1, -1};
    std::int64_t bucketSide = 1;
    std::int64_t bucketsY = 0;
    std::vector<Entry> recorded;
    std::vector<Entry> sorted;
    std::vector<Entry> late;
    std::vector<std::uint32_t> bucketStarts{0, 0};
};
