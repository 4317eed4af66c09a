// Building a terrain chunk's vertices and indices from the grid.
#include "terrain/terrain_mesh.h"

#include <algorithm>
#include <utility>

namespace terrain_mesh {

namespace {

// Fills `block` with N floats for each vertex of the chunk's cells; `attribute(x, y, a, b)` is
// the value at corner (a, b) of cell (x, y).
template <int N, typename Attribute>
void fillVertexAttribute(std::vector<float>& block, const TerrainChunk& chunk, Attribute attribute) {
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
}

}  // namespace

std::vector<TerrainChunk> layOutChunks(const TerrainGrid& grid) {
    std::vector<TerrainChunk> chunks(grid.chunkCount());
    std::size_t meshCell = 0;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const TerrainGrid::ChunkCells cells = grid.chunkCellsOf(c);
        chunks[c].firstCell = cells.first;
        chunks[c].nbCells = cells.count;
        chunks[c].firstMeshCell = meshCell;
        meshCell += chunks[c].cellCount();
    }
    return chunks;
}

void buildPositions(const TerrainGrid& grid, const TerrainChunk& chunk, std::vector<float>& block) {
    fillVertexAttribute<3>(block, chunk, [&grid](int, int, int a, int b) {
        return glm::vec3(static_cast<float>(a), static_cast<float>(b), grid.heightAt(a, b));
    });
}

void buildNormals(const TerrainGrid& grid, const TerrainChunk& chunk, bool smooth, std::vector<float>& block) {
    fillVertexAttribute<3>(block, chunk, [&grid, smooth](int x, int y, int a, int b) {
        return smooth ? grid.vertexNormalAt(a, b) : grid.cellNormalAt(x, y);
    });
}

void buildColors(const TerrainGrid& grid, const TerrainChunk& chunk, bool smooth, std::vector<float>& block) {
    const std::vector<Color>& colors = grid.getColors();
    fillVertexAttribute<4>(block, chunk, [&grid, &colors, smooth](int x, int y, int a, int b) {
        return colors[smooth ? grid.vertexIndex(a, b) : grid.vertexIndex(x, y)].toVec4();
    });
}

void measureHeights(const TerrainGrid& grid, TerrainChunk& chunk) {
    const glm::ivec2 end = chunk.firstCell + chunk.nbCells;
    chunk.lowest = chunk.highest = grid.heightAt(chunk.firstCell.x, chunk.firstCell.y);
    for (int x = chunk.firstCell.x; x <= end.x; ++x) {
        for (int y = chunk.firstCell.y; y <= end.y; ++y) {
            chunk.lowest = std::min(chunk.lowest, grid.heightAt(x, y));
            chunk.highest = std::max(chunk.highest, grid.heightAt(x, y));
        }
    }
}

// Cells of one id keep their mesh order, so a chunk of one id is the plain sequence of its
// vertices. A counting sort: one sweep counts the cells of each id, a second places them.
void buildIndices(const TerrainGrid& grid, TerrainChunk& chunk, std::vector<unsigned int>& indices) {
    const std::vector<int>& textureIDs = grid.getTextureIDs();
    const glm::ivec2 end = chunk.firstCell + chunk.nbCells;
    // Neighbouring cells mostly share their id: runs of one id add it once.
    std::vector<int> ids;
    for (int x = chunk.firstCell.x; x < end.x; ++x) {
        for (int y = chunk.firstCell.y; y < end.y; ++y) {
            const int id = textureIDs[grid.cellIndex(x, y)];
            if (ids.empty() || ids.back() != id) ids.push_back(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const auto slotOf = [&ids](int id) { return static_cast<std::size_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin()); };

    std::vector<std::size_t> next(ids.size(), 0);
    for (int x = chunk.firstCell.x; x < end.x; ++x) {
        for (int y = chunk.firstCell.y; y < end.y; ++y) next[slotOf(textureIDs[grid.cellIndex(x, y)])] += verticesPerCell;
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
            std::size_t& at = next[slotOf(textureIDs[grid.cellIndex(x, y)])];
            for (unsigned int k = 0; k < verticesPerCell; ++k) indices[at++] = meshCell * verticesPerCell + k;
        }
    }
}

}  // namespace terrain_mesh
