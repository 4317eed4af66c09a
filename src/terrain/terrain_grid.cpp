// The terrain's data: construction and checks, edits and what they make stale, normals, resizing.
#include "terrain/terrain_grid.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/state_bytes.h"
#include "base/state_hasher.h"

// Holds a terrain as flat lists, heights and colours per vertex, texture ids and navigation flags
// per cell, and tracks which chunks their edits make stale. Heights and colours touch a chunk's
// vertex half, texture ids its index half, and navigation only a revision number. Normals are
// derived data: an edit merely marks chunks, and refreshVertexHalf recomputes them one chunk at a
// time. Construction and resizing both end in assign, which replaces every list and marks
// everything stale. Saving, restoring and hashing work on the source lists and leave the normals
// out.
const Color TerrainGrid::defaultColor{std::uint8_t(64), std::uint8_t(135), std::uint8_t(45), std::uint8_t(255)};

namespace {

// One sequence for every terrain: a version names one computation of one terrain's normals.
std::uint64_t nextCellNormalsVersion() {
    // The atomic increment gives concurrent callers different numbers; the first one handed out is
    // 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// The message scripts get for a list whose length the grid fixes.
[[noreturn]] void throwWrongSize(std::size_t expected) {
    // pybind11 translates std::out_of_range into Python's IndexError.
    throw std::out_of_range("Wrong size of argument, expected size " + std::to_string(expected));
}

// The callers run this before they move a list in, so a list of the wrong length leaves the grid
// unchanged.
void requireSize(std::size_t actual, std::size_t expected) {
    if (actual != expected) throwWrongSize(expected);
}

}  // namespace

void TerrainGrid::requireValidCellCounts(glm::ivec2 nbCells) {
    // Has to come before the casts below, which would turn -1 into a huge unsigned count.
    if (nbCells.x < 0 || nbCells.y < 0)
        throw std::invalid_argument("Wrong number of cells, expected non-negative counts, got (" + std::to_string(nbCells.x) +
                                    ", " + std::to_string(nbCells.y) + ")");
    // The product of two non-negative ints always fits in 64 bits, where an int product could
    // overflow.
    const std::uint64_t cells = static_cast<std::uint64_t>(nbCells.x) * static_cast<std::uint64_t>(nbCells.y);
    // The largest int is refused even when the other count is 0, because nbCells + 1 would
    // overflow.
    if (cells > maxCells || nbCells.x == std::numeric_limits<int>::max() || nbCells.y == std::numeric_limits<int>::max())
        throw std::invalid_argument("Wrong number of cells, a terrain holds at most " + std::to_string(maxCells) +
                                    " cells (the last attribute of its vertex buffer must start within 2 GiB), got " +
                                    std::to_string(nbCells.x) + " x " + std::to_string(nbCells.y));
    // A grid without cells still has a row of vertices: 0 x 2 000 000 000 would size lists of
    // billions of them.
    const std::uint64_t vertices = (static_cast<std::uint64_t>(nbCells.x) + 1) * (static_cast<std::uint64_t>(nbCells.y) + 1);
    if (vertices > maxVertices)
        throw std::invalid_argument("Wrong number of cells, a terrain holds at most " + std::to_string(maxVertices) +
                                    " vertices, got " + std::to_string(nbCells.x) + " x " + std::to_string(nbCells.y));
}

// There is one more vertex than cells along each axis: 3 x 2 cells have 4 * 3 = 12 vertices.
std::size_t TerrainGrid::vertexCount(glm::ivec2 nbCells) {
    return (static_cast<std::size_t>(nbCells.x) + 1) * (static_cast<std::size_t>(nbCells.y) + 1);
}

std::size_t TerrainGrid::cellCount(glm::ivec2 nbCells) {
    return static_cast<std::size_t>(nbCells.x) * static_cast<std::size_t>(nbCells.y);
}

// The counts are checked before the default lists are sized from them.
TerrainGrid::TerrainGrid(glm::ivec2 nbCells)
    : TerrainGrid(nbCells, (requireValidCellCounts(nbCells), std::vector<float>(vertexCount(nbCells), 0.0f))) {}

TerrainGrid::TerrainGrid(glm::ivec2 nbCells, std::vector<float> heights)
    : TerrainGrid(nbCells, std::move(heights), (requireValidCellCounts(nbCells), std::vector<int>(cellCount(nbCells), -1))) {}

// The other two constructors end up here. The counts are checked again because this one can also
// be called directly, and the two expected sizes rely on them.
TerrainGrid::TerrainGrid(glm::ivec2 nbCells, std::vector<float> newHeights, std::vector<int> ids) {
    requireValidCellCounts(nbCells);
    requireSize(newHeights.size(), vertexCount(nbCells));
    requireSize(ids.size(), cellCount(nbCells));
    std::vector<Color> newColors(newHeights.size(), defaultColor);
    std::vector<bool> flags(ids.size(), true);
    assign(nbCells, std::move(newHeights), std::move(newColors), std::move(ids), std::move(flags));
}

// Replaces the whole content and shape. It checks nothing itself: the lists must already match
// nbCells, as the constructor and resize see to.
void TerrainGrid::assign(glm::ivec2 nbCells, std::vector<float> newHeights, std::vector<Color> newColors, std::vector<int> ids,
                         std::vector<bool> flags) {
    nbVertices = nbCells + 1;
    heights = std::move(newHeights);
    colors = std::move(newColors);
    ++colorsRevision;
    textureIDs = std::move(ids);
    navigation = std::move(flags);
    navigationChanged();
    // Upright placeholders, right only for flat ground; marking every chunk stale below is what
    // gets them recomputed.
    vertexNormals.assign(heights.size(), glm::vec3(0.0f, 0.0f, 1.0f));
    cellNormals.assign(textureIDs.size(), glm::vec3(0.0f, 0.0f, 1.0f));
    cellNormalsVersion = nextCellNormalsVersion();
    // Division rounded up, so a partly filled chunk still counts: if chunks were 32 cells wide, 33
    // cells would give (33 + 31) / 32 = 2. A grid without cells along either axis has no chunks at
    // all.
    nbChunks = nbCells.x > 0 && nbCells.y > 0 ? (nbCells + (chunkCells - 1)) / chunkCells : glm::ivec2(0, 0);
    staleHalves.assign(static_cast<std::size_t>(nbChunks.x) * static_cast<std::size_t>(nbChunks.y), vertexHalf | indexHalf);
    // Each counter holds the number of chunks whose half is stale, which at this point is all of
    // them.
    staleCount[0] = staleCount[1] = staleHalves.size();
}

// --- Heights ---

void TerrainGrid::setHeights(std::vector<float> newHeights) {
    requireSize(newHeights.size(), heights.size());
    heights = std::move(newHeights);
    markAllStale(vertexHalf);
}

// Moving vertex 10 along an axis changes the normals of vertices 9 to 11, and those are corners of
// cells 8 to 11: hence the range from pos - 2 to pos + 1. A position off the grid is ignored.
void TerrainGrid::setHeight(glm::ivec2 pos, float height) {
    if (!isVertexInRange(pos)) return;
    heights[vertexIndex(pos.x, pos.y)] = height;
    // The vertex moves the cells around it and, through the normals of its four neighbours,
    // the cells around those.
    markChunks(vertexHalf, pos - 2, pos + 1);
}

// --- Colours ---

void TerrainGrid::setColors(std::vector<Color> newColors) {
    requireSize(newColors.size(), colors.size());
    colors = std::move(newColors);
    ++colorsRevision;
    markAllStale(vertexHalf);
}

Color TerrainGrid::getColor(glm::vec2 pos) const {
    if (isOutsideBounds(pos)) return Color();
    // Truncates to the lower corner instead of rounding to the nearest vertex: (2.9, 3.1) reads
    // vertex (2, 3).
    return colors[vertexIndex(static_cast<int>(pos.x), static_cast<int>(pos.y))];
}

void TerrainGrid::setColor(glm::ivec2 pos, Color color) {
    if (!isVertexInRange(pos)) return;
    colors[vertexIndex(pos.x, pos.y)] = color;
    ++colorsRevision;
    // Vertex (5, 5) is a corner of cells 4 to 5 on each axis. A colour does not influence normals,
    // so the range is narrower than for a height.
    markChunks(vertexHalf, pos - 1, pos);
}

// --- Texture ids ---

void TerrainGrid::setTextureIDs(std::vector<int> ids) {
    requireSize(ids.size(), textureIDs.size());
    textureIDs = std::move(ids);
    // Texture ids only affect how cells are grouped in the index buffer, so the vertex half stays
    // current.
    markAllStale(indexHalf);
}

int TerrainGrid::getTextureID(glm::vec2 pos) const {
    // Outside the terrain the result is 0, which a caller cannot tell from a cell whose id is 0.
    if (isOutsideBounds(pos)) return 0;
    return textureIDs[cellIndex(static_cast<int>(pos.x), static_cast<int>(pos.y))];
}

void TerrainGrid::setTextureID(glm::ivec2 pos, int id) {
    if (!isCellInRange(pos)) return;
    textureIDs[cellIndex(pos.x, pos.y)] = id;
    markChunks(indexHalf, pos, pos);
}

// --- Navigation ---

void TerrainGrid::setNavigation(std::vector<bool> flags) {
    // Navigation has one flag per cell, like the texture ids, so their count serves as the
    // expected size.
    requireSize(flags.size(), textureIDs.size());
    navigation = std::move(flags);
    navigationChanged();
}

void TerrainGrid::setIsNavigable(glm::ivec2 pos, bool flag) {
    if (!isCellInRange(pos)) return;
    // Writing the value already there keeps the revision, so whoever compares revisions sees no
    // change.
    if (navigation[cellIndex(pos.x, pos.y)] == flag) return;
    navigation[cellIndex(pos.x, pos.y)] = flag;
    navigationChanged();
}

// Puts saved lists back without touching the shape or the chunk layout, so the saved state must
// come from a grid of the present size.
void TerrainGrid::restore(const Saved& saved) {
    heights = saved.heights;
    colors = saved.colors;
    ++colorsRevision;
    textureIDs = saved.textureIDs;
    navigation = saved.navigation;
    // The old revision returns together with the flags it stood for, so anything tied to that
    // revision matches again. The colours get a fresh revision instead.
    navigationRevision = saved.navigationRevision;
    // Normals are not part of the saved state and have to be recomputed from the restored heights.
    markAllStale(vertexHalf);
    markAllStale(indexHalf);
}

void TerrainGrid::navigationChanged() { navigationRevision = newNavigationRevision(); }

std::uint64_t TerrainGrid::newNavigationRevision() {
    // One count for all terrains, so that no two states of any two terrains share a revision.
    static std::uint64_t lastRevision = 0;
    return ++lastRevision;
}

// The order here is the format: readSaved must read the same fields in the same sequence. The
// navigation revision is left out because the reader issues a new one.
void TerrainGrid::writeSaved(const Saved& saved, StateWriter& out) {
    out.i32(saved.nbVertices.x);
    out.i32(saved.nbVertices.y);
    out.values(saved.heights);
    out.values(saved.colors);
    out.values(saved.textureIDs);
    // Eight flags a byte.
    std::vector<std::uint8_t> flags((saved.navigation.size() + 7) / 8, 0);
    // Flag 10 goes to byte 1, bit 2.
    for (std::size_t i = 0; i < saved.navigation.size(); ++i)
        if (saved.navigation[i]) flags[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    // The flag count is written as well because the bytes are rounded up: 2 bytes could hold 9 to
    // 16 flags.
    out.count(saved.navigation.size());
    out.values(flags);
}

// Fills a separate Saved and leaves the grid as it is; the result takes effect only through
// restore.
TerrainGrid::Saved TerrainGrid::readSaved(StateReader& in) const {
    Saved saved;
    saved.nbVertices.x = in.i32();
    saved.nbVertices.y = in.i32();
    if (saved.nbVertices != nbVertices) StateReader::fail("its terrain is not of the terrain's size");
    saved.heights = in.values<float>();
    saved.colors = in.values<Color>();
    saved.textureIDs = in.values<int>();
    // Checked against the grid's own count below, which bounds it.
    const std::uint64_t flagCount = in.u64();
    const auto flags = in.values<std::uint8_t>();
    // These checks must precede the unpacking, which indexes flags by the grid's own cell count.
    // Comparing flagCount first also bounds it before 7 is added.
    if (saved.heights.size() != heights.size() || saved.colors.size() != colors.size() ||
        saved.textureIDs.size() != textureIDs.size() || flagCount != navigation.size() || flags.size() != (flagCount + 7) / 8)
        StateReader::fail("its terrain's lists are not of the terrain's size");
    // One NaN or infinite height would spread into the normals of the vertices and cells around
    // it.
    for (float h : saved.heights)
        if (!std::isfinite(h)) StateReader::fail("its terrain holds a height that is not a number");
    saved.navigation.resize(navigation.size());
    for (std::size_t i = 0; i < navigation.size(); ++i) saved.navigation[i] = (flags[i / 8] >> (i % 8)) & 1u;
    // A number issued in another run could equal one this run already gave to different flags.
    saved.navigationRevision = newNavigationRevision();
    return saved;
}

// --- Normals ---

glm::vec3 TerrainGrid::getVertexNormal(glm::ivec2 pos) const {
    if (!isVertexInRange(pos)) return {0.0f, 0.0f, 1.0f};
    return vertexNormals[vertexIndex(pos.x, pos.y)];
}

// Central differences, except that a neighbour at exactly the centre's height (which a missing
// border neighbour is taken to be) makes the difference one-sided over a distance of 1. The
// cross product is not normalised again: its length is the sine between the two tangents.
// A cell's normal is that of the plane through its two diagonals.
void TerrainGrid::refreshVertexHalf(std::size_t chunk) {
    const ChunkCells cells = chunkCellsOf(chunk);
    const int nx = nbVertices.x, ny = nbVertices.y;
    // For vertices the end is inclusive, for cells exclusive. Vertices on an edge between two
    // chunks are computed by both, with the same result, since only heights are read.
    const glm::ivec2 end = cells.first + cells.count;
    for (int x = cells.first.x; x <= end.x; ++x) {
        for (int y = cells.first.y; y <= end.y; ++y) {
            const float c = heightAt(x, y);
            const float xm = x > 0 ? heightAt(x - 1, y) : c;
            const float xp = x + 1 < nx ? heightAt(x + 1, y) : c;
            const float ym = y > 0 ? heightAt(x, y - 1) : c;
            const float yp = y + 1 < ny ? heightAt(x, y + 1) : c;
            // Heights 1, 2, 4 give a rise of 3 over a distance of 2. At a border, where the
            // missing neighbour counts as 2, the rise is 2 over 1.
            const float sx = (xm == c || xp == c) ? 1.0f : 2.0f;
            const float sy = (ym == c || yp == c) ? 1.0f : 2.0f;
            const glm::vec3 tx = glm::normalize(glm::vec3(sx, 0.0f, xp - xm));
            const glm::vec3 ty = glm::normalize(glm::vec3(0.0f, sy, yp - ym));
            vertexNormals[vertexIndex(x, y)] = glm::cross(tx, ty);
        }
    }
    // A new version tells units that cached a cell normal to read it again.
    cellNormalsVersion = nextCellNormalsVersion();
    for (int x = cells.first.x; x < end.x; ++x) {
        for (int y = cells.first.y; y < end.y; ++y) {
            // d1 is the rise from corner (x + 1, y) to (x, y + 1), d2 the rise from (x, y) to (x +
            // 1, y + 1). On ground climbing 1 per step in x they are -1 and 1, and the normal
            // becomes about (-0.67, 0, 0.67), leaning downhill.
            const float d1 = heightAt(x, y + 1) - heightAt(x + 1, y);
            const float d2 = heightAt(x + 1, y + 1) - heightAt(x, y);
            const glm::vec3 a = glm::normalize(glm::vec3(1.0f, 1.0f, d2));
            const glm::vec3 b = glm::normalize(glm::vec3(-1.0f, 1.0f, d1));
            cellNormals[cellIndex(x, y)] = glm::cross(a, b);
        }
    }
    markCurrent(chunk, vertexHalf);
}

// --- Chunks ---

TerrainGrid::ChunkCells TerrainGrid::chunkCellsOf(std::size_t chunk) const {
    // Inverse of the numbering in markChunks, i * nbChunks.y + j: with 3 chunks along y, chunk 7
    // is (2, 1).
    const glm::ivec2 first = glm::ivec2(static_cast<int>(chunk / nbChunks.y), static_cast<int>(chunk % nbChunks.y)) * chunkCells;
    // The last chunk along an axis is cut off at the terrain's edge and may hold fewer cells.
    return {first, glm::min(getNbCells() - first, glm::ivec2(chunkCells))};
}

void TerrainGrid::markAllStale(ChunkHalf half) {
    for (std::uint8_t& stale : staleHalves) stale |= half;
    staleCount[slot(half)] = staleHalves.size();
}

void TerrainGrid::markChunks(ChunkHalf half, glm::ivec2 low, glm::ivec2 high) {
    // Without cells, last would be -1 and the clamp would have its limits reversed.
    if (staleHalves.empty()) return;
    const glm::ivec2 last = nbVertices - 2;
    low = glm::clamp(low, glm::ivec2(0), last);
    high = glm::clamp(high, glm::ivec2(0), last);
    // Both ends are inclusive, so a range inside a single chunk still visits that chunk.
    const glm::ivec2 first = low / chunkCells, end = high / chunkCells;
    for (int i = first.x; i <= end.x; ++i) {
        for (int j = first.y; j <= end.y; ++j) {
            std::uint8_t& stale = staleHalves[static_cast<std::size_t>(i) * nbChunks.y + j];
            // Counted only when the bit is newly set; repeated edits of a chunk would otherwise
            // inflate the counter, which markCurrent lowers just once.
            if (!(stale & half)) ++staleCount[slot(half)];
            stale |= half;
        }
    }
}

void TerrainGrid::markCurrent(std::size_t chunk, ChunkHalf half) {
    std::uint8_t& stale = staleHalves[chunk];
    if (stale & half) --staleCount[slot(half)];
    // Clears this half's bit alone; the other half may still be waiting for its rebuild.
    stale &= static_cast<std::uint8_t>(~half);
}

// --- Shape ---

void TerrainGrid::resize(glm::ivec4 rect) {
    // x and y of rect are the old position that becomes the new origin, z and w the new cell
    // counts. With x = -1, new column 0 has no old counterpart and keeps the defaults, and new
    // column 1 receives old column 0.
    const glm::ivec2 newCells(rect.z, rect.w);
    requireValidCellCounts(newCells);
    const int newNx = newCells.x + 1, newNy = newCells.y + 1;
    std::vector<float> newHeights(vertexCount(newCells), 0.0f);
    std::vector<Color> newColors(newHeights.size(), defaultColor);
    std::vector<int> newIDs(cellCount(newCells), -1);
    std::vector<bool> newNavigation(newIDs.size(), true);

    // Old coordinates in 64 bits: an offset near the integer limits must not wrap around.
    const auto oldPos = [&rect](int i, int j) {
        return std::pair<std::int64_t, std::int64_t>(std::int64_t(rect.x) + i, std::int64_t(rect.y) + j);
    };
    for (int i = 0; i < newNx; ++i) {
        for (int j = 0; j < newNy; ++j) {
            const auto [ox, oy] = oldPos(i, j);
            if (ox < 0 || oy < 0 || ox >= nbVertices.x || oy >= nbVertices.y) continue;
            const std::size_t from = vertexIndex(static_cast<int>(ox), static_cast<int>(oy));
            // Uses the new row length, while vertexIndex still follows the old shape. That is why
            // assign may only run after both copy loops.
            const std::size_t to = static_cast<std::size_t>(i) * newNy + j;
            newHeights[to] = heights[from];
            newColors[to] = colors[from];
        }
    }
    for (int i = 0; i < newCells.x; ++i) {
        for (int j = 0; j < newCells.y; ++j) {
            const auto [ox, oy] = oldPos(i, j);
            // The bound is one lower than for vertices: 5 vertices span cells 0 to 3.
            if (ox < 0 || oy < 0 || ox >= nbVertices.x - 1 || oy >= nbVertices.y - 1) continue;
            const std::size_t from = cellIndex(static_cast<int>(ox), static_cast<int>(oy));
            const std::size_t to = static_cast<std::size_t>(i) * newCells.y + j;
            newIDs[to] = textureIDs[from];
            newNavigation[to] = navigation[from];
        }
    }
    assign(newCells, std::move(newHeights), std::move(newColors), std::move(newIDs), std::move(newNavigation));
}

// Covers content only: revisions, normals and stale marks are left out, so equal terrains hash
// alike whatever edits led to them. Each list's size precedes its elements, which keeps
// neighbouring lists apart.
void TerrainGrid::hashState(StateHasher& hasher) const {
    hasher.addI32(nbVertices.x);
    hasher.addI32(nbVertices.y);
    hasher.addSize(heights.size());
    for (float h : heights) hasher.addFloat(h);
    hasher.addSize(colors.size());
    for (const Color& c : colors)
        hasher.addU32(std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16 | std::uint32_t{c.a} << 24);
    hasher.addSize(textureIDs.size());
    for (int id : textureIDs) hasher.addI32(id);
    // 32 flags a word.
    hasher.addSize(navigation.size());
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < navigation.size(); ++i) {
        if (navigation[i]) word |= 1u << (i % 32);
        // Sends a word when it is full or the flags run out: 40 flags give one word after flag 31
        // and another after flag 39.
        if (i % 32 == 31 || i + 1 == navigation.size()) {
            hasher.addU32(word);
            word = 0;
        }
    }
}
