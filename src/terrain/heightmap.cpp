// The terrain grid: construction and checks, queries and edits, normals, the mesh and index
// rebuilds, resizing, textures and drawing.
#include "terrain/heightmap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/window.h"
#include "graphics/camera.h"
#include "maths/frustum.h"

const Color Heightmap::defaultColor{std::uint8_t(64), std::uint8_t(135), std::uint8_t(45), std::uint8_t(255)};

namespace {

constexpr int verticesPerCell = Heightmap::verticesPerCell;

// One sequence for every terrain: a version names one computation of one terrain's normals.
std::uint64_t nextCellNormalsVersion() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// Six vertices per cell, cells in storage order: corners (x, y), (x+1, y), (x, y+1) and
// (x, y+1), (x+1, y), (x+1, y+1), both triangles counter-clockwise seen from above.
constexpr int cornerDx[verticesPerCell] = {0, 1, 0, 0, 1, 1};
constexpr int cornerDy[verticesPerCell] = {0, 0, 1, 1, 0, 1};

// Fills `block` with one attribute of N floats for each vertex of the chunk's cells and uploads
// it into the chunk's range of the block that starts at `blockOffset` in the bound array buffer.
// `attribute(x, y, a, b)` is the value at corner (a, b) of cell (x, y).
template <int N, typename Attribute>
void uploadVertexAttribute(std::vector<float>& block, const TerrainChunk& chunk, GLintptr blockOffset, Attribute attribute) {
    block.resize(chunk.cellCount() * verticesPerCell * N);
    float* out = block.data();
    const glm::ivec2 end = chunk.firstCell + chunk.nbCells;
    for (int x = chunk.firstCell.x; x < end.x; ++x) {
        for (int y = chunk.firstCell.y; y < end.y; ++y) {
            for (int k = 0; k < verticesPerCell; ++k) {
                const glm::vec<N, float> value = attribute(x, y, x + cornerDx[k], y + cornerDy[k]);
                for (int i = 0; i < N; ++i) *out++ = value[i];
            }
        }
    }
    const auto offset = blockOffset + static_cast<GLintptr>(chunk.firstMeshCell * verticesPerCell * N * sizeof(float));
    glBufferSubData(GL_ARRAY_BUFFER, offset, static_cast<GLsizeiptr>(block.size() * sizeof(float)), block.data());
}

// The message scripts get for a list whose length the grid fixes.
[[noreturn]] void throwWrongSize(std::size_t expected) {
    throw std::out_of_range("Wrong size of argument, expected size " + std::to_string(expected));
}

void requireSize(std::size_t actual, std::size_t expected) {
    if (actual != expected) throwWrongSize(expected);
}

// Refuses cell counts that the grid cannot hold: negative ones, and grids beyond Heightmap::maxCells.
void requireValidCellCounts(glm::ivec2 nbCells) {
    if (nbCells.x < 0 || nbCells.y < 0)
        throw std::invalid_argument("Wrong number of cells, expected non-negative counts, got (" + std::to_string(nbCells.x) +
                                    ", " + std::to_string(nbCells.y) + ")");
    const std::uint64_t cells = static_cast<std::uint64_t>(nbCells.x) * static_cast<std::uint64_t>(nbCells.y);
    if (cells > Heightmap::maxCells || nbCells.x == std::numeric_limits<int>::max() || nbCells.y == std::numeric_limits<int>::max())
        throw std::invalid_argument("Wrong number of cells, a terrain holds at most " + std::to_string(Heightmap::maxCells) +
                                    " cells (the last attribute of its vertex buffer must start within 2 GiB), got " +
                                    std::to_string(nbCells.x) + " x " + std::to_string(nbCells.y));
    // A grid without cells still has a row of vertices: 0 x 2 000 000 000 would size lists of
    // billions of them.
    const std::uint64_t vertices = (static_cast<std::uint64_t>(nbCells.x) + 1) * (static_cast<std::uint64_t>(nbCells.y) + 1);
    if (vertices > Heightmap::maxVertices)
        throw std::invalid_argument("Wrong number of cells, a terrain holds at most " + std::to_string(Heightmap::maxVertices) +
                                    " vertices, got " + std::to_string(nbCells.x) + " x " + std::to_string(nbCells.y));
}

// Both counts take cell counts that requireValidCellCounts accepted.
std::size_t vertexCount(glm::ivec2 nbCells) {
    return (static_cast<std::size_t>(nbCells.x) + 1) * (static_cast<std::size_t>(nbCells.y) + 1);
}

std::size_t cellCount(glm::ivec2 nbCells) {
    return static_cast<std::size_t>(nbCells.x) * static_cast<std::size_t>(nbCells.y);
}

}  // namespace

