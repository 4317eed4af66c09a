// Heightmap: the terrain component. It owns the terrain's grid (heights and colours per vertex,
// texture ids and navigation flags per cell) and draws it as a lit mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/component.h"
#include "graphics/color.h"
#include "graphics/gl_object.h"
#include "graphics/program.h"
#include "graphics/texture.h"
#include "terrain/terrain_chunk.h"
#include "terrain/terrain_grid.h"

// The data and its rules live in the TerrainGrid, which is what everything that only reads the
// terrain (units, the camera, the cursor) asks; the edits here forward to it.
//
// The GPU data is derived and rebuilt lazily, chunk by chunk (chunkCells x chunkCells cells): the
// grid records which half of which chunk each edit made stale, and update() rebuilds those at
// most once a frame. Vertex numbers depend on the cell alone (six per cell), which is what keeps
// the halves independent. A frame draws only the chunks whose box meets the camera's frustum. In
// a windowless window the terrain builds no OpenGL object at all: the grid and its normals are
// kept up to date, nothing is uploaded or drawn.
class Heightmap : public Component {
public:
    // The colour of new ground, "#40872d".
    static inline const Color& defaultColor = TerrainGrid::defaultColor;
    static constexpr int chunkCells = TerrainGrid::chunkCells;
    static constexpr int verticesPerCell = TerrainGrid::verticesPerCell;
    static constexpr std::uint64_t maxCells = TerrainGrid::maxCells;
    static constexpr std::uint64_t maxVertices = TerrainGrid::maxVertices;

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
    void hashState(StateHasher& hasher) const override;
    // The grid's heights, colours, texture ids and navigation; a restore makes every chunk stale,
    // so the next frame draws the terrain as saved. checkState refuses a terrain of another size.
    std::shared_ptr<ComponentState> saveState() const override;
    void checkState(const ComponentState* state) const override;
    void restoreState(const ComponentState* state) override;
    void writeState(const ComponentState& state, StateWriter& out, StateLinks& links) const override;
    std::shared_ptr<ComponentState> readState(StateReader& in, StateLinks& links) const override;
    // The grid a state of a heightmap (saveState, readState) holds.
    static const TerrainGrid::Saved& savedGrid(const ComponentState& state);

    // The terrain's data, for whatever reads it (see TerrainGrid).
    const TerrainGrid& grid() const { return terrain; }

    // The whole height list, and its replacement (which must have nx * ny entries).
    virtual const std::vector<float>& getHeights() const;
    virtual void setHeights(std::vector<float> heights);

    // --- Data, as TerrainGrid answers and edits it ---
    glm::ivec2 getNbCells() const { return terrain.getNbCells(); }
    glm::ivec2 getNbVertices() const { return terrain.getNbVertices(); }
    glm::vec2 getMaxCoord() const { return terrain.getMaxCoord(); }
    bool isOutsideBounds(glm::vec2 pos) const { return terrain.isOutsideBounds(pos); }
    float getHeight(glm::vec2 pos) const { return terrain.getHeight(pos); }
    void setHeight(glm::ivec2 pos, float height) { terrain.setHeight(pos, height); }
    const std::vector<Color>& getColors() const { return terrain.getColors(); }
    void setColors(std::vector<Color> colors) { terrain.setColors(std::move(colors)); }
    Color getColor(glm::vec2 pos) const { return terrain.getColor(pos); }
    void setColor(glm::ivec2 pos, Color color) { terrain.setColor(pos, color); }
    const std::vector<int>& getTextureIDs() const { return terrain.getTextureIDs(); }
    void setTextureIDs(std::vector<int> ids) { terrain.setTextureIDs(std::move(ids)); }
    int getTextureID(glm::vec2 pos) const { return terrain.getTextureID(pos); }
    void setTextureID(glm::ivec2 pos, int id) { terrain.setTextureID(pos, id); }
    const std::vector<bool>& getNavigation() const { return terrain.getNavigation(); }
    std::uint64_t getNavigationRevision() const { return terrain.getNavigationRevision(); }
    void setNavigation(std::vector<bool> flags) { terrain.setNavigation(std::move(flags)); }
    bool getIsNavigable(glm::vec2 pos) const { return terrain.getIsNavigable(pos); }
    void setIsNavigable(glm::ivec2 pos, bool flag) { terrain.setIsNavigable(pos, flag); }
    // As of the last rebuild.
    glm::vec3 getVertexNormal(glm::ivec2 pos) const { return terrain.getVertexNormal(pos); }
    glm::vec3 getCellNormal(glm::vec2 pos) const { return terrain.getCellNormal(pos); }

