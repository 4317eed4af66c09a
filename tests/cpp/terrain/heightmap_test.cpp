// Heightmap: what the mesh and index rebuilds put in OpenGL buffers, which edits mark which half
// dirty, and the OpenGL state a draw leaves behind.
#include <vector>

#include "../gl_fixture.h"
#include "graphics/camera.h"
#include "terrain/heightmap.h"

namespace {

std::vector<unsigned int> readIndexBuffer(const IndexBufferObject& ibo) {
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo.getId());
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    std::vector<unsigned int> data(static_cast<std::size_t>(bytes) / sizeof(unsigned int));
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, data.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return data;
}

class HeightmapGLTest : public GLTest {};

// --- Index buffers ---

TEST_F(HeightmapGLTest, GroupsCellsByTextureIdInStorageOrder) {
    // 3 x 2 cells: storage order walks y first, so cell n = x * 2 + y.
    Heightmap terrain(nullptr, {3, 2}, std::vector<float>(12, 0.0f), {-1, 0, 3, -1, 0, 0});
    ASSERT_EQ(terrain.indexBuffers.size(), 3u);
    ASSERT_EQ(terrain.cellIndices.size(), 3u);
    const std::vector<unsigned int> plain = {0, 1, 2, 3, 4, 5, 18, 19, 20, 21, 22, 23};
    const std::vector<unsigned int> first = {6, 7, 8, 9, 10, 11, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    const std::vector<unsigned int> missing = {12, 13, 14, 15, 16, 17};
    EXPECT_EQ(terrain.cellIndices.at(-1), plain);
    EXPECT_EQ(terrain.cellIndices.at(0), first);
    EXPECT_EQ(terrain.cellIndices.at(3), missing);
    EXPECT_EQ(readIndexBuffer(terrain.indexBuffers.at(-1)), plain);
    EXPECT_EQ(readIndexBuffer(terrain.indexBuffers.at(0)), first);
    EXPECT_EQ(readIndexBuffer(terrain.indexBuffers.at(3)), missing);
}

TEST_F(HeightmapGLTest, ATerrainWithoutCellsHasNoGroup) {
    Heightmap terrain(nullptr, {0, 4});
    EXPECT_TRUE(terrain.indexBuffers.empty());
    EXPECT_TRUE(terrain.cellIndices.empty());
    Heightmap flat(nullptr, {4, 0});
    EXPECT_TRUE(flat.indexBuffers.empty());
}

TEST_F(HeightmapGLTest, ATextureIdEditRebuildsTheGroups) {
    Heightmap terrain(nullptr, {2, 2});
    ASSERT_EQ(terrain.indexBuffers.size(), 1u);
    terrain.setTextureID({1, 0}, 2);
    terrain.update(0, nullptr);
    ASSERT_EQ(terrain.indexBuffers.size(), 2u);
    EXPECT_EQ(terrain.cellIndices.at(2), (std::vector<unsigned int>{12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(terrain.cellIndices.at(-1).size(), 18u);
}

// --- Vertex buffer ---

TEST_F(HeightmapGLTest, VertexBufferHoldsPositionsNormalsAndColoursInThreeBlocks) {
    // 2 x 1 cells, heights h(x, y) = x + 10 y.
    Heightmap terrain(nullptr, {2, 1}, {0, 10, 1, 11, 2, 12});
    terrain.setColor({1, 0}, Color(std::uint8_t(255), std::uint8_t(0), std::uint8_t(0)));
    terrain.update(0, nullptr);
    const std::vector<float> data = readArrayBuffer(terrain.vbo.getId());
    const std::size_t vertices = 12;
    ASSERT_EQ(data.size(), vertices * 10);

    const int corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (int cell = 0; cell < 2; ++cell) {
        for (int k = 0; k < 6; ++k) {
            const std::size_t v = cell * 6 + k;
            const int a = cell + corners[k][0], b = corners[k][1];
            SCOPED_TRACE("cell " + std::to_string(cell) + " vertex " + std::to_string(k));
            EXPECT_EQ(data[v * 3], float(a));
            EXPECT_EQ(data[v * 3 + 1], float(b));
            EXPECT_EQ(data[v * 3 + 2], float(a + 10 * b));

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
    const std::vector<float> data = readArrayBuffer(terrain.vbo.getId());
    const glm::vec3 cellNormal = terrain.getCellNormal({0.5f, 0.5f});
    for (int v = 0; v < 6; ++v) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(data[18 + v * 3 + c], cellNormal[c]);
    }
    // Vertex 5 is corner (1, 1), the blue one; vertex 0 is corner (0, 0).
    EXPECT_EQ(data[36 + 5 * 4 + 2], 1.0f);
    EXPECT_EQ(data[36 + 0 * 4 + 2], Heightmap::defaultColor.toVec4().b);
}

// --- Deferred rebuilds ---

TEST_F(HeightmapGLTest, EachEditMarksOnlyTheHalfItChanges) {
    Heightmap terrain(nullptr, {2, 2});
    EXPECT_FALSE(terrain.meshDirty);
    EXPECT_FALSE(terrain.indicesDirty);

    struct Case {
        const char* name;
        void (*edit)(Heightmap&);
        bool mesh;
        bool indices;
    };
    const Case cases[] = {
        {"setHeight", [](Heightmap& t) { t.setHeight({1, 1}, 2.0f); }, true, false},
        {"setHeights", [](Heightmap& t) { t.setHeights(std::vector<float>(9, 1.0f)); }, true, false},
        {"setColor", [](Heightmap& t) { t.setColor({0, 0}, Color()); }, true, false},
        {"setColors", [](Heightmap& t) { t.setColors(std::vector<Color>(9)); }, true, false},
        {"setTextureID", [](Heightmap& t) { t.setTextureID({0, 0}, 1); }, false, true},
        {"setTextureIDs", [](Heightmap& t) { t.setTextureIDs({0, 0, 0, 0}); }, false, true},
        {"setIsNavigable", [](Heightmap& t) { t.setIsNavigable({0, 0}, false); }, false, false},
        {"setNavigation", [](Heightmap& t) { t.setNavigation({true, false, true, false}); }, false, false},
        {"smoothColors to its own value", [](Heightmap& t) { t.setSmoothColors(t.smoothColors); }, false, false},
        {"smoothNormals to its own value", [](Heightmap& t) { t.setSmoothNormals(t.smoothNormals); }, false, false},
        {"smoothColors changed", [](Heightmap& t) { t.setSmoothColors(!t.smoothColors); }, true, false},
        {"smoothNormals changed", [](Heightmap& t) { t.setSmoothNormals(!t.smoothNormals); }, true, false},
        {"setHeight outside", [](Heightmap& t) { t.setHeight({3, 0}, 2.0f); }, false, false},
        {"setTextureID outside", [](Heightmap& t) { t.setTextureID({2, 0}, 1); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit(terrain);
        EXPECT_EQ(terrain.meshDirty, c.mesh);
        EXPECT_EQ(terrain.indicesDirty, c.indices);
        terrain.update(0, nullptr);
        EXPECT_FALSE(terrain.meshDirty);
        EXPECT_FALSE(terrain.indicesDirty);
    }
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
    GLint program = -1, vertexArray = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(vertexArray, 0);
}

}  // namespace