// The counts are checked before the default lists are sized from them.
Heightmap::Heightmap(std::shared_ptr<Window> window, glm::ivec2 nbCells)
    : Heightmap(std::move(window), nbCells, (requireValidCellCounts(nbCells), std::vector<float>(vertexCount(nbCells), 0.0f))) {}

Heightmap::Heightmap(std::shared_ptr<Window> window, glm::ivec2 nbCells, std::vector<float> heights)
    : Heightmap(std::move(window), nbCells, std::move(heights),
                (requireValidCellCounts(nbCells), std::vector<int>(cellCount(nbCells), -1))) {}

Heightmap::Heightmap(std::shared_ptr<Window> window, glm::ivec2 nbCells, std::vector<float> newHeights, std::vector<int> ids)
    : Component(std::move(window)), program("heightmap.vert", "heightmap.frag"), cellNormalsVersion(nextCellNormalsVersion()) {
    requireValidCellCounts(nbCells);
    requireSize(newHeights.size(), vertexCount(nbCells));
    requireSize(ids.size(), cellCount(nbCells));
    nbVertices = nbCells + 1;
    heights = std::move(newHeights);
    textureIDs = std::move(ids);
    colors.assign(heights.size(), defaultColor);
    navigation.assign(textureIDs.size(), true);
    navigationChanged();
    layOutChunks();
    update(0, nullptr);
}

// --- Frame operations ---

void Heightmap::update(int, Camera*) {
    // Another thread would leave the chunks marked up to date without having uploaded them.
    gl_context::requireOwningThread();
    const auto anyStale = [this](bool TerrainChunk::*stale) {
        return std::any_of(chunks.begin(), chunks.end(), [stale](const TerrainChunk& chunk) { return chunk.*stale; });
    };
    if (indicesDirty || anyStale(&TerrainChunk::indicesStale)) rebuildIndices();
    if (meshDirty || anyStale(&TerrainChunk::meshStale)) rebuildMesh();
}

// The frame's mesh rebuild and its drawing, both idempotent.
void Heightmap::prepareScreenQueries(Camera& camera) { update(0, &camera); }
void Heightmap::renderSceneDepth(Camera& camera) { render(&camera); }

bool Heightmap::canUseOpenGL() const { return vao.isInCurrentContext(); }

void Heightmap::render(Camera* camera) {
    if (!camera || !canUseOpenGL()) return;
    const GLuint id = program.getId();
    glUseProgram(id);
    glUniformMatrix4fv(glGetUniformLocation(id, "MVP"), 1, GL_FALSE, &camera->getViewProjectionMatrix()[0][0]);
    glUniform3f(glGetUniformLocation(id, "originOffset"), originOffset.x, originOffset.y, originOffset.z);
    glUniform1i(glGetUniformLocation(id, "useColor"), 0);
    glUniform1i(glGetUniformLocation(id, "noNormal"), noNormalInShader ? 1 : 0);
    if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao.getId());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer.getId());
    drawVisibleChunks(*camera);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindVertexArray(0);
    glUseProgram(0);
}

