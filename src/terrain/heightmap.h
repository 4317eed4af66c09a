// Heightmap: the terrain component. A grid of unit cells with a height and colour per vertex and
// a texture id and navigation flag per cell, its lit mesh, and how it draws itself.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/component.h"
#include "graphics/color.h"
#include "graphics/gl_object.h"
#include "graphics/program.h"
#include "graphics/texture.h"
#include "terrain/terrain_chunk.h"

// Every per-vertex list is stored x-major (vertex (x, y) is element x * ny + y) and every per-cell
// list likewise (cell (x, y) is element x * (ny - 1) + y); scripts exchange lists in that order.
//
// The GPU data is derived and rebuilt lazily, chunk by chunk (chunkCells x chunkCells cells): an
// edit marks the vertex half (heights, colours, normals) or the index half (texture ids) of the
// chunks it reaches stale, and update() rebuilds those at most once a frame. Vertex numbers
// depend on the cell alone (six per cell), which is what keeps the halves independent. A frame
// draws only the chunks whose box meets the camera's frustum.
class Heightmap : public Component {
public:
    // The colour of new ground, "#40872d".
    static const Color defaultColor;

    // Throws std::invalid_argument for negative cell counts or more than maxCells cells, and
    // std::out_of_range ("Wrong size of argument, expected size N") for lists of the wrong
    // length. Builds the mesh at once, so a new terrain is drawable.
    Heightmap(std::shared_ptr<Window> window, glm::ivec2 nbCells);
    Heightmap(std::shared_ptr<Window> window, glm::ivec2 nbCells, std::vector<float> heights);
    Heightmap(std::shared_ptr<Window> window, glm::ivec2 nbCells, std::vector<float> heights, std::vector<int> textureIDs);

    // Rebuilds what the edits since the last call made stale; both arguments are unused.
    void update(int msElapsed, Camera* camera) override;
    void render(Camera* camera) override;
    void prepareScreenQueries(Camera& camera) override;
    void renderSceneDepth(Camera& camera) override;

    // The whole height list, and its replacement (which must have nx * ny entries).
    virtual const std::vector<float>& getHeights() const;
    virtual void setHeights(std::vector<float> heights);

    // --- Grid ---
    glm::ivec2 getNbCells() const { return nbVertices - 1; }
    glm::ivec2 getNbVertices() const { return nbVertices; }
    glm::vec2 getMaxCoord() const { return glm::vec2(nbVertices - 1); }
    // Outside when x < 0, y < 0, x >= nx - 1 or y >= ny - 1, or when a coordinate is not finite:
    // the far edge itself has no containing cell.
    bool isOutsideBounds(glm::vec2 pos) const;

    // --- Heights ---
    // Bilinear between the four corners of the containing cell; 0 outside.
    float getHeight(glm::vec2 pos) const;
    void setHeight(glm::ivec2 pos, float height);

    // --- Colours ---
    const std::vector<Color>& getColors() const { return colors; }
    void setColors(std::vector<Color> newColors);
    // The colour of vertex (int(x), int(y)); transparent black outside.
    Color getColor(glm::vec2 pos) const;
    void setColor(glm::ivec2 pos, Color color);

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

    // --- Normals (as of the last rebuild) ---
    // (0, 0, 1) outside the vertex range.
    glm::vec3 getVertexNormal(glm::ivec2 pos) const;
    // The normal of the containing cell; (0, 0, 1) outside.
    glm::vec3 getCellNormal(glm::vec2 pos) const;
    // What getCellNormal(pos) reads: the cell's index, or -1 for a position outside the terrain.
    // With getCellNormalsVersion it names the normal without reading it, so that whoever keeps
    // a copy (every unit, every frame) knows when to read it again.
    std::int64_t cellNormalIndex(glm::vec2 pos) const;
    // Changes whenever the cell normals are computed again; no two terrains share one.
    std::uint64_t getCellNormalsVersion() const { return cellNormalsVersion; }

    // --- Shape ---
    // rect = (x0, y0, cx', cy'): the new grid has cx' x cy' cells and its vertex (i, j) is the old
    // vertex (x0 + i, y0 + j) where that exists, default ground elsewhere. Rebuilds at once.
    // The constructors' std::invalid_argument for counts that are negative or beyond maxCells.
    void resize(glm::ivec4 rect);
    void resize(glm::ivec2 nbCells) { resize(glm::ivec4(0, 0, nbCells.x, nbCells.y)); }

    bool getSmoothNormals() const { return smoothNormals; }
    void setSmoothNormals(bool smooth);
    bool getSmoothColors() const { return smoothColors; }
    void setSmoothColors(bool smooth);

    // --- Rendering ---
    // The id of the texture loaded from exactly this path (string equality), loading it first
    // if needed. Ids are 0, 1, 2... in load order; a failed load consumes none.
    int loadTexture(const std::string& path);
    // Empty for an id without a texture.
    std::shared_ptr<Texture> getTexture(int id) const;
    std::shared_ptr<Texture> getTexture(glm::vec2 pos) const { return getTexture(getTextureID(pos)); }