    // --- Shape ---
    // TerrainGrid::resize, then the mesh is rebuilt at once.
    void resize(glm::ivec4 rect);
    void resize(glm::ivec2 nbCells) { resize(glm::ivec4(0, 0, nbCells.x, nbCells.y)); }

    // --- Drawing ---
    // Smooth normals: each vertex takes its own normal; otherwise a cell's normal. Smooth
    // colours: each vertex its own colour; otherwise the cell's first corner gives its colour.
    bool getSmoothNormals() const { return smoothNormals; }
    void setSmoothNormals(bool smooth);
    bool getSmoothColors() const { return smoothColors; }
    void setSmoothColors(bool smooth);

    // The id of the texture loaded from exactly this path (string equality), loading it first
    // if needed. Ids are 0, 1, 2... in load order; a failed load consumes none. In a windowless
    // window the image is read and checked but not uploaded.
    int loadTexture(const std::string& path);
    // Empty for an id without a texture (and, in a windowless window, for every id).
    std::shared_ptr<Texture> getTexture(int id) const;
    std::shared_ptr<Texture> getTexture(glm::vec2 pos) const { return getTexture(getTextureID(pos)); }

    const std::vector<TerrainChunk>& getChunks() const { return chunks; }
    // Chunk rebuilds since construction, and the chunks the last render drew: what tells that an
    // edit rebuilt only what it touched and that culling leaves chunks out.
    std::size_t getMeshChunkRebuilds() const { return meshChunkRebuilds; }
    std::size_t getIndexChunkRebuilds() const { return indexChunkRebuilds; }
    std::size_t getDrawnChunks() const { return drawnChunks; }
    // The OpenGL names of the vertex and index buffers; 0 in a windowless window.
    GLuint getVertexBufferId() const { return buffers ? buffers->vbo.getId() : 0; }
    GLuint getIndexBufferId() const { return buffers ? buffers->indexBuffer.getId() : 0; }

    // A texture of one texel per cell that scales the ground's colour by its red channel where
    // it is set (the fog of war darkens the ground so), laid out as the per-cell lists are:
    // width ny, height nx, texel (y, x) for cell (x, y), filtered linearly between cell centres.
    // Held weakly: once it is gone, or while it does not match the terrain's size, the ground is
    // drawn as without one.
    void setCellShade(std::weak_ptr<const Texture> shade) { cellShade = std::move(shade); }

    // Plain drawing options, read at every render.
    bool wireframe = false;
    glm::vec3 originOffset{0.0f, 0.0f, 0.0f};
    bool noNormalInShader = false;
    // False draws every chunk: the reference the culled drawing is compared with.
    bool frustumCulling = true;

private:
    // The buffers the mesh lives in.
    struct MeshBuffers {
        VertexArrayObject vao;
        VertexBufferObject vbo;
        IndexBufferObject indexBuffer;
    };

    // Whether the component's window is windowless, in which case nothing of OpenGL is built.
    bool windowIsWindowless();
    // Rebuild the chunks whose half the grid holds stale.
    void rebuildIndices();
    void rebuildMesh();
    void drawVisibleChunks(const Camera& camera);
    // Whether this terrain's OpenGL names belong to the context in use: after its window's loop
    // ended they mean nothing, so the data is still edited but nothing is uploaded or drawn.
    bool canUseOpenGL() const;

    // In this order: the program is built (and its errors raised) before the lists are checked,
    // and the buffers after.
    std::optional<Program> program;
    TerrainGrid terrain;
    std::optional<MeshBuffers> buffers;
    bool smoothNormals = true;
    bool smoothColors = false;
    // The chunks as laid out for the grid's size when they were last rebuilt.
    std::vector<TerrainChunk> chunks;
    glm::ivec2 chunksLaidOutFor{-1, -1};
    // The paths of the loaded textures by id, and the textures (empty in a windowless window).
    std::vector<std::string> texturePaths;
    std::vector<std::shared_ptr<Texture>> textures;
    std::size_t meshChunkRebuilds = 0;
    std::size_t indexChunkRebuilds = 0;
    std::size_t drawnChunks = 0;
    // Size of the vertex and index buffers' storage; -1 before the first allocation.
    GLsizeiptr vboBytes = -1;
    GLsizeiptr indexBytes = -1;
    // Per-frame scratch of the draws, kept to avoid an allocation every frame.
    std::vector<TerrainChunk::TextureRun> visibleRuns;
    std::weak_ptr<const Texture> cellShade;
};