// The runs of the visible chunks, grouped by texture id: one texture bind and one multi-draw
// per id.
void Heightmap::drawVisibleChunks(const Camera& camera) {
    const Frustum frustum(camera.getViewProjectionMatrix());
    visibleRuns.clear();
    drawnChunks = 0;
    for (const TerrainChunk& chunk : chunks) {
        const glm::vec3 low = glm::vec3(glm::vec2(chunk.firstCell), chunk.lowest) + originOffset;
        const glm::vec3 high = glm::vec3(glm::vec2(chunk.firstCell + chunk.nbCells), chunk.highest) + originOffset;
        if (frustumCulling && !frustum.mayContainBox(low, high)) continue;
        ++drawnChunks;
        visibleRuns.insert(visibleRuns.end(), chunk.runs.begin(), chunk.runs.end());
    }
    std::stable_sort(visibleRuns.begin(), visibleRuns.end(),
                     [](const TerrainChunk::TextureRun& a, const TerrainChunk::TextureRun& b) { return a.textureID < b.textureID; });

    const GLuint id = program.getId();
    std::vector<GLsizei> counts;
    std::vector<const void*> offsets;
    for (std::size_t first = 0; first < visibleRuns.size();) {
        const int textureID = visibleRuns[first].textureID;
        counts.clear();
        offsets.clear();
        std::size_t next = first;
        for (; next < visibleRuns.size() && visibleRuns[next].textureID == textureID; ++next) {
            counts.push_back(static_cast<GLsizei>(visibleRuns[next].count));
            offsets.push_back(reinterpret_cast<const void*>(visibleRuns[next].firstIndex * sizeof(unsigned int)));
        }
        if (textureID == -1) {
            glUniform1i(glGetUniformLocation(id, "useColor"), 1);
        } else if (textureID >= 0 && static_cast<std::size_t>(textureID) < textures.size()) {
            glBindTexture(GL_TEXTURE_2D, textures[textureID]->getId());
        } else {
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glMultiDrawElements(GL_TRIANGLES, counts.data(), GL_UNSIGNED_INT, offsets.data(), static_cast<GLsizei>(counts.size()));
        if (textureID == -1) glUniform1i(glGetUniformLocation(id, "useColor"), 0);
        first = next;
    }
}

// --- Grid queries ---

bool Heightmap::isVertexInRange(glm::ivec2 pos) const {
    return pos.x >= 0 && pos.y >= 0 && pos.x < nbVertices.x && pos.y < nbVertices.y;
}

bool Heightmap::isCellInRange(glm::ivec2 pos) const {
    return pos.x >= 0 && pos.y >= 0 && pos.x < nbVertices.x - 1 && pos.y < nbVertices.y - 1;
}

// --- Heights ---

const std::vector<float>& Heightmap::getHeights() const { return heights; }

void Heightmap::setHeights(std::vector<float> newHeights) {
    requireSize(newHeights.size(), heights.size());
    heights = std::move(newHeights);
    meshDirty = true;
}

void Heightmap::setHeight(glm::ivec2 pos, float height) {
    if (!isVertexInRange(pos)) return;
    heights[vertexIndex(pos.x, pos.y)] = height;
    // The vertex moves the cells around it and, through the normals of its four neighbours,
    // the cells around those.
    markChunks(&TerrainChunk::meshStale, pos - 2, pos + 1);
}

// --- Colours ---

void Heightmap::setColors(std::vector<Color> newColors) {
    requireSize(newColors.size(), colors.size());
    colors = std::move(newColors);
    meshDirty = true;
}

Color Heightmap::getColor(glm::vec2 pos) const {
    if (isOutsideBounds(pos)) return Color();
    return colors[vertexIndex(static_cast<int>(pos.x), static_cast<int>(pos.y))];
}

void Heightmap::setColor(glm::ivec2 pos, Color color) {
    if (!isVertexInRange(pos)) return;
    colors[vertexIndex(pos.x, pos.y)] = color;
    markChunks(&TerrainChunk::meshStale, pos - 1, pos);
}

// --- Texture ids ---

void Heightmap::setTextureIDs(std::vector<int> ids) {
    requireSize(ids.size(), textureIDs.size());
    textureIDs = std::move(ids);
    indicesDirty = true;
}

int Heightmap::getTextureID(glm::vec2 pos) const {
    if (isOutsideBounds(pos)) return 0;
    return textureIDs[cellIndex(static_cast<int>(pos.x), static_cast<int>(pos.y))];
}

void Heightmap::setTextureID(glm::ivec2 pos, int id) {
    if (!isCellInRange(pos)) return;
    textureIDs[cellIndex(pos.x, pos.y)] = id;
    markChunks(&TerrainChunk::indicesStale, pos, pos);
}

// --- Navigation ---

void Heightmap::setNavigation(std::vector<bool> flags) {
    requireSize(flags.size(), textureIDs.size());
    navigation = std::move(flags);
    navigationChanged();
}

void Heightmap::setIsNavigable(glm::ivec2 pos, bool flag) {
    if (!isCellInRange(pos)) return;
    if (navigation[cellIndex(pos.x, pos.y)] == flag) return;
    navigation[cellIndex(pos.x, pos.y)] = flag;
    navigationChanged();
}

void Heightmap::navigationChanged() {
    // One count for all terrains, so that no two states of any two terrains share a revision.
    static std::uint64_t lastRevision = 0;
    navigationRevision = ++lastRevision;
}

// --- Normals ---

glm::vec3 Heightmap::getVertexNormal(glm::ivec2 pos) const {
    // Between a resize and the rebuild that follows it the stored normals have the old size.
    if (!isVertexInRange(pos) || vertexIndex(pos.x, pos.y) >= vertexNormals.size()) return {0.0f, 0.0f, 1.0f};
    return vertexNormals[vertexIndex(pos.x, pos.y)];
}

// Central differences, except that a neighbour at exactly the centre's height (which a missing
// border neighbour is taken to be) makes the difference one-sided over a distance of 1. The
// cross product is not normalised again: its length is the sine between the two tangents.
// A cell's normal is that of the plane through its two diagonals.
void Heightmap::computeNormals(const TerrainChunk& chunk) {
    const int nx = nbVertices.x, ny = nbVertices.y;
    const glm::ivec2 end = chunk.firstCell + chunk.nbCells;
    for (int x = chunk.firstCell.x; x <= end.x; ++x) {
        for (int y = chunk.firstCell.y; y <= end.y; ++y) {
            const float c = h(x, y);
            const float xm = x > 0 ? h(x - 1, y) : c;
            const float xp = x + 1 < nx ? h(x + 1, y) : c;
            const float ym = y > 0 ? h(x, y - 1) : c;
            const float yp = y + 1 < ny ? h(x, y + 1) : c;
            const float sx = (xm == c || xp == c) ? 1.0f : 2.0f;
            const float sy = (ym == c || yp == c) ? 1.0f : 2.0f;
            const glm::vec3 tx = glm::normalize(glm::vec3(sx, 0.0f, xp - xm));
            const glm::vec3 ty = glm::normalize(glm::vec3(0.0f, sy, yp - ym));
            vertexNormals[vertexIndex(x, y)] = glm::cross(tx, ty);
        }
    }
    // A new version tells units that cached a cell normal to read it again.
    cellNormalsVersion = nextCellNormalsVersion();
    for (int x = chunk.firstCell.x; x < end.x; ++x) {
        for (int y = chunk.firstCell.y; y < end.y; ++y) {
            const float d1 = h(x, y + 1) - h(x + 1, y);
            const float d2 = h(x + 1, y + 1) - h(x, y);
            const glm::vec3 a = glm::normalize(glm::vec3(1.0f, 1.0f, d2));
            const glm::vec3 b = glm::normalize(glm::vec3(-1.0f, 1.0f, d1));
            cellNormals[cellIndex(x, y)] = glm::cross(a, b);
        }
    }
}

// --- Chunks ---

void Heightmap::layOutChunks() {
    const glm::ivec2 cells = nbVertices - 1;
    nbChunks = cells.x > 0 && cells.y > 0 ? (cells + (chunkCells - 1)) / chunkCells : glm::ivec2(0, 0);
    std::vector<TerrainChunk> laidOut(static_cast<std::size_t>(nbChunks.x) * static_cast<std::size_t>(nbChunks.y));
    std::size_t meshCell = 0;
    for (int i = 0; i < nbChunks.x; ++i) {
        for (int j = 0; j < nbChunks.y; ++j) {
            TerrainChunk& chunk = laidOut[static_cast<std::size_t>(i) * nbChunks.y + j];
            chunk.firstCell = glm::ivec2(i, j) * chunkCells;
            chunk.nbCells = glm::min(cells - chunk.firstCell, glm::ivec2(chunkCells));
            chunk.firstMeshCell = meshCell;
            meshCell += chunk.cellCount();
        }
    }
    chunks = std::move(laidOut);
    vertexNormals.assign(heights.size(), glm::vec3(0.0f, 0.0f, 1.0f));
    cellNormals.assign(textureIDs.size(), glm::vec3(0.0f, 0.0f, 1.0f));
    cellNormalsVersion = nextCellNormalsVersion();
    meshDirty = indicesDirty = true;
}

void Heightmap::markChunks(bool TerrainChunk::*stale, glm::ivec2 low, glm::ivec2 high) {
    if (chunks.empty()) return;
    const glm::ivec2 last = nbVertices - 2;
    low = glm::clamp(low, glm::ivec2(0), last);
    high = glm::clamp(high, glm::ivec2(0), last);
    const glm::ivec2 first = low / chunkCells, end = high / chunkCells;
    for (int i = first.x; i <= end.x; ++i) {
        for (int j = first.y; j <= end.y; ++j) chunks[static_cast<std::size_t>(i) * nbChunks.y + j].*stale = true;
    }
}

// --- Rebuilds ---

void Heightmap::rebuildMesh() {
    if (meshDirty) {
        for (TerrainChunk& chunk : chunks) chunk.meshStale = true;
        meshDirty = false;
    }
    const bool upload = canUseOpenGL() && !chunks.empty();
    const std::size_t vertices = textureIDs.size() * verticesPerCell;
    const auto positionBytes = static_cast<GLsizeiptr>(vertices * 3 * sizeof(float));
    if (upload) {
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, vbo.getId());
        // Storage of the same size is written over rather than allocated again: fresh storage of
        // a large terrain costs more in page faults than the upload itself.
        const GLsizeiptr totalBytes = positionBytes * 2 + static_cast<GLsizeiptr>(vertices * 4 * sizeof(float));
        if (totalBytes != vboBytes) {
            glBufferData(GL_ARRAY_BUFFER, totalBytes, nullptr, GL_DYNAMIC_DRAW);
            vboBytes = totalBytes;
        }
    }
    // One scratch block serves every chunk and attribute.
    std::vector<float> block;
    for (TerrainChunk& chunk : chunks) {
        if (!chunk.meshStale) continue;
        chunk.meshStale = false;
        ++meshChunkRebuilds;
        computeNormals(chunk);
        const glm::ivec2 end = chunk.firstCell + chunk.nbCells;
        chunk.lowest = chunk.highest = h(chunk.firstCell.x, chunk.firstCell.y);
        for (int x = chunk.firstCell.x; x <= end.x; ++x) {
            for (int y = chunk.firstCell.y; y <= end.y; ++y) {
                chunk.lowest = std::min(chunk.lowest, h(x, y));
                chunk.highest = std::max(chunk.highest, h(x, y));
            }
        }
        if (!upload) continue;
        uploadVertexAttribute<3>(block, chunk, 0, [this](int, int, int a, int b) {
            return glm::vec3(static_cast<float>(a), static_cast<float>(b), h(a, b));
        });
        uploadVertexAttribute<3>(block, chunk, positionBytes, [this](int x, int y, int a, int b) {
            return smoothNormals ? vertexNormals[vertexIndex(a, b)] : cellNormals[cellIndex(x, y)];
        });
        // Without smooth colours the first corner gives its colour to the whole cell.
        uploadVertexAttribute<4>(block, chunk, positionBytes * 2, [this](int x, int y, int a, int b) {
            return colors[smoothColors ? vertexIndex(a, b) : vertexIndex(x, y)].toVec4();
        });
    }
    if (!upload) return;

    glBindVertexArray(vao.getId());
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
    if (indicesDirty) {
        for (TerrainChunk& chunk : chunks) chunk.indicesStale = true;
        indicesDirty = false;
    }
    const bool upload = canUseOpenGL() && !chunks.empty();
    if (upload) {
        // An element buffer bound while a vertex array is bound would become part of that array.
        glBindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer.getId());
        // A chunk has as many indices as vertices whatever its texture ids: the storage depends
        // on the grid's size alone.
        const auto bytes = static_cast<GLsizeiptr>(textureIDs.size() * verticesPerCell * sizeof(unsigned int));
        if (bytes != indexBytes) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
            indexBytes = bytes;
        }
    }
    std::vector<unsigned int> indices;
    for (TerrainChunk& chunk : chunks) {
        if (!chunk.indicesStale) continue;
        chunk.indicesStale = false;
        ++indexChunkRebuilds;
        buildChunkIndices(chunk, indices);
        if (!upload) continue;
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(chunk.firstMeshCell * verticesPerCell * sizeof(unsigned int)),
                        static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned int)), indices.data());
    }
    if (upload) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Cells of one id keep their mesh order, so a chunk of one id is the plain sequence of its
