// VisibilityGrid: bucket sizing, the counting sort of a rebuild, and insertions between rebuilds.
#include "units/visibility_grid.h"

#include <algorithm>

#include "units/unit_math.h"

namespace {

// Insertions between two rebuilds are scanned linearly by every query; past this many they are
// sorted into the buckets.
constexpr std::size_t maxLateEntries = 64;

}  // namespace

void VisibilityGrid::reset(float newCellSize, glm::ivec2 newLastCell, std::size_t expectedUnits) {
    cellSize = newCellSize;
    lastCell = newLastCell;
    recorded.clear();
    late.clear();
    sorted.clear();
    // Enough buckets for the units, never so many that a tiny cell size exhausts memory.
    const std::int64_t maxBuckets = std::max<std::int64_t>(4096, 4 * static_cast<std::int64_t>(expectedUnits));
    const std::int64_t cellsX = std::max(lastCell.x, -1) + std::int64_t(1);
    const std::int64_t cellsY = std::max(lastCell.y, -1) + std::int64_t(1);
    bucketSide = 1;
    while (((cellsX + bucketSide - 1) / bucketSide) * ((cellsY + bucketSide - 1) / bucketSide) > maxBuckets) bucketSide *= 2;
    bucketsY = (cellsY + bucketSide - 1) / bucketSide;
    const std::int64_t buckets = ((cellsX + bucketSide - 1) / bucketSide) * bucketsY;
    bucketStarts.assign(static_cast<std::size_t>(buckets) + 1, 0);
}

std::int32_t VisibilityGrid::cellOf(float coordinate) const {
    return unit_math::saturatedInt(static_cast<double>(coordinate / cellSize));
}

void VisibilityGrid::add(std::uint32_t unitIndex, glm::vec2 position) {
    const Entry e{unitIndex, cellOf(position.x), cellOf(position.y)};
    if (reaches(e)) recorded.push_back(e);
}

void VisibilityGrid::finish() {
    std::fill(bucketStarts.begin(), bucketStarts.end(), 0u);
    for (const Entry& e : recorded) ++bucketStarts[bucketOf(e.cellX, e.cellY) + 1];
    for (std::size_t b = 1; b < bucketStarts.size(); ++b) bucketStarts[b] += bucketStarts[b - 1];
    sorted.resize(recorded.size());
    // A stable scatter: entries of one cell keep the order they were recorded in.
    for (const Entry& e : recorded) {
        const std::size_t bucket = bucketOf(e.cellX, e.cellY);
        sorted[bucketStarts[bucket]++] = e;
    }
    // The scatter advanced every start to the next bucket's: shift them back.
    for (std::size_t b = bucketStarts.size() - 1; b > 0; --b) bucketStarts[b] = bucketStarts[b - 1];
    bucketStarts[0] = 0;
    recorded.clear();
}

void VisibilityGrid::insert(std::uint32_t unitIndex, glm::vec2 position) {
    const Entry e{unitIndex, cellOf(position.x), cellOf(position.y)};
    if (!reaches(e)) return;
    late.push_back(e);
    if (late.size() <= maxLateEntries) return;
    recorded.swap(sorted);
    recorded.insert(recorded.end(), late.begin(), late.end());
    late.clear();
    finish();
}
