// The terrain grid: construction and checks, queries and edits, normals, the mesh and index
// rebuilds, resizing, textures and drawing.
#include "terrain/heightmap.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/window.h"
#include "graphics/camera.h"

const Color Heightmap::defaultColor{std::uint8_t(64), std::uint8_t(135), std::uint8_t(45), std::uint8_t(255)};

namespace {

constexpr int verticesPerCell = 6;

// One sequence for every terrain: a version names one computation of one terrain's normals.
std::uint64_t nextCellNormalsVersion() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// Six vertices per cell, cells in storage order: corners (x, y), (x+1, y), (x, y+1) and
// (x, y+1), (x+1, y), (x+1, y+1), both triangles counter-clockwise seen from above.
constexpr int cornerDx[verticesPerCell] = {0, 1, 0, 0, 1, 1};
constexpr int cornerDy[verticesPerCell] = {0, 0, 1, 1, 0, 1};

// Fills `block` with one attribute of N floats for each vertex of the cx × cy cells and uploads
// it at `offset` of the bound array buffer. `attribute(x, y, a, b)` is the value at corner
// (a, b) of cell (x, y).
template <int N, typename Attribute>
void uploadVertexAttribute(std::vector<float>& block, int cx, int cy, GLintptr offset, Attribute attribute) {
    block.resize(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy) * verticesPerCell * N);
    float* out = block.data();
    for (int x = 0; x < cx; ++x) {
        for (int y = 0; y < cy; ++y) {
            for (int k = 0; k < verticesPerCell; ++k) {
                const glm::vec<N, float> value = attribute(x, y, x + cornerDx[k], y + cornerDy[k]);
                for (int i = 0; i < N; ++i) *out++ = value[i];
            }
        }
    }
    glBufferSubData(GL_ARRAY_BUFFER, offset, static_cast<GLsizeiptr>(block.size() * sizeof(float)), block.data());
}

// The message scripts get for a list whose length the grid fixes.
[[noreturn]] void throwWrongSize(std::size_t expected) {
    throw std::out_of_range("Wrong size of argument, expected size " + std::to_string(expected));
}

void requireSize(std::size_t actual, std::size_t expected) {
    if (actual != expected) throwWrongSize(expected);
}

// Refuses cell counts that the grid cannot hold: negative ones, and grids whose vertex numbers
// (six per cell) would not fit the 32-bit indices the mesh is drawn with.
void requireValidCellCounts(glm::ivec2 nbCells) {
    if (nbCells.x < 0 || nbCells.y < 0)
        throw std::invalid_argument("Wrong number of cells, expected non-negative counts, got (" + std::to_string(nbCells.x) +
                                    ", " + std::to_string(nbCells.y) + ")");
    const std::uint64_t cells = static_cast<std::uint64_t>(nbCells.x) * static_cast<std::uint64_t>(nbCells.y);
    const std::uint64_t maxCells = std::numeric_limits<std::uint32_t>::max() / verticesPerCell;
    if (cells > maxCells || nbCells.x == std::numeric_limits<int>::max() || nbCells.y == std::numeric_limits<int>::max())
        throw std::invalid_argument("Wrong number of cells, a terrain holds at most " + std::to_string(maxCells) + " cells");
}

// Both counts take cell counts that requireValidCellCounts accepted.
std::size_t vertexCount(glm::ivec2 nbCells) {
    return (static_cast<std::size_t>(nbCells.x) + 1) * (static_cast<std::size_t>(nbCells.y) + 1);
}

std::size_t cellCount(glm::ivec2 nbCells) {
    return static_cast<std::size_t>(nbCells.x) * static_cast<std::size_t>(nbCells.y);
}

bool isFinite(glm::vec2 pos) { return std::isfinite(pos.x) && std::isfinite(pos.y); }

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
    meshDirty = indicesDirty = true;
    update(0, nullptr);
}

// --- Frame operations ---

