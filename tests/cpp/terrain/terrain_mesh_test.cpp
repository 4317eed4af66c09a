// TerrainGrid and the chunk mesh built from it, without an OpenGL context: what each vertex of a
// chunk holds under each shading, how chunks tile the grid, which chunks each edit leaves stale,
// the normals a refresh computes, resizing, and the refused edits that change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/state_hasher.h"
#include "terrain/terrain_grid.h"
#include "terrain/terrain_mesh.h"

namespace {

using terrain_mesh::cornerDx;
using terrain_mesh::cornerDy;

// The size of the x and z components of a unit normal on a 45 degree slope.
constexpr float sqrtHalf = 0.70710678f;

// Every chunk's halves made current, as the drawing leaves them after a rebuild.
void refreshAll(TerrainGrid& grid) {
    // Refreshing the vertex half also recomputes normals, so it is done only where it is due. The
    // index half is merely marked as current, since no index list is built here.
    for (std::size_t c = 0; c < grid.chunkCount(); ++c) {
        if (grid.isStale(c, TerrainGrid::vertexHalf)) grid.refreshVertexHalf(c);
        grid.markIndicesCurrent(c);
    }
}

// Asks each chunk in turn instead of using anyStale, so that a test can compare the exact set and
// check anyStale against it.
std::set<std::size_t> staleChunks(const TerrainGrid& grid, TerrainGrid::ChunkHalf half) {
    std::set<std::size_t> stale;
    for (std::size_t c = 0; c < grid.chunkCount(); ++c) {
        if (grid.isStale(c, half)) stale.insert(c);
    }
    return stale;
}

// Takes a pointer to three floats, which serves both a place inside a mesh block and the first
// component of a glm::vec3.
void expectVec(const float* actual, glm::vec3 expected, float tolerance = 1e-6f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// A plane rising along x, h(x, y) = x, over 2 x 1 cells: every vertex normal is
// (-sqrt(1/2), 0, sqrt(1/2)) (central or one-sided differences alike), every cell normal the
// unnormalised cross product of the diagonals, (-2/3, 0, 2/3).
TerrainGrid risingPlane() {
    TerrainGrid grid({2, 1}, {0, 0, 1, 1, 2, 2});
    // Without this the normals would still be straight up, because setting heights does not
    // compute them.
    refreshAll(grid);
    return grid;
}

// Vertex (x, y) of the colour grid has colour (50 x, 50 y, 7).
Color cornerColour(int x, int y) { return Color(std::uint8_t(50 * x), std::uint8_t(50 * y), std::uint8_t(7)); }

TerrainGrid colouredGrid() {
    TerrainGrid grid({2, 2});
    // 2 x 2 cells have 3 x 3 vertices. Each gets its own colour, so a colour taken from the wrong
    // corner shows.
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) grid.setColor({x, y}, cornerColour(x, y));
    }
    return grid;
}

// --- Vertices of a chunk ---

TEST(TerrainMesh, PositionsAreTheCellCornersInTriangleOrder) {
    // h(x, y) = x + 10 y over 2 x 1 cells.
    const TerrainGrid grid({2, 1}, {0, 10, 1, 11, 2, 12});
    const std::vector<TerrainChunk> chunks = terrain_mesh::layOutChunks(grid);
    ASSERT_EQ(chunks.size(), 1u);
    std::vector<float> block;
    terrain_mesh::buildPositions(grid, chunks[0], block);
    // Cell (0, 0) then cell (1, 0): (x, y), (x+1, y), (x, y+1), (x, y+1), (x+1, y), (x+1, y+1).
    const std::vector<float> expected = {0, 0, 0,  1, 0, 1,  0, 1, 10,  0, 1, 10,  1, 0, 1,  1, 1, 11,
                                         1, 0, 1,  2, 0, 2,  1, 1, 11,  1, 1, 11,  2, 0, 2,  2, 1, 12};
    EXPECT_EQ(block, expected);
}

