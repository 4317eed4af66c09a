// Unit drawing: the camera angle and billboard of every kind of camera, the batches of units
// sharing a texture array, and the structure-of-arrays buffer the manager uploads.
#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "../gl_fixture.h"
#include "graphics/camera.h"
#include "terrain/heightmap.h"
#include "units/unit.h"
#include "units/unit_manager.h"

namespace {

constexpr float pi = 3.14159265f;

// Checks the sixteen entries one by one, because a NaN or an infinity in a single entry is enough
// to spoil a quad. Both count as not finite.
bool isFinite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// Compares component by component with an absolute tolerance of 1e-5. A NaN component fails as
// well, since no comparison with NaN holds.
void expectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The w of 1 lets a translation in the matrix show up in the result, so the expected values also
// pin the billboard to the origin.
glm::vec3 apply(const glm::mat4& m, glm::vec3 v) { return glm::vec3(m * glm::vec4(v, 1.0f)); }

TEST(UnitCameraAngle, MeasuresWhereTheCameraStandsSeenFromTheScene) {
    // The angle is that of the reversed horizontal direction, in degrees from +x: looking along -y
    // puts the camera on the +y side, hence 90. The downward part plays no role, and the second
    // argument, the fallback, must not leak into the result.
    EXPECT_NEAR(UnitManager::cameraAngle({0.0f, -0.70710678f, -0.70710678f}, 0.0f), 90.0f, 1e-4f);
    EXPECT_NEAR(UnitManager::cameraAngle({-1.0f, 0.0f, 0.0f}, 5.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(UnitManager::cameraAngle({1.0f, 0.0f, 0.0f}, 5.0f), -180.0f, 1e-4f);  // a half turn counts as negative
    EXPECT_NEAR(UnitManager::cameraAngle({0.0f, 1.0f, -3.0f}, 5.0f), -90.0f, 1e-4f);
}

TEST(UnitCameraAngle, WithoutHorizontalDirectionTheLastAngleStays) {
    EXPECT_EQ(UnitManager::cameraAngle({0.0f, 0.0f, -1.0f}, 37.0f), 37.0f);
    EXPECT_EQ(UnitManager::cameraAngle({0.0f, 0.0f, 1.0f}, -12.0f), -12.0f);
    EXPECT_EQ(UnitManager::cameraAngle({NAN, 0.0f, -1.0f}, 3.0f), 3.0f);
    // The arctangent of an infinite x and a finite y would be a finite angle, so looking at the
    // result is not enough: the direction itself has to be rejected. The comparison is exact
    // because the fallback comes back unchanged.
    EXPECT_EQ(UnitManager::cameraAngle({INFINITY, 1.0f, 0.0f}, 3.0f), 3.0f);
}

TEST(UnitBillboard, TurnsToTheCameraAndLeansBackByHalfItsDownwardAngle) {
    // Looking north and 45 degrees down: camera angle 90, tilt -22.5 degrees.
    const glm::mat4 m = UnitManager::billboardMatrix({0.0f, -0.70710678f, -0.70710678f}, {0.0f, 0.0f, 1.0f}, 0.0f);
    const float t = -22.5f * pi / 180.0f;
    // The matrix written last acts first: a vertex is tilted about y while the quad still faces
    // +x, then turned about z. In the other order the lean would not follow the turn.
    const glm::mat4 expected = glm::rotate(glm::rotate(glm::mat4(1.0f), pi / 2, {0, 0, 1}), t, {0, 1, 0});
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(m[c][r], expected[c][r], 1e-5f);
    // The tilt takes model up to (sin t, 0, cos t) and the quarter turn moves that x onto y,
    // giving about (0, -0.38, 0.92). The top leans toward -y, away from the camera on the +y side.
    expectNear(apply(m, {0, 0, 1}), {0.0f, std::sin(t), std::cos(t)});
    // A level camera looking along -x: no turn, no tilt.
    const glm::mat4 level = UnitManager::billboardMatrix({-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(level[c][r], c == r ? 1.0f : 0.0f, 1e-6f);
}

TEST(UnitBillboard, ACameraLookingStraightDownFacesItsUpVector) {
    // Screen-up along +y: the quad's right (model +y) points along +x, its top leans toward +y.
    const glm::mat4 down = UnitManager::billboardMatrix({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 0.0f);
    expectNear(apply(down, {0, 1, 0}), {1.0f, 0.0f, 0.0f});
    // Straight down is 90 degrees, so the lean is half of that, 45 degrees, and y and z are both
    // the square root of one half.
    expectNear(apply(down, {0, 0, 1}), {0.0f, std::sqrt(0.5f), std::sqrt(0.5f)});
    // Looking straight up, the camera faces away from its up vector.
    const glm::mat4 up = UnitManager::billboardMatrix({0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, 0.0f);
    expectNear(apply(up, {0, 1, 0}), {1.0f, 0.0f, 0.0f});
    // With a vertical up vector too, the fallback angle turns it; nothing is ever NaN.
    const glm::mat4 degenerate = UnitManager::billboardMatrix({0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}, 90.0f);
    // A turn of 90 degrees takes model +y to -x, which shows that the fallback was used and not
    // some default angle.
    expectNear(apply(degenerate, {0, 1, 0}), {-1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(isFinite(UnitManager::billboardMatrix({NAN, NAN, NAN}, {NAN, 0.0f, 0.0f}, 0.0f)));
}

class UnitDrawingGLTest : public GLTest {
protected:
    // The base set-up comes first because loading the assets creates GL textures. The vertex at
    // (2, 3) is raised to 1.5 and the terrain updated before the manager gets it, so cells
    // touching that vertex slope while the rest stay level. The camera direction is the one that
    // gives an angle of 90.
    void SetUp() override {
        GLTest::SetUp();
        terrain = std::make_shared<Heightmap>(nullptr, glm::ivec2(8, 8));
        terrain->setHeight({2, 3}, 1.5f);
        terrain->update(0, nullptr);
        manager = std::make_shared<UnitManager>(nullptr, terrain);
        assetA = placeholderAsset(Color(std::uint8_t(255), 0, 0, 255), {4, 6});
        assetB = placeholderAsset(Color(std::uint8_t(0), 0, 255, 255), {2, 2});
        camera.currentDirection = glm::vec3(0.0f, -0.70710678f, -0.70710678f);
    }

    static std::shared_ptr<UnitAsset> placeholderAsset(Color colour, glm::ivec2 size) {
        auto asset = std::make_shared<UnitAsset>(colour, size);
        asset->load();
        return asset;
    }

    // Puts the unit straight into the manager's list, whose order is the drawing order the batch
    // tests rely on. The list and the caller share ownership.
    std::shared_ptr<Unit> add(const std::shared_ptr<UnitAsset>& asset, glm::vec2 position) {
        auto unit = std::make_shared<Unit>(manager, asset, position);
        manager->elements.push_back(unit);
        return unit;
    }

    // Reads back the GL buffer rather than the manager's own array, so a value that was computed
    // but not uploaded makes the test fail.
    std::vector<float> uploadedVertices() { return readArrayBuffer(manager->drawing->vbo.getId()); }

    std::shared_ptr<Heightmap> terrain;
    std::shared_ptr<UnitManager> manager;
    std::shared_ptr<UnitAsset> assetA, assetB;
    Camera camera;
};

TEST_F(UnitDrawingGLTest, ConsecutiveUnitsOfOneTextureArrayFormOneBatch) {
    add(assetA, {1, 1});
    add(assetB, {2, 2});
    add(assetA, {3, 3});
    manager->update(0, &camera);
    // The second unit of assetA does not join the first, because assetB lies between them: batches
    // follow the list order and are not sorted by asset.
    EXPECT_EQ(manager->batchSizes, (std::vector<int>{1, 1, 1}));
    ASSERT_EQ(manager->batchAssets.size(), 3u);
    EXPECT_EQ(manager->batchAssets[0], assetA);
    EXPECT_EQ(manager->batchAssets[1], assetB);
    EXPECT_EQ(manager->batchAssets[2], assetA);

    manager->elements.clear();
    add(assetA, {1, 1});
    add(assetA, {2, 2});
    add(assetB, {3, 3});
    manager->update(0, &camera);
    EXPECT_EQ(manager->batchSizes, (std::vector<int>{2, 1}));
    manager->render(&camera);
}

TEST_F(UnitDrawingGLTest, UploadsFortyEightFloatsPerUnitAttributeByAttribute) {
    auto a = add(assetA, {5.5f, 5.5f});
    auto b = add(assetB, {2.25f, 3.5f});
    b->setCurrentTexture(0);
    manager->update(0, &camera);
    ASSERT_EQ(manager->quadCount, 2);
    const std::vector<float> data = uploadedVertices();
    ASSERT_EQ(data.size(), 96u);
    const std::size_t n = 2;
    const Unit* units[2] = {a.get(), b.get()};
    // Each attribute forms one block for the whole set of units: offsets, world positions, texture
    // coordinates, layers, normals, taking 12, 12, 8, 4 and 12 floats per unit. With two units the
    // blocks start at 0, 24, 48, 64 and 72 and end at 96.
    for (std::size_t j = 0; j < n; ++j) {
        const Unit& u = *units[j];
        for (int k = 0; k < 4; ++k) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(data[12 * j + 3 * k + c], u.cornerOffsets[k][c]);
                EXPECT_EQ(data[12 * n + 12 * j + 3 * k + c], u.cornerWorldPositions[k][c]);
                EXPECT_EQ(data[36 * n + 12 * j + 3 * k + c], u.cornerNormals[k][c]);
            }
            EXPECT_EQ(data[24 * n + 8 * j + 2 * k], u.cornerTexCoords[k].x);
            EXPECT_EQ(data[24 * n + 8 * j + 2 * k + 1], u.cornerTexCoords[k].y);
            EXPECT_EQ(data[32 * n + 4 * j + k], u.cornerLayers[k]);
        }
    }
    // Unit b stands on the raised vertex's cells: its anchor and its normals say so.
    EXPECT_EQ(data[12 * n + 12 + 2], terrain->getHeight({2.25f, 3.5f}));
    // Without this the height comparison above could pass with zero on both sides.
    EXPECT_GT(terrain->getHeight({2.25f, 3.5f}), 0.0f);
    expectNear(b->cornerNormals[0], terrain->getCellNormal({2.25f, 3.5f}));
    expectNear(a->cornerNormals[3], {0.0f, 0.0f, 1.0f});
    // The hotspot of a placeholder is the middle of its bottom edge.
    expectNear(a->cornerOffsets[0], {0.0f, 2.0f, 6.0f});
    expectNear(a->cornerOffsets[2], {0.0f, -2.0f, 0.0f});
}

// The position lies beyond the 8 by 8 terrain on both axes, where there is no cell to read: the
// normal falls back to straight up and the height to 0.
TEST_F(UnitDrawingGLTest, UnitsOutsideTheTerrainGetAnUpwardNormal) {
    auto outside = add(assetA, {-3.0f, 20.0f});
    manager->update(0, &camera);
    expectNear(outside->cornerNormals[1], {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(outside->cornerWorldPositions[0].z, 0.0f);
}

// Units keep the normal they read until their cell or the terrain's normals change: each of
// these changes must reach the buffer at the next frame.
TEST_F(UnitDrawingGLTest, NormalsFollowMovesTerrainEditsAndANewTerrain) {
    auto unit = add(assetA, {5.5f, 5.5f});
    manager->update(0, &camera);
    expectNear(unit->cornerNormals[0], {0.0f, 0.0f, 1.0f});

    unit->setPosition({2.25f, 3.5f});
    manager->update(0, &camera);
    const glm::vec3 raised = terrain->getCellNormal({2.25f, 3.5f});
    // Guards the test itself: if the slope were nearly level, a stale upward normal would pass the
    // next check.
    ASSERT_LT(raised.z, 0.99f);
    expectNear(unit->cornerNormals[2], raised);

    terrain->setHeight({2, 3}, 0.0f);
    // Vertices (2, 3) and (3, 4) are opposite corners of the cell the unit stands in. Moving the
    // bump between them changes the normal while the unit and its cell index stay put, so a check
    // for a changed cell alone would miss it.
    terrain->setHeight({3, 4}, 2.0f);
    terrain->update(0, nullptr);
    manager->update(0, &camera);
    const glm::vec3 edited = terrain->getCellNormal({2.25f, 3.5f});
    ASSERT_GT(glm::length(edited - raised), 0.1f);
    expectNear(unit->cornerNormals[1], edited);

    // Another terrain of the same size, flat: the same cell index now names a level cell.
    auto flat = std::make_shared<Heightmap>(nullptr, glm::ivec2(8, 8));
    flat->update(0, nullptr);
    manager->setHeightmap(flat);
    manager->update(0, &camera);
    expectNear(unit->cornerNormals[3], {0.0f, 0.0f, 1.0f});
    const std::vector<float> data = uploadedVertices();
    ASSERT_EQ(data.size(), 48u);
    // With one unit the normals start at float 36, so the z components sit at 38, 41, 44 and 47.
    // This confirms that the new normal reached the buffer and not just the unit.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(data[36 + 3 * k + 2], 1.0f, 1e-5f);
}

TEST_F(UnitDrawingGLTest, IndicesMakeTwoTrianglesPerQuad) {
    for (int i = 0; i < 3; ++i) add(assetA, {1.0f + i, 1.0f});
    manager->update(0, &camera);
    // The element buffer binding is part of the bound vertex array's state, so that array is
    // released first. Otherwise the bindings below would replace its index buffer and then clear
    // it.
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, manager->drawing->ibo.getId());
    std::vector<unsigned int> indices(18);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, 18 * sizeof(unsigned int), indices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Quad i uses vertices 4i to 4i + 3, and its two triangles share the diagonal from corner 0 to
    // corner 2. The third quad therefore starts at 8.
    EXPECT_EQ(indices, (std::vector<unsigned int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
}

TEST_F(UnitDrawingGLTest, AManagerWithoutUnitsUploadsAndDrawsNothing) {
    manager->update(0, &camera);
    EXPECT_EQ(manager->quadCount, 0);
    EXPECT_TRUE(manager->batchSizes.empty());
    EXPECT_TRUE(uploadedVertices().empty());
    // Has no expectation of its own: drawing with zero batches just has to complete.
    manager->render(&camera);
}

TEST_F(UnitDrawingGLTest, ACameraLookingStraightDownKeepsTheLastAngleAndFiniteQuads) {
    add(assetA, {1, 1});
    // This first frame stores the angle of 90 that the second frame, lacking a horizontal
    // direction, has to fall back on.
    manager->update(0, &camera);
    EXPECT_NEAR(manager->lastCameraAngle, 90.0f, 1e-4f);
    camera.currentDirection = glm::vec3(0.0f, 0.0f, -1.0f);
    camera.currentUpVector = glm::vec3(0.0f, 1.0f, 0.0f);
    manager->update(0, &camera);
    EXPECT_NEAR(manager->lastCameraAngle, 90.0f, 1e-4f);
    EXPECT_TRUE(isFinite(manager->lastBillboard));
    for (float v : manager->vertexData) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
