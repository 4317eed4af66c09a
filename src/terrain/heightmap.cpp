// The terrain component: construction, the chunk rebuilds that follow the grid's edits, the
// uploads, textures and drawing.
#include "terrain/heightmap.h"

#include <algorithm>
#include <utility>
#include <stdexcept>
#include <string>

#include "base/state_bytes.h"
#include "base/state_hasher.h"
#include "core/window.h"
#include "graphics/camera.h"
#include "maths/frustum.h"
#include "terrain/terrain_mesh.h"

namespace {

constexpr int verticesPerCell = Heightmap::verticesPerCell;

// Uploads one attribute block of a chunk into its range of the block that starts at
// `blockOffset` in the bound array buffer, N floats a vertex.
template <int N>
void uploadVertexAttribute(const std::vector<float>& block, const TerrainChunk& chunk, GLintptr blockOffset) {
    // firstMeshCell counts cells in mesh order, so with six vertices per cell a chunk starting at
    // cell 256 writes its three-float attribute 256 * 6 * 3 * 4 = 18432 bytes into the block.
    const auto offset = blockOffset + static_cast<GLintptr>(chunk.firstMeshCell * verticesPerCell * N * sizeof(float));
    glBufferSubData(GL_ARRAY_BUFFER, offset, static_cast<GLsizeiptr>(block.size() * sizeof(float)), block.data());
}

}  // namespace

// The counts are checked before the default lists are sized from them.
Heightmap::Heightmap(std::shared_ptr<Window> window, glm::ivec2 nbCells)
    : Heightmap(std::move(window), nbCells,
                (TerrainGrid::requireValidCellCounts(nbCells), std::vector<float>(TerrainGrid::vertexCount(nbCells), 0.0f))) {}

// The comma expression checks the counts first, then yields the default list: the id -1 for each
// cell, which drawVisibleChunks draws with useColor set instead of a texture.
Heightmap::Heightmap(std::shared_ptr<Window> window, glm::ivec2 nbCells, std::vector<float> heights)
    : Heightmap(std::move(window), nbCells, std::move(heights),
                (TerrainGrid::requireValidCellCounts(nbCells), std::vector<int>(TerrainGrid::cellCount(nbCells), -1))) {}

Heightmap::Heightmap(std::shared_ptr<Window> window, glm::ivec2 nbCells, std::vector<float> heights, std::vector<int> ids)
    : Component(std::move(window)),
      program(windowIsWindowless() ? std::nullopt : std::make_optional<Program>("heightmap.vert", "heightmap.frag")),
      terrain(nbCells, std::move(heights), std::move(ids)) {
    // Buffers exist only together with the program, so canUseOpenGL() testing the buffers is
    // enough for render() to dereference both.
    if (program) buffers.emplace();
    // chunksLaidOutFor starts at (-1, -1), which no valid size equals, so this first call lays out
    // the chunks.
    update(0, nullptr);
}

bool Heightmap::windowIsWindowless() {
    // A component without a window counts as not windowless, so the constructor then builds the
    // program.
    const std::shared_ptr<Window> window = getWindow();
    return window && window->isWindowless();
}

// --- Frame operations ---

void Heightmap::update(int, Camera*) {
    // Another thread would leave the chunks marked up to date without having uploaded them.
    gl_context::requireOwningThread();
    // A resize gave the grid another chunk layout: every chunk of it is stale.
    if (chunksLaidOutFor != terrain.getNbCells()) {
        // This has to come before the rebuilds, which use one chunk number for both this list and
        // the grid's stale flags.
        chunks = terrain_mesh::layOutChunks(terrain);
        chunksLaidOutFor = terrain.getNbCells();
    }
    if (terrain.anyStale(TerrainGrid::indexHalf)) rebuildIndices();
    if (terrain.anyStale(TerrainGrid::vertexHalf)) rebuildMesh();
}

// The frame's mesh rebuild and its drawing, both idempotent.
void Heightmap::prepareScreenQueries(Camera& camera) { update(0, &camera); }
void Heightmap::renderSceneDepth(Camera& camera) { render(&camera); }

// The buffers are tested first, so a windowless terrain never asks about a context.
bool Heightmap::canUseOpenGL() const { return buffers && buffers->vao.isInCurrentContext(); }

