// Heightmap: what the mesh and index rebuilds put in OpenGL buffers, which edits mark which half
// dirty, and the OpenGL state a draw leaves behind.
#include <vector>

#include "../gl_fixture.h"
#include "graphics/camera.h"
#include "terrain/heightmap.h"

namespace {

std::vector<unsigned int> readIndexBuffer(GLuint ibo) {
    // The element array binding belongs to the bound vertex array object. Unbinding that object
    // first keeps the two binds below from replacing the index buffer it has recorded.
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    // The length comes from the buffer's own size, so a comparison with an expected list also
    // catches a buffer that is too long or too short.
    std::vector<unsigned int> data(static_cast<std::size_t>(bytes) / sizeof(unsigned int));
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, data.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return data;
}

class HeightmapGLTest : public GLTest {};

// --- Index buffers ---

using TextureRun = TerrainChunk::TextureRun;

TEST_F(HeightmapGLTest, GroupsCellsByTextureIdInStorageOrder) {
    // 3 x 2 cells, one chunk: storage order walks y first, so cell n = x * 2 + y.
    Heightmap terrain(nullptr, {3, 2}, std::vector<float>(12, 0.0f), {-1, 0, 3, -1, 0, 0});
    ASSERT_EQ(terrain.getChunks().size(), 1u);
    // A run is texture id, first index, index count, with six indices per cell. Id -1 has cells 0
    // and 3 (12 indices from 0), id 0 has cells 1, 4 and 5 (18 from 12), and id 3 has cell 2 (6
    // from 30).
    const std::vector<TextureRun> runs = {{-1, 0, 12}, {0, 12, 18}, {3, 30, 6}};
    EXPECT_EQ(terrain.getChunks()[0].runs, runs);
    // Cell n owns mesh vertices 6n to 6n + 5, so cells 0 and 3 give 0 to 5 and 18 to 23. The
    // vertices stay in storage order; only the indices are grouped.
    const std::vector<unsigned int> plain = {0, 1, 2, 3, 4, 5, 18, 19, 20, 21, 22, 23};
    const std::vector<unsigned int> first = {6, 7, 8, 9, 10, 11, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    const std::vector<unsigned int> missing = {12, 13, 14, 15, 16, 17};
    std::vector<unsigned int> expected = plain;
    expected.insert(expected.end(), first.begin(), first.end());
    expected.insert(expected.end(), missing.begin(), missing.end());
    EXPECT_EQ(readIndexBuffer(terrain.getIndexBufferId()), expected);
}

// A zero count along either axis is accepted and gives no chunk, although {0, 4} still has a
// column of five vertices.
TEST_F(HeightmapGLTest, ATerrainWithoutCellsHasNoChunk) {
    Heightmap terrain(nullptr, {0, 4});
    EXPECT_TRUE(terrain.getChunks().empty());
    Heightmap flat(nullptr, {4, 0});
    EXPECT_TRUE(flat.getChunks().empty());
}

TEST_F(HeightmapGLTest, ATextureIdEditRebuildsTheGroups) {
    Heightmap terrain(nullptr, {2, 2});
    ASSERT_EQ(terrain.getChunks()[0].runs.size(), 1u);
    // Cell (1, 0) is number 1 * 2 + 0 = 2 in storage order, so its indices 12 to 17 leave the
    // middle of the first run and become a run of their own at the end.
    terrain.setTextureID({1, 0}, 2);
    // The setter only marks the chunk; the runs and the index buffer change in update.
    terrain.update(0, nullptr);
    EXPECT_EQ(terrain.getChunks()[0].runs, (std::vector<TextureRun>{{-1, 0, 18}, {2, 18, 6}}));
    EXPECT_EQ(readIndexBuffer(terrain.getIndexBufferId()),
              (std::vector<unsigned int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18, 19, 20, 21, 22, 23, 12, 13, 14, 15, 16, 17}));
}

// Chunks are laid out x-major, and the mesh numbers their cells one chunk after the other.
TEST_F(HeightmapGLTest, ChunksTileTheGridAndNumberTheMeshChunkByChunk) {
    // 32 + 3 cells along x make one full chunk and one that is cut off at the border of the grid.
    Heightmap terrain(nullptr, {Heightmap::chunkCells + 3, 5});
    const auto& chunks = terrain.getChunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].firstCell, glm::ivec2(0, 0));
    EXPECT_EQ(chunks[0].nbCells, glm::ivec2(Heightmap::chunkCells, 5));
    EXPECT_EQ(chunks[1].firstCell, glm::ivec2(Heightmap::chunkCells, 0));
    EXPECT_EQ(chunks[1].nbCells, glm::ivec2(3, 5));
    // Chunk 0 has 32 * 5 = 160 cells, so the mesh cells of chunk 1 start at 160.
    EXPECT_EQ(chunks[1].firstMeshCell, std::size_t(Heightmap::chunkCells * 5));
}

