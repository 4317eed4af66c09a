// Ground cover: a quad of the ground plane cut into pieces that each lie in one plane of the
// terrain as it is drawn, so that what the overlay lays on them follows the ground exactly and
// with as few triangles as the ground allows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

class TerrainGrid;

namespace ground_cover {

// A convex quad of the ground plane, its corners in order around it (either way).
using Quad = std::array<glm::vec2, 4>;

// A convex piece of the cover: its corners in the quad's order, with their heights. A quad cut
// by the pieces' boxes and a cell's diagonal keeps at most 4 + 4 + 1 corners.
struct Piece {
    static constexpr int capacity = 12;
    std::array<glm::vec3, capacity> corners{};
    int size = 0;
};

// Beyond this many cells under one quad of uneven ground, the quad is cut into pieces of several
// cells each, their corners at the ground's (bilinear) height: a quad larger than the terrain
// gets coarser, never endless.
constexpr std::int64_t maxCells = std::int64_t(1) << 16;

// Calls `piece` for convex pieces that together cover a shape once, and follow the terrain as
// it is drawn: cell (x, y) as the triangles (x, y), (x + 1, y), (x, y + 1) and (x, y + 1),
// (x + 1, y), (x + 1, y + 1); outside the terrain, flat ground at height 0.
//
// `choices` are ways of covering the same shape with quads, from the fewest on. The pieces are
// the quads of the first choice whose quads, each drawn whole as the triangles from its first
// corner with its corners at the ground's height, all lie within `tolerance` of the ground under
// them (on flat ground or an even slope, the first choice always). Without one, each quad of the
// first choice is cut along the cells and triangles it crosses, blocks of cells in one plane
// kept whole, and the pieces lie on the ground exactly. Either way the pieces meet without a
// crack: corners that quads share are at the ground's height, and so is every edge of an exact
// piece.
void cover(const TerrainGrid& grid, const std::vector<std::vector<Quad>>& choices, float tolerance,
           const std::function<void(const Piece&)>& piece);

}  // namespace ground_cover