void Heightmap::render(Camera* camera) {
    // On this early return drawnChunks keeps the count of the last frame that was really drawn.
    if (!camera || !canUseOpenGL()) return;
    const GLuint id = program->getId();
    glUseProgram(id);
    // glm stores matrices by column, as OpenGL expects, so no transposition is asked for.
    glUniformMatrix4fv(glGetUniformLocation(id, "MVP"), 1, GL_FALSE, &camera->getViewProjectionMatrix()[0][0]);
    glUniform3f(glGetUniformLocation(id, "originOffset"), originOffset.x, originOffset.y, originOffset.z);
    glUniform1i(glGetUniformLocation(id, "useColor"), 0);
    glUniform1i(glGetUniformLocation(id, "noNormal"), noNormalInShader ? 1 : 0);
    // The lock keeps the shade texture alive until the draw is finished, even if its owner lets go
    // of it meanwhile.
    const std::shared_ptr<const Texture> shade = cellShade.lock();
    const glm::ivec2 cells = getNbCells();
    // Width and height are swapped against the cell counts: a terrain of 100 x 60 cells accepts
    // only a texture of size (60, 100).
    const bool shaded = shade && shade->getSize() == glm::ivec2(cells.y, cells.x);
    glUniform1i(glGetUniformLocation(id, "useShade"), shaded ? 1 : 0);
    if (shaded) {
        // The shade sits on texture unit 1 because drawVisibleChunks keeps rebinding the ground
        // textures on unit 0.
        glUniform1i(glGetUniformLocation(id, "cellShade"), 1);
        glUniform2f(glGetUniformLocation(id, "shadeCells"), static_cast<float>(cells.x), static_cast<float>(cells.y));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shade->getId());
    }
    if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Unit 0 must be active again before the chunks are drawn, or their textures would replace the
    // shade on unit 1.
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(buffers->vao.getId());
    // The element buffer binding belongs to the bound vertex array. It is taken off again below
    // while that array is still bound, so each render has to set it anew.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers->indexBuffer.getId());
    drawVisibleChunks(*camera);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (shaded) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    // The polygon mode is state of the whole context: left at GL_LINE, whatever is drawn next
    // would be wireframe too.
    if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindVertexArray(0);
    glUseProgram(0);
}