// --- Vertex buffer ---

TEST_F(HeightmapGLTest, VertexBufferHoldsPositionsNormalsAndColoursInThreeBlocks) {
    // 2 x 1 cells, heights h(x, y) = x + 10 y.
    Heightmap terrain(nullptr, {2, 1}, {0, 10, 1, 11, 2, 12});
    terrain.setColor({1, 0}, Color(std::uint8_t(255), std::uint8_t(0), std::uint8_t(0)));
    terrain.update(0, nullptr);
    const std::vector<float> data = readArrayBuffer(terrain.getVertexBufferId());
    const std::size_t vertices = 12;
    // Ten floats per vertex: three for the position, three for the normal, four for the colour.
    // With 12 vertices the blocks start at floats 0, 36 and 72, 120 in all.
    ASSERT_EQ(data.size(), vertices * 10);

    // Offsets from a cell's corner (x, y) for its six vertices: two triangles that share the edge
    // from (1, 0) to (0, 1).
    const int corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (int cell = 0; cell < 2; ++cell) {
        for (int k = 0; k < 6; ++k) {
            // There is a single row of cells along y, so the x coordinate of a cell is also its
            // number in the mesh.
            const std::size_t v = cell * 6 + k;
            const int a = cell + corners[k][0], b = corners[k][1];
            SCOPED_TRACE("cell " + std::to_string(cell) + " vertex " + std::to_string(k));
            EXPECT_EQ(data[v * 3], float(a));
            EXPECT_EQ(data[v * 3 + 1], float(b));
            EXPECT_EQ(data[v * 3 + 2], float(a + 10 * b));

            // The expected normal is read from the terrain itself. This part checks that each
            // normal lands at the right place in the buffer, not how it is computed.
            const glm::vec3 normal = terrain.getVertexNormal({a, b});
            EXPECT_EQ(data[vertices * 3 + v * 3], normal.x);
            EXPECT_EQ(data[vertices * 3 + v * 3 + 1], normal.y);
            EXPECT_EQ(data[vertices * 3 + v * 3 + 2], normal.z);

            // Smooth colours are off: every vertex of a cell has the colour of its corner (x, y).
            const glm::vec4 colour = cell == 1 ? glm::vec4(1, 0, 0, 1) : Heightmap::defaultColor.toVec4();
            for (int c = 0; c < 4; ++c) EXPECT_EQ(data[vertices * 6 + v * 4 + c], colour[c]);
        }
    }
}

TEST_F(HeightmapGLTest, FlatNormalsAndSmoothColoursFollowTheSwitches) {
    Heightmap terrain(nullptr, {1, 1}, {0, 0, 1, 1});
    terrain.setColor({1, 1}, Color(std::uint8_t(0), std::uint8_t(0), std::uint8_t(255)));
    terrain.setSmoothNormals(false);
    terrain.setSmoothColors(true);
    terrain.update(0, nullptr);
    const std::vector<float> data = readArrayBuffer(terrain.getVertexBufferId());
    // Any point inside the cell selects it; this is the centre of the only one.
    const glm::vec3 cellNormal = terrain.getCellNormal({0.5f, 0.5f});
    for (int v = 0; v < 6; ++v) {
        // Six vertices with three position floats each put the start of the normals at 18. With
        // smooth normals off, all six vertices repeat the normal of the cell.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(data[18 + v * 3 + c], cellNormal[c]);
    }
    // Vertex 5 is corner (1, 1), the blue one; vertex 0 is corner (0, 0).
    EXPECT_EQ(data[36 + 5 * 4 + 2], 1.0f);
    // Colours start at 6 * 6 = 36 and offset 2 is the blue channel. Vertex 0 keeping the default
    // blue while vertex 5 has 1.0 shows that colours are taken per corner.
    EXPECT_EQ(data[36 + 0 * 4 + 2], Heightmap::defaultColor.toVec4().b);
}

