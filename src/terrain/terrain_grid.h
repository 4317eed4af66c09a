// TerrainGrid: the terrain's data without its drawing. Heights and colours per vertex, a texture
// id and a navigation flag per cell, the normals, and which chunks each edit left stale.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "graphics/color.h"

class StateHasher;
class StateReader;
class StateWriter;

// Every per-vertex list is stored x-major (vertex (x, y) is element x * ny + y) and every per-cell
// list likewise (cell (x, y) is element x * (ny - 1) + y); scripts exchange lists in that order.
//
// Whoever draws the grid follows it chunk by chunk (chunkCells x chunkCells cells, laid out
// x-major): an edit marks the vertex half (heights, colours, normals) or the index half (texture
// ids) of the chunks it reaches stale, and the drawing rebuilds those halves and marks them
// current. The normals are computed when a chunk's vertex half is refreshed, so they are those of
// the last rebuild. The sizes of all lists follow the cell counts at all times.
class TerrainGrid {
public:
    // The colour of new ground, "#40872d".
    static const Color defaultColor;

    // Side of a chunk, in cells.
    static constexpr int chunkCells = 32;
    // Six mesh vertices a cell, none shared: a cell's colour and normal may be its own.
    static constexpr int verticesPerCell = 6;
    // The most cells a terrain holds: 14 913 080, about 3861 x 3861. Its vertex buffer holds all
    // positions, then all normals, then all colours (3, 3 and 4 floats a vertex). llvmpipe adds an
    // attribute's byte offset to the buffer's address as a signed 32-bit number, so colours that
    // start at 2 GiB or beyond are read from before the buffer and the draw crashes in its
    // generated code; the constructors and resize refuse larger grids before anything is sized.
    static constexpr std::uint64_t maxCells =
        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) / (verticesPerCell * 2 * 3 * sizeof(float));
    // The most grid vertices: those of the longest one-cell-wide strip of maxCells cells. Only a
    // grid with a side of 0 cells reaches it without reaching maxCells first.
    static constexpr std::uint64_t maxVertices = 2 * (maxCells + 1);

    // The halves of a chunk's drawing that an edit can make stale.
    enum ChunkHalf : std::uint8_t { vertexHalf = 1, indexHalf = 2 };
    // The cells of one chunk.
    struct ChunkCells {
        glm::ivec2 first{0, 0};
        glm::ivec2 count{0, 0};
    };

    // Throws std::invalid_argument for negative cell counts or more than maxCells cells, and
    // std::out_of_range ("Wrong size of argument, expected size N") for lists of the wrong
    // length. Flat ground at height 0 of the default colour, without texture (-1), navigable;
    // every chunk stale.
    explicit TerrainGrid(glm::ivec2 nbCells);
    TerrainGrid(glm::ivec2 nbCells, std::vector<float> heights);
    TerrainGrid(glm::ivec2 nbCells, std::vector<float> heights, std::vector<int> textureIDs);

    // The constructors' std::invalid_argument for counts the grid cannot hold.
    static void requireValidCellCounts(glm::ivec2 nbCells);
    // The lengths of the vertex and cell lists, for counts that requireValidCellCounts accepted.
    static std::size_t vertexCount(glm::ivec2 nbCells);
    static std::size_t cellCount(glm::ivec2 nbCells);

    // --- Grid ---
    glm::ivec2 getNbCells() const { return nbVertices - 1; }
    glm::ivec2 getNbVertices() const { return nbVertices; }
    glm::vec2 getMaxCoord() const { return glm::vec2(nbVertices - 1); }
    // Outside when x < 0, y < 0, x >= nx - 1 or y >= ny - 1, or when a coordinate is not finite:
    // the far edge itself has no containing cell.
    bool isOutsideBounds(glm::vec2 pos) const;
    // Index of vertex (x, y) and of cell (x, y) in the lists; the position must be in range.
    std::size_t vertexIndex(int x, int y) const { return static_cast<std::size_t>(x) * nbVertices.y + y; }
    std::size_t cellIndex(int x, int y) const { return static_cast<std::size_t>(x) * (nbVertices.y - 1) + y; }
    bool isVertexInRange(glm::ivec2 pos) const {
        return pos.x >= 0 && pos.y >= 0 && pos.x < nbVertices.x && pos.y < nbVertices.y;
    }
    bool isCellInRange(glm::ivec2 pos) const {
        return pos.x >= 0 && pos.y >= 0 && pos.x < nbVertices.x - 1 && pos.y < nbVertices.y - 1;
    }

    // --- Heights ---
    const std::vector<float>& getHeights() const { return heights; }
    // The height of a vertex known to exist.
    float heightAt(int x, int y) const { return heights[vertexIndex(x, y)]; }
    // Bilinear between the four corners of the containing cell; 0 outside.
    float getHeight(glm::vec2 pos) const;
    // nx * ny entries.
    void setHeights(std::vector<float> newHeights);
    // Ignored outside the vertices.
    void setHeight(glm::ivec2 pos, float height);

    // --- Colours ---
    const std::vector<Color>& getColors() const { return colors; }
    void setColors(std::vector<Color> newColors);
    // The colour of vertex (int(x), int(y)); transparent black outside.
    Color getColor(glm::vec2 pos) const;
    void setColor(glm::ivec2 pos, Color color);
    // Counts the changes of the colours (or their size) of this grid: what an image made from
    // them (the minimap's) compares to know it is still current. Not part of the state.
    std::uint64_t getColorsRevision() const { return colorsRevision; }

    // --- Texture ids ---
    const std::vector<int>& getTextureIDs() const { return textureIDs; }
    void setTextureIDs(std::vector<int> ids);
    // The id of the containing cell; 0 (not -1) outside.
    int getTextureID(glm::vec2 pos) const;
    void setTextureID(glm::ivec2 pos, int id);

    // --- Navigation ---
    const std::vector<bool>& getNavigation() const { return navigation; }
    // Changes with every change of the navigation flags (or their size), and differs between
    // terrains: what caches of the flags compare to know they are still current.
    std::uint64_t getNavigationRevision() const { return navigationRevision; }
    void setNavigation(std::vector<bool> flags);
    // The flag of the containing cell; false outside.
    bool getIsNavigable(glm::vec2 pos) const;
    void setIsNavigable(glm::ivec2 pos, bool flag);

    // --- Normals (as of the last refresh of each chunk) ---
    // (0, 0, 1) outside the vertex range.
    glm::vec3 getVertexNormal(glm::ivec2 pos) const;
    // The normal of vertex (x, y) known to exist, and of cell (x, y) known to exist.
    const glm::vec3& vertexNormalAt(int x, int y) const { return vertexNormals[vertexIndex(x, y)]; }
    const glm::vec3& cellNormalAt(int x, int y) const { return cellNormals[cellIndex(x, y)]; }
    // The normal of the containing cell; (0, 0, 1) outside.
    glm::vec3 getCellNormal(glm::vec2 pos) const;
    // What getCellNormal(pos) reads: the cell's index, or -1 for a position outside the terrain.
    // With getCellNormalsVersion it names the normal without reading it, so that whoever keeps
    // a copy (every unit, every frame) knows when to read it again.
    std::int64_t cellNormalIndex(glm::vec2 pos) const;
    // Changes whenever cell normals are computed again; no two terrains share one.
    std::uint64_t getCellNormalsVersion() const { return cellNormalsVersion; }

    // The sizes, heights, colours, texture ids and navigation flags into a state hash. The
    // normals are left out (the drawing computes them from the heights when it refreshes a
    // chunk), and so are the revision counters, which differ between equal terrains.
    void hashState(StateHasher& hasher) const;

    // What hashState covers, for a snapshot, with the navigation's revision: a revision names
    // one content of the flags, so caches built for it are right again once the flags are back.
    struct Saved {
        glm::ivec2 nbVertices{1, 1};
        std::vector<float> heights;
        std::vector<Color> colors;
        std::vector<int> textureIDs;
        std::vector<bool> navigation;
        std::uint64_t navigationRevision = 0;
    };
    Saved save() const { return {nbVertices, heights, colors, textureIDs, navigation, navigationRevision}; }
    // Puts saved data of a grid of the same size back (the caller checks the size), every chunk
    // stale.
    void restore(const Saved& saved);
    // Saved data as bytes, and read back for this grid: StateFormatError for lists that are not
    // of this grid's size or a height that is not finite. The navigation read back gets a
    // revision of its own (revisions name contents within one process only).
    static void writeSaved(const Saved& saved, StateWriter& out);
    // A revision no terrain has had yet.
    static std::uint64_t newNavigationRevision();
    Saved readSaved(StateReader& in) const;

    // --- Shape ---
    // rect = (x0, y0, cx', cy'): the new grid has cx' x cy' cells and its vertex (i, j) is the old
    // vertex (x0 + i, y0 + j) where that exists, default ground elsewhere. Normals reset to
    // (0, 0, 1) and every chunk is stale. The constructors' std::invalid_argument for counts that
    // are negative or beyond maxCells, and then nothing changes.
    void resize(glm::ivec4 rect);

    // --- Chunks and what is stale ---
    // No chunk when a side has no cell.
    glm::ivec2 getNbChunks() const { return nbChunks; }
    std::size_t chunkCount() const { return staleHalves.size(); }
    // Chunk (i, j) is number i * nbChunks.y + j.
    ChunkCells chunkCellsOf(std::size_t chunk) const;
    bool isStale(std::size_t chunk, ChunkHalf half) const { return (staleHalves[chunk] & half) != 0; }
    bool anyStale(ChunkHalf half) const { return staleCount[slot(half)] > 0; }
    // Every chunk's half is stale: a change that reaches the whole drawing (of its shading, say).
    void markAllStale(ChunkHalf half);
    // The drawing has rebuilt the chunk's index half.
    void markIndicesCurrent(std::size_t chunk) { markCurrent(chunk, indexHalf); }
    // Computes the normals of the chunk's vertices and cells from the heights, and marks its
    // vertex half current: what the drawing does before it builds the chunk's vertices.
    void refreshVertexHalf(std::size_t chunk);