// The runs of the visible chunks, grouped by texture id: one texture bind and one multi-draw
// per id.
void Heightmap::drawVisibleChunks(const Camera& camera) {
    // The frustum comes from the same matrix that render() hands the shader as MVP, so culling and
    // drawing agree on the view.
    const Frustum frustum(camera.getViewProjectionMatrix());
    visibleRuns.clear();
    drawnChunks = 0;
    for (const TerrainChunk& chunk : chunks) {
        // A cell is one unit wide, and the box moves by the same offset the shader receives. A
        // chunk at cell (32, 0) with 32 x 32 cells and heights from -1 to 4 gives the box (32, 0,
        // -1) to (64, 32, 4) before the offset.
        const glm::vec3 low = glm::vec3(glm::vec2(chunk.firstCell), chunk.lowest) + originOffset;
        const glm::vec3 high = glm::vec3(glm::vec2(chunk.firstCell + chunk.nbCells), chunk.highest) + originOffset;
        if (frustumCulling && !frustum.mayContainBox(low, high)) continue;
        ++drawnChunks;
        visibleRuns.insert(visibleRuns.end(), chunk.runs.begin(), chunk.runs.end());
    }
    // The loop below only joins neighbouring runs, so equal ids must lie side by side: ids 2, -1,
    // 2, 0 become -1, 0, 2, 2 and take three draws instead of four. Being stable, the sort keeps
    // the runs of one id in chunk order.
    std::stable_sort(visibleRuns.begin(), visibleRuns.end(),
                     [](const TerrainChunk::TextureRun& a, const TerrainChunk::TextureRun& b) { return a.textureID < b.textureID; });

    const GLuint id = program->getId();
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
    for (std::size_t first = 0; first < visibleRuns.size();) {
        const int textureID = visibleRuns[first].textureID;
        counts.clear();
        offsets.clear();
        std::size_t next = first;
        for (; next < visibleRuns.size() && visibleRuns[next].textureID == textureID; ++next) {
            counts.push_back(static_cast<GLsizei>(visibleRuns[next].count));
            // With an element buffer bound, OpenGL reads these pointers as byte offsets into it: a
            // run from index 1536 starts at byte 6144.
            offsets.push_back(reinterpret_cast<const void*>(visibleRuns[next].firstIndex * sizeof(unsigned int)));
        }
        if (textureID == -1) {
            glUniform1i(glGetUniformLocation(id, "useColor"), 1);
        } else if (textureID >= 0 && static_cast<std::size_t>(textureID) < textures.size()) {
            glBindTexture(GL_TEXTURE_2D, textures[textureID]->getId());
        } else {
            // An id with no loaded texture, such as 5 when only two are loaded, must not be drawn
            // with the texture left bound by the previous group.
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glMultiDrawElements(GL_TRIANGLES, counts.data(), GL_UNSIGNED_INT, offsets.data(), static_cast<GLsizei>(counts.size()));
        // Cleared at once, so that the groups that follow are not drawn with the setting meant for
        // -1.
        if (textureID == -1) glUniform1i(glGetUniformLocation(id, "useColor"), 0);
        first = next;
    }
}

// --- Data ---

const std::vector<float>& Heightmap::getHeights() const { return terrain.getHeights(); }

// Only the grid changes here; the mesh follows at the next update().
void Heightmap::setHeights(std::vector<float> heights) { terrain.setHeights(std::move(heights)); }

void Heightmap::resize(glm::ivec4 rect) {
    // update() checks this as well, but only after the grid has been resized; checking first keeps
    // a refused call from changing anything.
    gl_context::requireOwningThread();
    terrain.resize(rect);
    update(0, nullptr);
}

void Heightmap::setSmoothNormals(bool smooth) {
    if (smooth == smoothNormals) return;
    smoothNormals = smooth;
    // Normals are vertex data, so the index half of the chunks stays valid and is not rebuilt.
    terrain.markAllStale(TerrainGrid::vertexHalf);
}

void Heightmap::setSmoothColors(bool smooth) {
    if (smooth == smoothColors) return;
    smoothColors = smooth;
    terrain.markAllStale(TerrainGrid::vertexHalf);
}

// --- Rebuilds ---

void Heightmap::rebuildMesh() {
    // Without an upload the loop below still runs, since the grid's normals have to stay current
    // in a windowless window too.
    const bool upload = canUseOpenGL() && !chunks.empty();
    const std::size_t vertices = terrain.getTextureIDs().size() * verticesPerCell;
    // The buffer holds all positions, then all normals, then all colours. For 10 cells, or 60
    // vertices, the positions take 720 bytes, the normals start at 720, the colours at 1440, and
    // the total is 2400.
    const auto positionBytes = static_cast<GLsizeiptr>(vertices * 3 * sizeof(float));
    if (upload) {
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, buffers->vbo.getId());
        // Storage of the same size is written over rather than allocated again: fresh storage of
        // a large terrain costs more in page faults than the upload itself.
        const GLsizeiptr totalBytes = positionBytes * 2 + static_cast<GLsizeiptr>(vertices * 4 * sizeof(float));
        if (totalBytes != vboBytes) {
            // Fresh storage has undefined contents and only stale chunks are written below, so a
            // change of size relies on every chunk being stale.
            glBufferData(GL_ARRAY_BUFFER, totalBytes, nullptr, GL_DYNAMIC_DRAW);
            vboBytes = totalBytes;
        }
    }
    // One scratch block serves every chunk and attribute.
    std::vector<float> block;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        if (!terrain.isStale(c, TerrainGrid::vertexHalf)) continue;
        // This and the height measurement come before the upload test, so they also happen when
        // nothing can be uploaded.
        terrain.refreshVertexHalf(c);
        ++meshChunkRebuilds;
        TerrainChunk& chunk = chunks[c];
        terrain_mesh::measureHeights(terrain, chunk);
        if (!upload) continue;
        // Each build refills the shared block, so its upload must come before the next build.
        terrain_mesh::buildPositions(terrain, chunk, block);
        uploadVertexAttribute<3>(block, chunk, 0);
        terrain_mesh::buildNormals(terrain, chunk, smoothNormals, block);
        uploadVertexAttribute<3>(block, chunk, positionBytes);
        terrain_mesh::buildColors(terrain, chunk, smoothColors, block);
        uploadVertexAttribute<4>(block, chunk, positionBytes * 2);
    }
    if (!upload) return;

    // Each attribute pointer records the array buffer bound at the time of the call, so the vertex
    // buffer must still be bound here. The offsets depend on the number of vertices, which is why
    // they are set again after a rebuild.
    glBindVertexArray(buffers->vao.getId());
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(positionBytes));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(positionBytes * 2));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Heightmap::rebuildIndices() {
    const bool upload = canUseOpenGL() && !chunks.empty();
    if (upload) {
        // An element buffer bound while a vertex array is bound would become part of that array.
        glBindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers->indexBuffer.getId());
        // A chunk has as many indices as vertices whatever its texture ids: the storage depends
        // on the grid's size alone.
        const auto bytes = static_cast<GLsizeiptr>(terrain.getTextureIDs().size() * verticesPerCell * sizeof(unsigned int));
        if (bytes != indexBytes) {
            // As with the vertex buffer, new storage starts undefined and depends on every chunk
            // being stale to be filled completely.
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
            indexBytes = bytes;
        }
    }
    std::vector<unsigned int> indices;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        if (!terrain.isStale(c, TerrainGrid::indexHalf)) continue;
        // The chunk counts as current even when nothing is uploaded, so a windowless terrain does
        // not rebuild it at each update.
        terrain.markIndicesCurrent(c);
        ++indexChunkRebuilds;
        TerrainChunk& chunk = chunks[c];
        terrain_mesh::buildIndices(terrain, chunk, indices);
        if (!upload) continue;
        // There is one index per vertex, so the chunk starting at mesh cell 100 writes from index
        // 600, which is byte 2400.
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(chunk.firstMeshCell * verticesPerCell * sizeof(unsigned int)),
                        static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned int)), indices.data());
    }
    if (upload) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// --- Textures ---