// vertices. A counting sort: one sweep counts the cells of each id, a second places them.
void Heightmap::buildChunkIndices(TerrainChunk& chunk, std::vector<unsigned int>& indices) {
    const glm::ivec2 end = chunk.firstCell + chunk.nbCells;
    // Neighbouring cells mostly share their id: runs of one id add it once.
    std::vector<int> ids;
    for (int x = chunk.firstCell.x; x < end.x; ++x) {
        for (int y = chunk.firstCell.y; y < end.y; ++y) {
            const int id = textureIDs[cellIndex(x, y)];
            if (ids.empty() || ids.back() != id) ids.push_back(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const auto slotOf = [&ids](int id) { return static_cast<std::size_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin()); };

    std::vector<std::size_t> next(ids.size(), 0);
    for (int x = chunk.firstCell.x; x < end.x; ++x) {
        for (int y = chunk.firstCell.y; y < end.y; ++y) next[slotOf(textureIDs[cellIndex(x, y)])] += verticesPerCell;
    }
    chunk.runs.clear();
    const std::size_t firstIndex = chunk.firstMeshCell * verticesPerCell;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        chunk.runs.push_back({ids[i], firstIndex + offset, next[i]});
        next[i] = std::exchange(offset, offset + next[i]);
    }
    indices.resize(offset);
    auto meshCell = static_cast<unsigned int>(chunk.firstMeshCell);
    for (int x = chunk.firstCell.x; x < end.x; ++x) {
        for (int y = chunk.firstCell.y; y < end.y; ++y, ++meshCell) {
            std::size_t& at = next[slotOf(textureIDs[cellIndex(x, y)])];
            for (unsigned int k = 0; k < verticesPerCell; ++k) indices[at++] = meshCell * verticesPerCell + k;
        }
    }
}

// --- Shape ---

void Heightmap::resize(glm::ivec4 rect) {
    gl_context::requireOwningThread();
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
            const std::size_t to = static_cast<std::size_t>(i) * newNy + j;
            newHeights[to] = heights[from];
            newColors[to] = colors[from];
        }
    }
    for (int i = 0; i < newCells.x; ++i) {
        for (int j = 0; j < newCells.y; ++j) {
            const auto [ox, oy] = oldPos(i, j);
            if (ox < 0 || oy < 0 || ox >= nbVertices.x - 1 || oy >= nbVertices.y - 1) continue;
            const std::size_t from = cellIndex(static_cast<int>(ox), static_cast<int>(oy));
            const std::size_t to = static_cast<std::size_t>(i) * newCells.y + j;
            newIDs[to] = textureIDs[from];
            newNavigation[to] = navigation[from];
        }
    }

    heights = std::move(newHeights);
    colors = std::move(newColors);
    textureIDs = std::move(newIDs);
    navigation = std::move(newNavigation);
    navigationChanged();
    nbVertices = {newNx, newNy};
    layOutChunks();
    const std::shared_ptr<Window> window = getWindow();
    update(0, window ? window->getCamera().get() : nullptr);
}

void Heightmap::setSmoothNormals(bool smooth) {
    if (smooth == smoothNormals) return;
    smoothNormals = smooth;
    meshDirty = true;
}

void Heightmap::setSmoothColors(bool smooth) {
    if (smooth == smoothColors) return;
    smoothColors = smooth;
    meshDirty = true;
}

// --- Textures ---

int Heightmap::loadTexture(const std::string& path) {
    for (std::size_t i = 0; i < textures.size(); ++i) {
        if (textures[i]->getFilePath() == path) return static_cast<int>(i);
    }
    auto texture = std::make_shared<Texture>(path);
    glBindTexture(GL_TEXTURE_2D, texture->getId());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    textures.push_back(std::move(texture));
    return static_cast<int>(textures.size() - 1);
}

std::shared_ptr<Texture> Heightmap::getTexture(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= textures.size()) return nullptr;
    return textures[id];
}