private:
    static std::size_t slot(ChunkHalf half) { return half == vertexHalf ? 0 : 1; }
    // Validates, then takes the lists; every chunk stale.
    void assign(glm::ivec2 nbCells, std::vector<float> newHeights, std::vector<Color> newColors, std::vector<int> ids,
                std::vector<bool> flags);
    // Marks stale the chunks holding a cell of [low, high] (inclusive, clipped to the grid).
    void markChunks(ChunkHalf half, glm::ivec2 low, glm::ivec2 high);
    void markCurrent(std::size_t chunk, ChunkHalf half);
    void navigationChanged();

    glm::ivec2 nbVertices{1, 1};
    std::vector<float> heights;
    std::vector<Color> colors;
    std::uint64_t colorsRevision = 0;
    std::vector<int> textureIDs;
    std::vector<bool> navigation;
    std::uint64_t navigationRevision = 0;
    std::vector<glm::vec3> vertexNormals;
    std::vector<glm::vec3> cellNormals;
    std::uint64_t cellNormalsVersion = 0;
    glm::ivec2 nbChunks{0, 0};
    // ChunkHalf bits for each chunk, and how many chunks have each half stale.
    std::vector<std::uint8_t> staleHalves;
    std::size_t staleCount[2] = {0, 0};
};