struct NormalCase {
    const char* name;
    bool smooth;
    glm::vec3 expected;
};

class TerrainMeshNormals : public ::testing::TestWithParam<NormalCase> {};

TEST_P(TerrainMeshNormals, EveryVertexTakesTheNormalOfItsShading) {
    const TerrainGrid grid = risingPlane();
    const std::vector<TerrainChunk> chunks = terrain_mesh::layOutChunks(grid);
    std::vector<float> block;
    terrain_mesh::buildNormals(grid, chunks[0], GetParam().smooth, block);
    // Two cells, six vertices each, three floats per normal: 36.
    ASSERT_EQ(block.size(), 2u * 6 * 3);
    for (std::size_t v = 0; v < 12; ++v) {
        SCOPED_TRACE("vertex " + std::to_string(v));
        // On a plane the normal is the same everywhere, so one expected value serves all 12
        // vertices. The flat value has length about 0.94, so it also shows that cell normals reach
        // the mesh without being normalised.
        expectVec(&block[v * 3], GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Shading, TerrainMeshNormals,
                         ::testing::Values(NormalCase{"smooth", true, {-sqrtHalf, 0.0f, sqrtHalf}},
                                           NormalCase{"flat", false, {-2.0f / 3.0f, 0.0f, 2.0f / 3.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerrainMesh, SmoothColoursFollowTheCornersAndFlatOnesTheFirstCorner) {
    const TerrainGrid grid = colouredGrid();
    const std::vector<TerrainChunk> chunks = terrain_mesh::layOutChunks(grid);
    for (const bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "smooth" : "flat");
        std::vector<float> block;
        terrain_mesh::buildColors(grid, chunks[0], smooth, block);
        // Four cells, six vertices each, four channels: 96 floats.
        ASSERT_EQ(block.size(), 4u * 6 * 4);
        // Runs on through all the loops, which therefore have to visit cells in mesh order: x
        // outside, y inside, then the six corners.
        std::size_t v = 0;
        for (int x = 0; x < 2; ++x) {
            for (int y = 0; y < 2; ++y) {
                for (int k = 0; k < 6; ++k, ++v) {
                    // For cell (1, 0) the last corner is vertex (2, 1), so smooth shading expects
                    // (100, 50, 7) there, while flat shading expects the (50, 0, 7) of vertex (1,
                    // 0) at all six.
                    const glm::vec4 expected = smooth ? cornerColour(x + cornerDx[k], y + cornerDy[k]).toVec4() : cornerColour(x, y).toVec4();
                    for (int c = 0; c < 4; ++c) EXPECT_EQ(block[v * 4 + c], expected[c]) << "vertex " << v << " channel " << c;
                }
            }
        }
    }
}

TEST(TerrainMesh, HeightRangeCoversTheChunksVerticesOnly) {
    // 34 x 1 cells: chunk 0 holds vertices x = 0..32, chunk 1 vertices x = 32..34.
    std::vector<float> heights(35 * 2, 1.0f);
    // Heights are stored x first with two values per x, so vertex (x, y) is at x * 2 + y. This one
    // is vertex (5, 0).
    heights[5 * 2] = -4.0f;   // inside chunk 0
    heights[33 * 2 + 1] = 9.0f;  // inside chunk 1
    heights[32 * 2] = 3.0f;   // on the border: both
    const TerrainGrid grid({34, 1}, heights);
    std::vector<TerrainChunk> chunks = terrain_mesh::layOutChunks(grid);
    ASSERT_EQ(chunks.size(), 2u);
    terrain_mesh::measureHeights(grid, chunks[0]);
    terrain_mesh::measureHeights(grid, chunks[1]);
    EXPECT_EQ(chunks[0].lowest, -4.0f);
    // The border vertex (32, 0) supplies this value. A range that ran one vertex short would give
    // 1, and one that covered the whole grid would give 9.
    EXPECT_EQ(chunks[0].highest, 3.0f);
    // The -4 of chunk 0 must not show here, nor the border's 3 as the highest value below.
    EXPECT_EQ(chunks[1].lowest, 1.0f);
    EXPECT_EQ(chunks[1].highest, 9.0f);
}

// The indices of a chunk after the first are numbered from its first mesh cell.
TEST(TerrainMesh, IndicesOfALaterChunkStartAtItsFirstMeshCell) {
    TerrainGrid grid({TerrainGrid::chunkCells + 1, 1});
    // The only cell of the second chunk gets an id that no other cell has, so the run below can
    // only come from this cell.
    grid.setTextureID({TerrainGrid::chunkCells, 0}, 4);
    std::vector<TerrainChunk> chunks = terrain_mesh::layOutChunks(grid);
    ASSERT_EQ(chunks.size(), 2u);
    std::vector<unsigned int> indices;
    terrain_mesh::buildIndices(grid, chunks[1], indices);
    // The 32 cells before it take 32 * 6 = 192 vertices, so the indices are 192 to 197.
    const unsigned int first = TerrainGrid::chunkCells * 6;
    EXPECT_EQ(indices, (std::vector<unsigned int>{first, first + 1, first + 2, first + 3, first + 4, first + 5}));
    // The start of the run is 192 as well: it counts from the beginning of the whole index buffer,
    // not from that of the chunk.
    EXPECT_EQ(chunks[1].runs, (std::vector<TerrainChunk::TextureRun>{{4, first, 6}}));
}

// --- Chunks ---

struct LayoutCase {
    // The grid to lay out, followed by the first cell and cell count of each expected chunk in
    // order.
    glm::ivec2 cells;
    std::vector<TerrainGrid::ChunkCells> chunks;
};

TEST(TerrainMesh, ChunksTileTheGridXMajorAndNumberTheMeshChunkByChunk) {
    static_assert(TerrainGrid::chunkCells == 32, "the cases below sit on 32-cell chunk borders");
    // Covers grids without cells, one exact chunk, one cell too many, and both axes cut. For 40 x
    // 70, x splits into 32 + 8 and y into 32 + 32 + 6, and the three chunks along y come before
    // the next step in x.
    const LayoutCase cases[] = {
        {{0, 5}, {}},
        {{5, 0}, {}},
        {{1, 1}, {{{0, 0}, {1, 1}}}},
        {{32, 32}, {{{0, 0}, {32, 32}}}},
        {{33, 2}, {{{0, 0}, {32, 2}}, {{32, 0}, {1, 2}}}},
        {{40, 70}, {{{0, 0}, {32, 32}}, {{0, 32}, {32, 32}}, {{0, 64}, {32, 6}},
                    {{32, 0}, {8, 32}}, {{32, 32}, {8, 32}}, {{32, 64}, {8, 6}}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cells.x) + " x " + std::to_string(c.cells.y));
        const TerrainGrid grid(c.cells);
        const std::vector<TerrainChunk> chunks = terrain_mesh::layOutChunks(grid);
        ASSERT_EQ(chunks.size(), c.chunks.size());
        // The running sum of the cells in the chunks passed so far. For 40 x 70 the chunks start
        // at 0, 1024, 2048, 2240, 2496 and 2752, and the last one ends at 2800 = 40 * 70.
        std::size_t meshCell = 0;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].firstCell, c.chunks[i].first) << "chunk " << i;
            EXPECT_EQ(chunks[i].nbCells, c.chunks[i].count) << "chunk " << i;
            EXPECT_EQ(chunks[i].firstMeshCell, meshCell) << "chunk " << i;
            meshCell += static_cast<std::size_t>(c.chunks[i].count.x) * c.chunks[i].count.y;
        }
    }
}

// --- What each edit leaves stale ---

// 100 x 70 cells: 4 x 3 chunks, chunk (i, j) numbered 3 i + j. A height moves its four cells and,
// through its neighbours' normals, the cells two back and one ahead; a colour its four cells.
TEST(TerrainGrid, EachEditLeavesStaleTheHalvesOfTheChunksItReaches) {
    struct Case {
        const char* name;
        std::function<void(TerrainGrid&)> edit;
        std::set<std::size_t> vertices;
        std::set<std::size_t> indices;
    };
    const std::set<std::size_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The height at (33, 10) reaches cells 31 to 34 along x, so chunks (0, 0) and (1, 0), numbers
    // 0 and 3. Cell (63, 69) is in chunk (1, 2), number 5. Vertices go up to (100, 70) but cells
    // only to (99, 69), so x = 100 is valid for a height and outside for a texture id. Setting a
    // list to its own values still marks every chunk.
    const Case cases[] = {
        {"height inside a chunk", [](TerrainGrid& g) { g.setHeight({40, 40}, 1.0f); }, {4}, {}},
        {"height on a chunk corner", [](TerrainGrid& g) { g.setHeight({32, 32}, 1.0f); }, {0, 1, 3, 4}, {}},
        {"height whose neighbour's normal reaches back", [](TerrainGrid& g) { g.setHeight({33, 10}, 1.0f); }, {0, 3}, {}},
        {"height on the far corner", [](TerrainGrid& g) { g.setHeight({100, 70}, 1.0f); }, {11}, {}},
        {"height outside", [](TerrainGrid& g) { g.setHeight({101, 0}, 1.0f); }, {}, {}},
        {"colour on a chunk border", [](TerrainGrid& g) { g.setColor({64, 10}, Color()); }, {3, 6}, {}},
        {"texture id", [](TerrainGrid& g) { g.setTextureID({63, 69}, 2); }, {}, {5}},
        {"texture id outside", [](TerrainGrid& g) { g.setTextureID({100, 0}, 2); }, {}, {}},
        {"navigation flag", [](TerrainGrid& g) { g.setIsNavigable({5, 5}, false); }, {}, {}},
        {"whole navigation", [](TerrainGrid& g) { g.setNavigation(std::vector<bool>(7000, false)); }, {}, {}},
        {"whole height list", [](TerrainGrid& g) { g.setHeights(g.getHeights()); }, all, {}},
        {"whole colour list", [](TerrainGrid& g) { g.setColors(g.getColors()); }, all, {}},
        {"whole id list", [](TerrainGrid& g) { g.setTextureIDs(g.getTextureIDs()); }, {}, all},
        {"a shading change", [](TerrainGrid& g) { g.markAllStale(TerrainGrid::vertexHalf); }, all, {}},
    };
    TerrainGrid grid({100, 70});
    ASSERT_EQ(grid.getNbChunks(), glm::ivec2(4, 3));
    // A new grid starts with both halves of every chunk stale, as nothing has been built from it
    // yet.
    EXPECT_EQ(staleChunks(grid, TerrainGrid::vertexHalf), all);
    EXPECT_EQ(staleChunks(grid, TerrainGrid::indexHalf), all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One grid serves all cases. Making it current here means that the sets below hold the
        // effect of this edit alone.
        refreshAll(grid);
        ASSERT_FALSE(grid.anyStale(TerrainGrid::vertexHalf));
        ASSERT_FALSE(grid.anyStale(TerrainGrid::indexHalf));
        c.edit(grid);
        EXPECT_EQ(staleChunks(grid, TerrainGrid::vertexHalf), c.vertices);
        EXPECT_EQ(staleChunks(grid, TerrainGrid::indexHalf), c.indices);
        // anyStale has to agree with the flags of the single chunks, also when an edit left
        // nothing stale.
        EXPECT_EQ(grid.anyStale(TerrainGrid::vertexHalf), !c.vertices.empty());
        EXPECT_EQ(grid.anyStale(TerrainGrid::indexHalf), !c.indices.empty());
    }
}

// A chunk edited twice is counted once: refreshing it leaves nothing stale.
TEST(TerrainGrid, AChunkEditedTwiceIsCurrentAfterOneRefresh) {
    TerrainGrid grid({64, 1});
    refreshAll(grid);
    // This reaches cells 1 to 4 and the colour below cells 3 and 4, so both edits mark chunk 0 and
    // neither reaches chunk 1.
    grid.setHeight({3, 0}, 1.0f);
    grid.setColor({4, 0}, Color());
    // If the second edit had counted the chunk again, one refresh would leave anyStale true with
    // no stale chunk behind it.
    grid.refreshVertexHalf(0);
    EXPECT_FALSE(grid.anyStale(TerrainGrid::vertexHalf));
}

// --- Normals ---

TEST(TerrainGrid, NormalsAreThoseOfTheLastRefresh) {
    TerrainGrid grid({2, 1}, {0, 0, 1, 1, 2, 2});
    // Before any refresh: straight up, also for the cell queries.
    EXPECT_EQ(grid.getVertexNormal({1, 0}), glm::vec3(0.0f, 0.0f, 1.0f));
    const std::uint64_t before = grid.getCellNormalsVersion();
    grid.refreshVertexHalf(0);
    // The version moves when cell normals are recomputed, so a holder of older normals can tell
    // that they are out of date.
    EXPECT_NE(grid.getCellNormalsVersion(), before);
    for (int x = 0; x < 3; ++x) {
        // Covers the border vertices too, where a neighbour is missing on one side. The pointer is
        // used within the same full expression, so it stays valid even if the normal is a
        // temporary.
        for (int y = 0; y < 2; ++y) expectVec(&grid.getVertexNormal({x, y})[0], {-sqrtHalf, 0.0f, sqrtHalf});
    }
    // x = 1.5 falls in cell (1, 0): a query takes a position in the grid, not a cell number.
    expectVec(&grid.getCellNormal({1.5f, 0.5f})[0], {-2.0f / 3.0f, 0.0f, 2.0f / 3.0f});
    // An edit changes no normal until the chunk is refreshed.
    grid.setHeights({0, 0, 0, 0, 0, 0});
    // The heights are flat by now, yet the old slope is still reported: heights and normals
    // disagree between an edit and the next refresh.
    expectVec(&grid.getVertexNormal({1, 0})[0], {-sqrtHalf, 0.0f, sqrtHalf});
    grid.refreshVertexHalf(0);
    expectVec(&grid.getVertexNormal({1, 0})[0], {0.0f, 0.0f, 1.0f});
    expectVec(&grid.getCellNormal({1.5f, 0.5f})[0], {0.0f, 0.0f, 1.0f});
    // x = 2.0 is the far edge, beyond cells 0 and 1, and NaN on the next line lies in no cell.
    // Both queries must answer straight up.
    EXPECT_EQ(grid.getCellNormal({2.0f, 0.5f}), glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(grid.getCellNormal({NAN, 0.5f}), glm::vec3(0.0f, 0.0f, 1.0f));
}

// --- Resizing ---

TEST(TerrainGrid, AResizeMakesANewChunkLayoutAllStaleWithFreshNormals) {
    // Heights rise along x with two vertices per x, so old vertex (x, y) has height x.
    TerrainGrid grid({2, 1}, {0, 0, 1, 1, 2, 2});
    refreshAll(grid);
    const std::uint64_t navigation = grid.getNavigationRevision();
    // The first two numbers are the old vertex that becomes the new origin, the last two the new
    // cell counts.
    grid.resize(glm::ivec4(1, 0, 40, 2));
    EXPECT_EQ(grid.getNbCells(), glm::ivec2(40, 2));
    EXPECT_EQ(grid.getNbChunks(), glm::ivec2(2, 1));
    EXPECT_EQ(staleChunks(grid, TerrainGrid::vertexHalf), (std::set<std::size_t>{0, 1}));
    EXPECT_EQ(staleChunks(grid, TerrainGrid::indexHalf), (std::set<std::size_t>{0, 1}));
    // A resize counts as a change of navigation even though no flag was set.
    EXPECT_NE(grid.getNavigationRevision(), navigation);
    // The slope refreshed above is dropped: normals start again as straight up until the next
    // refresh.
    EXPECT_EQ(grid.getVertexNormal({0, 0}), glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(grid.getCellNormal({39.5f, 1.5f}), glm::vec3(0.0f, 0.0f, 1.0f));
    // Old vertex (1 + i, j) where it exists.
    EXPECT_EQ(grid.getHeights()[0 * 3 + 1], 1.0f);
    // Each x now has three vertices. New (1, 0) is old (2, 0), with height 2.
    EXPECT_EQ(grid.getHeights()[1 * 3 + 0], 2.0f);
    // New (1, 2) would be old (2, 2), but the old grid ended at y = 1, so the height is 0.
    EXPECT_EQ(grid.getHeights()[1 * 3 + 2], 0.0f);
    // New (2, 0) would be old (3, 0), past the old edge, so it gets the default colour.
    EXPECT_EQ(grid.getColors()[2 * 3], TerrainGrid::defaultColor);
    // With no cells along x there are no chunks, and the stale marks of the two earlier chunks
    // must go with them.
    grid.resize(glm::ivec4(0, 0, 0, 3));
    EXPECT_EQ(grid.chunkCount(), 0u);
    EXPECT_FALSE(grid.anyStale(TerrainGrid::vertexHalf));
}

// --- Refused edits ---

// Every entry point that takes a list or a size, with a wrong one: the exact message, and the
// grid as it was, staleness included.
TEST(TerrainGrid, RefusedEditsRaiseTheirMessageAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(TerrainGrid&)> edit;
        std::string message;
    };
    // The 2 x 1 grid has 3 * 2 = 6 vertices and 2 cells, hence the sizes 6 and 2. In the size
    // limit, the colours start after six floats per vertex, which is 6 * 6 * 4 = 144 bytes per
    // cell; 2 GiB / 144 gives 14913080 whole cells, and 4096 x 4096 is 16777216.
    const Case cases[] = {
        {"heights", [](TerrainGrid& g) { g.setHeights(std::vector<float>(5)); }, "Wrong size of argument, expected size 6"},
        {"colours", [](TerrainGrid& g) { g.setColors(std::vector<Color>(7)); }, "Wrong size of argument, expected size 6"},
        {"ids", [](TerrainGrid& g) { g.setTextureIDs({}); }, "Wrong size of argument, expected size 2"},
        {"navigation", [](TerrainGrid& g) { g.setNavigation({true}); }, "Wrong size of argument, expected size 2"},
        {"negative resize", [](TerrainGrid& g) { g.resize(glm::ivec4(0, 0, -1, 2)); },
         "Wrong number of cells, expected non-negative counts, got (-1, 2)"},
        {"oversized resize", [](TerrainGrid& g) { g.resize(glm::ivec4(0, 0, 4096, 4096)); },
         "Wrong number of cells, a terrain holds at most 14913080 cells (the last attribute of its vertex buffer must "
         "start within 2 GiB), got 4096 x 4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for each case, with values unlike the defaults, so that a list which was
        // partly written or reset would show.
        TerrainGrid grid({2, 1}, {0, 1, 2, 3, 4, 5}, {3, -1});
        // Only the vertex half is made current. With one half current and the other stale, the
        // checks at the end notice a refused edit that marks a chunk as well as one that clears a
        // mark.
        grid.refreshVertexHalf(0);
        const std::uint64_t navigation = grid.getNavigationRevision();
        try {
            c.edit(grid);
            // Reached only when the edit did not throw. It records a failure, and the checks below
            // still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& error) {
            // what() is compared with a std::string, so the text counts and not the pointer.
            EXPECT_EQ(error.what(), c.message);
        }
        EXPECT_EQ(grid.getNbCells(), glm::ivec2(2, 1));
        EXPECT_EQ(grid.getHeights(), (std::vector<float>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(grid.getTextureIDs(), (std::vector<int>{3, -1}));
        EXPECT_EQ(grid.getColors(), std::vector<Color>(6, TerrainGrid::defaultColor));
        // No flags were passed to the constructor, so every cell is navigable.
        EXPECT_EQ(grid.getNavigation(), (std::vector<bool>{true, true}));
        EXPECT_EQ(grid.getNavigationRevision(), navigation);
        EXPECT_FALSE(grid.isStale(0, TerrainGrid::vertexHalf));
        EXPECT_TRUE(grid.isStale(0, TerrainGrid::indexHalf));
    }
}

struct ConstructionCase {
    const char* name;
    std::function<void()> construct;
    std::string message;
};

TEST(TerrainGrid, ConstructorsRefuseWhatTheGridCannotHold) {
    // {0, 2000000000} has no cells at all and would pass a limit on cells, yet it needs 2000000001
    // vertices; that is why vertices have their own limit. {1, 1} has four vertices and one cell,
    // so three heights and two ids are refused.
    const ConstructionCase cases[] = {
        {"negative", [] { TerrainGrid({-1, 0}); }, "Wrong number of cells, expected non-negative counts, got (-1, 0)"},
        {"too many vertices", [] { TerrainGrid({0, 2000000000}); },
         "Wrong number of cells, a terrain holds at most 29826162 vertices, got 0 x 2000000000"},
        {"heights", [] { TerrainGrid({1, 1}, {0, 0, 0}); }, "Wrong size of argument, expected size 4"},
        {"ids", [] { TerrainGrid({1, 1}, {0, 0, 0, 0}, {1, 2}); }, "Wrong size of argument, expected size 1"},
    };
    for (const ConstructionCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The grid is a temporary inside the lambda; only the exception matters.
            c.construct();
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

}  // namespace

// --- Saving and restoring (snapshots) ---

namespace {

// Reduces the state that hashState feeds to the hasher to one number, so two states can be
// compared without listing their fields.
std::uint64_t gridHash(const TerrainGrid& grid) {
    StateHasher hasher;
    grid.hashState(hasher);
    return hasher.digest();
}

}  // namespace

TEST(TerrainGridSnapshot, RestoringPutsBackTheDataTheRevisionAndLeavesEveryChunkStale) {
    TerrainGrid grid({40, 40});
    // An edit before saving makes the snapshot differ from a new grid, so a restore that merely
    // reset the grid would fail the hash check.
    grid.setHeight({3, 3}, 2.0f);
    const TerrainGrid::Saved saved = grid.save();
    const std::uint64_t hash = gridHash(grid), revision = grid.getNavigationRevision();
    // 40 x 40 cells make four chunks. They are made current so that staleness after the restore
    // cannot be left over from construction.
    refreshAll(grid);
    for (std::size_t c = 0; c < grid.chunkCount(); ++c) grid.markIndicesCurrent(c);
    // One edit for each kind of data: height, colour, texture id and navigation flag. They lie
    // near the origin, in chunk 0, so the other three chunks are still current when restore is
    // called.
    grid.setHeight({5, 5}, 4.0f);
    grid.setColor({1, 1}, Color(1.0f, 0.0f, 0.0f));
    grid.setTextureID({2, 2}, 3);
    grid.setIsNavigable({4, 4}, false);
    // Makes sure that the edits moved the hash and the revision; otherwise the equalities after
    // the restore would hold without proving anything.
    ASSERT_NE(gridHash(grid), hash);
    ASSERT_NE(grid.getNavigationRevision(), revision);

    grid.restore(saved);
    EXPECT_EQ(gridHash(grid), hash);
    // The revision returns to the saved number instead of moving on to a new one.
    EXPECT_EQ(grid.getNavigationRevision(), revision);
    // The data may differ anywhere from what was last built, so both halves of each chunk must be
    // due for a rebuild, even where no edit took place.
    for (std::size_t c = 0; c < grid.chunkCount(); ++c) {
        EXPECT_TRUE(grid.isStale(c, TerrainGrid::vertexHalf));
        EXPECT_TRUE(grid.isStale(c, TerrainGrid::indexHalf));
    }
}