    // Index of vertex (x, y) and of cell (x, y) in the lists; the position must be in range.
    std::size_t vertexIndex(int x, int y) const { return static_cast<std::size_t>(x) * nbVertices.y + y; }
    std::size_t cellIndex(int x, int y) const { return static_cast<std::size_t>(x) * (nbVertices.y - 1) + y; }
    bool isVertexInRange(glm::ivec2 pos) const;
    bool isCellInRange(glm::ivec2 pos) const;

    // Rebuild the stale chunks (every chunk after meshDirty or indicesDirty was set).
    void rebuildIndices();
    void rebuildMesh();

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
    const std::vector<TerrainChunk>& getChunks() const { return chunks; }

    bool wireframe = false;
    std::vector<std::shared_ptr<Texture>> textures;
    Program program;
    glm::ivec2 nbVertices{1, 1};
    std::vector<float> heights;
    std::vector<glm::vec3> vertexNormals;
    std::vector<glm::vec3> cellNormals;
    std::vector<Color> colors;
    std::vector<int> textureIDs;
    std::vector<bool> navigation;
    std::uint64_t navigationRevision = 0;
    void navigationChanged();
    glm::vec3 originOffset{0.0f, 0.0f, 0.0f};
    bool noNormalInShader = false;
    bool smoothNormals = true;
    bool smoothColors = false;
    // Every chunk's half is stale (a whole-list edit, a resize, a change of shading).
    bool meshDirty = true;
    bool indicesDirty = true;
    // False draws every chunk: the reference the culled drawing is compared with.
    bool frustumCulling = true;
    // Chunk rebuilds since construction, and the chunks the last render drew: what tells that an
    // edit rebuilt only what it touched and that culling leaves chunks out.
    std::size_t meshChunkRebuilds = 0;
    std::size_t indexChunkRebuilds = 0;
    std::size_t drawnChunks = 0;
    VertexArrayObject vao;
    VertexBufferObject vbo;
    IndexBufferObject indexBuffer;

private:
    // Height of a vertex known to exist.
    float h(int x, int y) const { return heights[vertexIndex(x, y)]; }
    // Normals of the chunk's vertices and cells.
    void computeNormals(const TerrainChunk& chunk);
    // The chunk's indices, sorted by texture id, and its runs.
    void buildChunkIndices(TerrainChunk& chunk, std::vector<unsigned int>& indices);
    // A new chunk grid for the current size, every chunk stale.
    void layOutChunks();
    // Marks stale the chunks holding a cell of [low, high] (inclusive, clipped to the grid).
    void markChunks(bool TerrainChunk::*stale, glm::ivec2 low, glm::ivec2 high);
    void drawVisibleChunks(const Camera& camera);
    // Whether this terrain's OpenGL names belong to the context in use: after its window's loop
    // ended they mean nothing, so the data is still edited but nothing is uploaded or drawn.
    bool canUseOpenGL() const;

    // Size of the vertex and index buffers' storage; -1 before the first allocation.
    GLsizeiptr vboBytes = -1;
    std::uint64_t cellNormalsVersion;
    GLsizeiptr indexBytes = -1;
    glm::ivec2 nbChunks{0, 0};
    std::vector<TerrainChunk> chunks;
    // Per-frame scratch of the draws, kept to avoid an allocation every frame.
    std::vector<TerrainChunk::TextureRun> visibleRuns;
};

// The queries a unit makes every simulation step and every frame, inline so that a walk over
// 100 000 units pays no call for them.

inline bool Heightmap::isOutsideBounds(glm::vec2 pos) const {
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) return true;
    return pos.x < 0.0f || pos.y < 0.0f || pos.x >= static_cast<float>(nbVertices.x - 1) ||
           pos.y >= static_cast<float>(nbVertices.y - 1);
}

inline float Heightmap::getHeight(glm::vec2 pos) const {
    if (isOutsideBounds(pos)) return 0.0f;
    const int i = static_cast<int>(pos.x), j = static_cast<int>(pos.y);
    const float fx = pos.x - static_cast<float>(i), fy = pos.y - static_cast<float>(j);
    return (fx * h(i + 1, j) + (1.0f - fx) * h(i, j)) * (1.0f - fy) + (h(i, j + 1) * (1.0f - fx) + h(i + 1, j + 1) * fx) * fy;
}

inline bool Heightmap::getIsNavigable(glm::vec2 pos) const {
    if (isOutsideBounds(pos)) return false;
    return navigation[cellIndex(static_cast<int>(pos.x), static_cast<int>(pos.y))];
}

inline std::int64_t Heightmap::cellNormalIndex(glm::vec2 pos) const {
    if (isOutsideBounds(pos)) return -1;
    return static_cast<std::int64_t>(cellIndex(static_cast<int>(pos.x), static_cast<int>(pos.y)));
}

inline glm::vec3 Heightmap::getCellNormal(glm::vec2 pos) const {
    const std::int64_t index = cellNormalIndex(pos);
    if (index < 0 || static_cast<std::size_t>(index) >= cellNormals.size()) return {0.0f, 0.0f, 1.0f};
    return cellNormals[static_cast<std::size_t>(index)];
}