// --- Deferred rebuilds ---

TEST_F(HeightmapGLTest, EachEditRebuildsOnlyTheHalfItChanges) {
    Heightmap terrain(nullptr, {2, 2});
    // The constructor has already built the buffers, so nothing is pending before the first edit.
    EXPECT_FALSE(terrain.grid().anyStale(TerrainGrid::vertexHalf));
    EXPECT_FALSE(terrain.grid().anyStale(TerrainGrid::indexHalf));

    struct Case {
        const char* name;
        void (*edit)(Heightmap&);
        bool mesh;
        bool indices;
    };
    // The cases run in turn on one terrain, so each starts from what the earlier ones left. With 2
    // x 2 cells, vertices go from 0 to 2 and cells from 0 to 1, which puts vertex (3, 0) and cell
    // (2, 0) just outside. A shading switch set to its present value must cost no rebuild.
    const Case cases[] = {
        {"setHeight", [](Heightmap& t) { t.setHeight({1, 1}, 2.0f); }, true, false},
        {"setHeights", [](Heightmap& t) { t.setHeights(std::vector<float>(9, 1.0f)); }, true, false},
        {"setColor", [](Heightmap& t) { t.setColor({0, 0}, Color()); }, true, false},
        {"setColors", [](Heightmap& t) { t.setColors(std::vector<Color>(9)); }, true, false},
        {"setTextureID", [](Heightmap& t) { t.setTextureID({0, 0}, 1); }, false, true},
        {"setTextureIDs", [](Heightmap& t) { t.setTextureIDs({0, 0, 0, 0}); }, false, true},
        {"setIsNavigable", [](Heightmap& t) { t.setIsNavigable({0, 0}, false); }, false, false},
        {"setNavigation", [](Heightmap& t) { t.setNavigation({true, false, true, false}); }, false, false},
        {"smoothColors to its own value", [](Heightmap& t) { t.setSmoothColors(t.getSmoothColors()); }, false, false},
        {"smoothNormals to its own value", [](Heightmap& t) { t.setSmoothNormals(t.getSmoothNormals()); }, false, false},
        {"smoothColors changed", [](Heightmap& t) { t.setSmoothColors(!t.getSmoothColors()); }, true, false},
        {"smoothNormals changed", [](Heightmap& t) { t.setSmoothNormals(!t.getSmoothNormals()); }, true, false},
        {"setHeight outside", [](Heightmap& t) { t.setHeight({3, 0}, 2.0f); }, false, false},
        {"setTextureID outside", [](Heightmap& t) { t.setTextureID({2, 0}, 1); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters run on over the life of the terrain, so each case measures the difference.
        // The whole grid is one chunk, hence 0 or 1.
        const std::size_t meshBefore = terrain.getMeshChunkRebuilds(), indicesBefore = terrain.getIndexChunkRebuilds();
        c.edit(terrain);
        terrain.update(0, nullptr);
        EXPECT_EQ(terrain.getMeshChunkRebuilds() - meshBefore, c.mesh ? 1u : 0u);
        EXPECT_EQ(terrain.getIndexChunkRebuilds() - indicesBefore, c.indices ? 1u : 0u);
        EXPECT_FALSE(terrain.grid().anyStale(TerrainGrid::vertexHalf));
        EXPECT_FALSE(terrain.grid().anyStale(TerrainGrid::indexHalf));
    }
}

// 100 x 70 cells: 4 x 3 chunks of 32. An edit rebuilds the chunks whose cells it reaches: a
// vertex moves its four cells and the normals of its neighbours, so cells two back and one
// ahead of it.
TEST_F(HeightmapGLTest, AnEditRebuildsOnlyTheChunksItReaches) {
    static_assert(Heightmap::chunkCells == 32, "the positions below sit on 32-cell chunk borders");
    Heightmap terrain(nullptr, {100, 70});
    ASSERT_EQ(terrain.getChunks().size(), 12u);
    // The build in the constructor counts too, once for each chunk and half.
    EXPECT_EQ(terrain.getMeshChunkRebuilds(), 12u);
    EXPECT_EQ(terrain.getIndexChunkRebuilds(), 12u);
    struct Case {
        const char* name;
        void (*edit)(Heightmap&);
        std::size_t mesh;
        std::size_t indices;
    };
    // A height at coordinate v reaches cells v - 2 to v + 1. For x = 33 these are 31 to 34, which
    // cross the border at 32, so two chunks are rebuilt; at (32, 32) both axes cross it, so four
    // are. A colour at x = 64 reaches cells 63 and 64, again two chunks.
    const Case cases[] = {
        {"height inside a chunk", [](Heightmap& t) { t.setHeight({40, 40}, 1.0f); }, 1, 0},
        {"height on a chunk corner", [](Heightmap& t) { t.setHeight({32, 32}, 1.0f); }, 4, 0},
        {"height whose neighbour's normal reaches the next chunk", [](Heightmap& t) { t.setHeight({33, 10}, 1.0f); }, 2, 0},
        {"height on the far corner", [](Heightmap& t) { t.setHeight({100, 70}, 1.0f); }, 1, 0},
        {"colour on a chunk border", [](Heightmap& t) { t.setColor({64, 10}, Color()); }, 2, 0},
        {"texture id", [](Heightmap& t) { t.setTextureID({63, 69}, 2); }, 0, 1},
        {"a brush of heights inside one chunk", [](Heightmap& t) {
             // These 25 edits come before a single update and reach cells 68 to 75 by 38 to 45,
             // all in one chunk, so the chunk is rebuilt once and not once per edit.
             for (int x = 70; x < 75; ++x)
                 for (int y = 40; y < 45; ++y) t.setHeight({x, y}, 2.0f);
         }, 1, 0},
        {"whole height list", [](Heightmap& t) { t.setHeights(t.getHeights()); }, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t meshBefore = terrain.getMeshChunkRebuilds(), indicesBefore = terrain.getIndexChunkRebuilds();
        c.edit(terrain);
        terrain.update(0, nullptr);
        EXPECT_EQ(terrain.getMeshChunkRebuilds() - meshBefore, c.mesh);
        EXPECT_EQ(terrain.getIndexChunkRebuilds() - indicesBefore, c.indices);
    }
}

// What chunk rebuilds leave in the buffers is what a terrain built at once from the same lists
// holds: the partial rebuilds miss no vertex, normal, colour or index.
TEST_F(HeightmapGLTest, ChunkRebuildsLeaveTheBuffersOfAFullBuild) {
    Heightmap edited(nullptr, {70, 40});
    edited.setSmoothColors(true);
    // Brings the buffers up to date before the first edit, so the updates in the loop rebuild only
    // the chunks that were touched.
    edited.update(0, nullptr);
    for (int k = 0; k < 40; ++k) {
        // The factors scatter the edits over the 71 x 41 vertices: k = 1 gives (37, 13), k = 2
        // gives (3, 26). The moduli are the vertex counts here and the cell counts for the texture
        // ids below.
        const glm::ivec2 vertex((k * 37) % 71, (k * 13) % 41);
        edited.setHeight(vertex, static_cast<float>(k % 5) * 0.5f);
        edited.setColor(vertex, Color(std::uint8_t(k * 6), std::uint8_t(200), std::uint8_t(k * 3)));
        edited.setTextureID({(k * 29) % 70, (k * 7) % 40}, k % 3);
        // Updating after every tenth edit makes several partial rebuilds pile up on the same
        // buffers, so a vertex missed in one of them would remain until the comparison.
        if (k % 10 == 9) edited.update(0, nullptr);
    }
    edited.update(0, nullptr);
    Heightmap fresh(nullptr, {70, 40}, edited.getHeights(), edited.getTextureIDs());
    fresh.setColors(edited.getColors());
    fresh.setSmoothColors(true);
    fresh.update(0, nullptr);
    // The floats are compared exactly, so a partial rebuild must give bit for bit the values of a
    // full one.
    EXPECT_EQ(readArrayBuffer(edited.getVertexBufferId()), readArrayBuffer(fresh.getVertexBufferId()));
    EXPECT_EQ(readIndexBuffer(edited.getIndexBufferId()), readIndexBuffer(fresh.getIndexBufferId()));
}

// --- Drawing ---

TEST_F(HeightmapGLTest, WireframeDrawLeavesPolygonModeFilled) {
    Heightmap terrain(nullptr, {2, 2});
    terrain.wireframe = true;
    Camera camera;
    terrain.render(&camera);
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    // Starting from -1 keeps a query that wrote nothing from passing as the expected 0.
    GLint program = -1, vertexArray = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(vertexArray, 0);
}

}  // namespace