int Heightmap::loadTexture(const std::string& path) {
    // The position in the list is the id. Two spellings of one file's path compare as different
    // and get separate ids.
    for (std::size_t i = 0; i < texturePaths.size(); ++i) {
        if (texturePaths[i] == path) return static_cast<int>(i);
    }
    // Room first, so that the two lists grow together or not at all.
    texturePaths.reserve(texturePaths.size() + 1);
    textures.reserve(textures.size() + 1);
    std::shared_ptr<Texture> texture;
    if (program) {
        // If loading throws, neither list has grown yet, so the next texture that loads gets this
        // id.
        texture = std::make_shared<Texture>(path);
        glBindTexture(GL_TEXTURE_2D, texture->getId());
        // The minifying filter set below reads the mipmap levels, so they must exist for the
        // texture to be complete.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        // Nothing to draw it with, but the same file gives the same answer as in a window.
        Texture::checkImageFile(path);
    }
    // In a windowless window the texture pushed with the path is empty, yet the id is taken, so
    // ids match those given in a window.
    texturePaths.push_back(path);
    textures.push_back(std::move(texture));
    return static_cast<int>(textures.size() - 1);
}

std::shared_ptr<Texture> Heightmap::getTexture(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= textures.size()) return nullptr;
    return textures[id];
}

void Heightmap::hashState(StateHasher& hasher) const {
    // Only the grid is hashed: smoothing, loaded textures and the drawing options do not affect
    // the result.
    hasher.addString("terrain");
    terrain.hashState(hasher);
}

namespace {

// The casts below are unchecked, so the state functions may only be given states made by saveState
// or readState.
struct TerrainState : ComponentState {
    TerrainGrid::Saved grid;
};

std::string cellsText(glm::ivec2 cells) { return std::to_string(cells.x) + " x " + std::to_string(cells.y); }

void requireSnapshotSize(glm::ivec2 cells, glm::ivec2 saved) {
    if (saved != cells)
        throw std::invalid_argument("The terrain has " + cellsText(cells) + " cells, the snapshot's " + cellsText(saved) +
                                    ": a snapshot is restored into a terrain of its size");
}

}  // namespace

std::shared_ptr<ComponentState> Heightmap::saveState() const {
    auto state = std::make_shared<TerrainState>();
    state->grid = terrain.save();
    return state;
}

void Heightmap::checkState(const ComponentState* state) const {
    // A grid has one more vertex than cells along each axis: 33 x 17 saved vertices mean 32 x 16
    // cells.
    requireSnapshotSize(getNbCells(), static_cast<const TerrainState&>(*state).grid.nbVertices - 1);
}

// The comparison of sizes is left to checkState, and the mesh follows at the next update().
void Heightmap::restoreState(const ComponentState* state) { terrain.restore(static_cast<const TerrainState&>(*state).grid); }

void Heightmap::writeState(const ComponentState& state, StateWriter& out, StateLinks&) const {
    TerrainGrid::writeSaved(static_cast<const TerrainState&>(state).grid, out);
}

std::shared_ptr<ComponentState> Heightmap::readState(StateReader& in, StateLinks&) const {
    // The size first, for the refusal a snapshot of another size gets.
    StateReader size = in;
    // Reading from a copy leaves `in` at the start of the grid for readSaved. The two numbers are
    // vertex counts, x first, so the saved form has to begin with them.
    const int x = size.i32(), y = size.i32();
    requireSnapshotSize(getNbCells(), glm::ivec2(x, y) - 1);
    auto state = std::make_shared<TerrainState>();
    state->grid = terrain.readSaved(in);
    return state;
}

// The reference points into the state, so it is valid only as long as the state lives.
const TerrainGrid::Saved& Heightmap::savedGrid(const ComponentState& state) { return static_cast<const TerrainState&>(state).grid; }