void Heightmap::update(int, Camera*) {
    if (indicesDirty) rebuildIndices();
    if (meshDirty) rebuildMesh();
}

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

    for (const auto& [textureID, buffer] : indexBuffers) {
        if (textureID == -1) {
            glUniform1i(glGetUniformLocation(id, "useColor"), 1);
        } else if (textureID >= 0 && static_cast<std::size_t>(textureID) < textures.size()) {
            glBindTexture(GL_TEXTURE_2D, textures[textureID]->getId());
        } else {
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.getId());
        // The two maps are built together, so every buffer has its list.
        const auto count = static_cast<GLsizei>(cellIndices.at(textureID).size());
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        if (textureID == -1) glUniform1i(glGetUniformLocation(id, "useColor"), 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    glBindTexture(GL_TEXTURE_2D, 0);
    if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindVertexArray(0);
    glUseProgram(0);
}

// --- Grid queries ---

bool Heightmap::isOutsideBounds(glm::vec2 pos) const {
    if (!isFinite(pos)) return true;
    return pos.x < 0.0f || pos.y < 0.0f || pos.x >= static_cast<float>(nbVertices.x - 1) ||
           pos.y >= static_cast<float>(nbVertices.y - 1);
}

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

float Heightmap::getHeight(glm::vec2 pos) const {
    if (isOutsideBounds(pos)) return 0.0f;
    const int i = static_cast<int>(pos.x), j = static_cast<int>(pos.y);
    const float fx = pos.x - static_cast<float>(i), fy = pos.y - static_cast<float>(j);
    return (fx * h(i + 1, j) + (1.0f - fx) * h(i, j)) * (1.0f - fy) + (h(i, j + 1) * (1.0f - fx) + h(i + 1, j + 1) * fx) * fy;
}

void Heightmap::setHeight(glm::ivec2 pos, float height) {
    if (!isVertexInRange(pos)) return;
    heights[vertexIndex(pos.x, pos.y)] = height;
    meshDirty = true;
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
    meshDirty = true;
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
    indicesDirty = true;
}

// --- Navigation ---

void Heightmap::setNavigation(std::vector<bool> flags) {
    requireSize(flags.size(), textureIDs.size());
    navigation = std::move(flags);
    navigationChanged();
}

bool Heightmap::getIsNavigable(glm::vec2 pos) const {
    if (isOutsideBounds(pos)) return false;
    return navigation[cellIndex(static_cast<int>(pos.x), static_cast<int>(pos.y))];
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

glm::vec3 Heightmap::getCellNormal(glm::vec2 pos) const {
    const std::int64_t index = cellNormalIndex(pos);
    if (index < 0 || static_cast<std::size_t>(index) >= cellNormals.size()) return {0.0f, 0.0f, 1.0f};
    return cellNormals[static_cast<std::size_t>(index)];
}

std::int64_t Heightmap::cellNormalIndex(glm::vec2 pos) const {
    if (isOutsideBounds(pos)) return -1;
    return static_cast<std::int64_t>(cellIndex(static_cast<int>(pos.x), static_cast<int>(pos.y)));
}

// Central differences, except that a neighbour at exactly the centre's height (which a missing
// border neighbour is taken to be) makes the difference one-sided over a distance of 1. The
// cross product is not normalised again: its length is the sine between the two tangents.
void Heightmap::computeVertexNormals() {
    const int nx = nbVertices.x, ny = nbVertices.y;
    vertexNormals.resize(heights.size());
    for (int x = 0; x < nx; ++x) {
        for (int y = 0; y < ny; ++y) {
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
}

// The normal of the plane through the cell's two diagonals.
void Heightmap::computeCellNormals() {
    const int cx = nbVertices.x - 1, cy = nbVertices.y - 1;
    cellNormalsVersion = nextCellNormalsVersion();
    cellNormals.resize(textureIDs.size());
    for (int x = 0; x < cx; ++x) {
        for (int y = 0; y < cy; ++y) {
            const float d1 = h(x, y + 1) - h(x + 1, y);
            const float d2 = h(x + 1, y + 1) - h(x, y);
            const glm::vec3 a = glm::normalize(glm::vec3(1.0f, 1.0f, d2));
            const glm::vec3 b = glm::normalize(glm::vec3(-1.0f, 1.0f, d1));
            cellNormals[cellIndex(x, y)] = glm::cross(a, b);
        }
    }
}

// --- Rebuilds ---

void Heightmap::rebuildMesh() {
    meshDirty = false;
    computeVertexNormals();
    computeCellNormals();
    if (!canUseOpenGL()) return;

    const int cx = nbVertices.x - 1, cy = nbVertices.y - 1;
    const std::size_t vertices = textureIDs.size() * verticesPerCell;
    const auto blockBytes = [vertices](int floatsPerVertex) {
        return static_cast<GLsizeiptr>(vertices * floatsPerVertex * sizeof(float));
    };
    const GLsizeiptr positionBytes = blockBytes(3);

    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, vbo.getId());
    // Storage of the same size is written over rather than allocated again: fresh storage of a
    // large terrain costs more in page faults than the upload itself.
    const GLsizeiptr totalBytes = positionBytes * 2 + blockBytes(4);
    if (totalBytes != vboBytes) {
        glBufferData(GL_ARRAY_BUFFER, totalBytes, nullptr, GL_DYNAMIC_DRAW);
        vboBytes = totalBytes;
    }

    // The three blocks are built one after the other in one scratch buffer, so a rebuild holds
    // at most the largest block in memory besides the grid itself.
    std::vector<float> block;
    if (vertices > 0) {
        uploadVertexAttribute<3>(block, cx, cy, 0, [this](int, int, int a, int b) {
            return glm::vec3(static_cast<float>(a), static_cast<float>(b), h(a, b));
        });
        uploadVertexAttribute<3>(block, cx, cy, positionBytes, [this](int x, int y, int a, int b) {
            return smoothNormals ? vertexNormals[vertexIndex(a, b)] : cellNormals[cellIndex(x, y)];
        });
        // Without smooth colours the first corner gives its colour to the whole cell.
        uploadVertexAttribute<4>(block, cx, cy, positionBytes * 2, [this](int x, int y, int a, int b) {
            return colors[smoothColors ? vertexIndex(a, b) : vertexIndex(x, y)].toVec4();
        });
    }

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
    indicesDirty = false;
    indexBuffers.clear();
    cellIndices.clear();
    if (nbVertices.x < 2) return;

    // Neighbouring cells mostly share their texture: remember the last list instead of looking
    // the id up for every cell.
    std::vector<unsigned int>* list = nullptr;
    int listID = 0;
    const std::size_t cells = textureIDs.size();
    for (std::size_t n = 0; n < cells; ++n) {
        const int id = textureIDs[n];
        if (!list || id != listID) {
            list = &cellIndices[id];
            listID = id;
        }
        const auto first = static_cast<unsigned int>(n * verticesPerCell);
        for (unsigned int k = 0; k < verticesPerCell; ++k) list->push_back(first + k);
    }
    if (!canUseOpenGL()) return;

    // An element buffer bound while a vertex array is bound would become part of that array.
    glBindVertexArray(0);
    for (const auto& [id, indices] : cellIndices) {
        const auto& buffer = indexBuffers.emplace(id, IndexBufferObject()).first->second;
        const auto bytes = static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned int));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.getId());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, indices.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

// --- Shape ---

void Heightmap::resize(glm::ivec4 rect) {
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
    meshDirty = indicesDirty = true;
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
