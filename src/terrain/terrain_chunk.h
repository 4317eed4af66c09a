// TerrainChunk: a square block of terrain cells that is rebuilt, culled and drawn as a unit.
#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

// The mesh numbers cells chunk by chunk (x-major inside a chunk), so a chunk's vertices and its
// indices each fill one contiguous range of their buffers: rebuilding a chunk is one upload per
// vertex attribute and one of indices, and the draws of a chunk address one range. Which chunks
// are stale the terrain's grid records; this is what the drawing keeps of each.
struct TerrainChunk {
    // Indices of the chunk's cells of one texture id: a range of the index buffer.
    struct TextureRun {
        int textureID = 0;
        std::size_t firstIndex = 0;
        std::size_t count = 0;

        bool operator==(const TextureRun& other) const {
            return textureID == other.textureID && firstIndex == other.firstIndex && count == other.count;
        }
    };

    glm::ivec2 firstCell{0, 0};
    glm::ivec2 nbCells{0, 0};
    // Cells of the chunks before this one in mesh order: its first vertex is 6 times this.
    std::size_t firstMeshCell = 0;
    // The range of its vertices' heights as of its last mesh rebuild, for culling.
    float lowest = 0.0f;
    float highest = 0.0f;
    // Ascending texture ids, each once.
    std::vector<TextureRun> runs;

    std::size_t cellCount() const { return static_cast<std::size_t>(nbCells.x) * static_cast<std::size_t>(nbCells.y); }
};