// The queries a unit makes every simulation step and every frame, inline so that a walk over
// 100 000 units pays no call for them.

inline bool TerrainGrid::isOutsideBounds(glm::vec2 pos) const {
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) return true;
    return pos.x < 0.0f || pos.y < 0.0f || pos.x >= static_cast<float>(nbVertices.x - 1) ||
           pos.y >= static_cast<float>(nbVertices.y - 1);
}

inline float TerrainGrid::getHeight(glm::vec2 pos) const {
    if (isOutsideBounds(pos)) return 0.0f;
    const int i = static_cast<int>(pos.x), j = static_cast<int>(pos.y);
    const float fx = pos.x - static_cast<float>(i), fy = pos.y - static_cast<float>(j);
    return (fx * heightAt(i + 1, j) + (1.0f - fx) * heightAt(i, j)) * (1.0f - fy) +
           (heightAt(i, j + 1) * (1.0f - fx) + heightAt(i + 1, j + 1) * fx) * fy;
}

inline bool TerrainGrid::getIsNavigable(glm::vec2 pos) const {
    if (isOutsideBounds(pos)) return false;
    return navigation[cellIndex(static_cast<int>(pos.x), static_cast<int>(pos.y))];
}

inline std::int64_t TerrainGrid::cellNormalIndex(glm::vec2 pos) const {
    if (isOutsideBounds(pos)) return -1;
    return static_cast<std::int64_t>(cellIndex(static_cast<int>(pos.x), static_cast<int>(pos.y)));
}

inline glm::vec3 TerrainGrid::getCellNormal(glm::vec2 pos) const {
    const std::int64_t index = cellNormalIndex(pos);
    if (index < 0) return {0.0f, 0.0f, 1.0f};
    return cellNormals[static_cast<std::size_t>(index)];
}
