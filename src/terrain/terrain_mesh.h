// The terrain's mesh built on the CPU from its grid, chunk by chunk: what the vertex and index
// buffers hold, with no OpenGL call, so that it is tested without a context.
#pragma once

#include <vector>

#include "terrain/terrain_chunk.h"
#include "terrain/terrain_grid.h"

namespace terrain_mesh {

// Six vertices per cell, cells in mesh order (x-major inside the chunk): corners (x, y),
// (x+1, y), (x, y+1) and (x, y+1), (x+1, y), (x+1, y+1), both triangles counter-clockwise seen
// from above.
constexpr int verticesPerCell = TerrainGrid::verticesPerCell;
constexpr int cornerDx[verticesPerCell] = {0, 1, 0, 0, 1, 1};
constexpr int cornerDy[verticesPerCell] = {0, 0, 1, 1, 0, 1};

// The grid's chunks in its chunk order, their cells numbered in the mesh one chunk after the other.
std::vector<TerrainChunk> layOutChunks(const TerrainGrid& grid);

// Each fills `block` with one attribute of the chunk's vertices, in mesh order: positions
// (x, y, height), 3 floats a vertex; normals, 3 floats (smooth: the vertex normal of the
// corner; flat: the cell's normal); colours, 4 unit floats (smooth: the corner's colour; flat:
// that of the cell's first corner (x, y)).
void buildPositions(const TerrainGrid& grid, const TerrainChunk& chunk, std::vector<float>& block);
void buildNormals(const TerrainGrid& grid, const TerrainChunk& chunk, bool smooth, std::vector<float>& block);
void buildColors(const TerrainGrid& grid, const TerrainChunk& chunk, bool smooth, std::vector<float>& block);

// The lowest and highest height of the chunk's vertices, into chunk.lowest and chunk.highest.
void measureHeights(const TerrainGrid& grid, TerrainChunk& chunk);

// The chunk's vertex numbers sorted by texture id (cells of one id in mesh order) into
// `indices`, and its runs into chunk.runs. A chunk has as many indices as vertices.
void buildIndices(const TerrainGrid& grid, TerrainChunk& chunk, std::vector<unsigned int>& indices);

}  // namespace terrain_mesh
