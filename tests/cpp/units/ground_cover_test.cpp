// Ground cover against the terrain's own mesh (the triangles terrain_mesh builds for drawing):
// on uneven ground every exact piece lies inside one drawn triangle and in its plane, and the
// pieces cover the quad once; on flat or evenly sloping ground, and on gentle curves within the
// tolerance, the quad comes back whole; off the terrain the ground is flat at height 0.
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "terrain/terrain_grid.h"
#include "terrain/terrain_mesh.h"
#include "units/ground_cover.h"

namespace {

using ground_cover::Piece;
using ground_cover::Quad;

struct Triangle {
    glm::vec3 a, b, c;
};

// The triangles the terrain draws, read from its mesh.
std::vector<Triangle> drawnTriangles(const TerrainGrid& grid) {
    std::vector<Triangle> triangles;
    for (const TerrainChunk& chunk : terrain_mesh::layOutChunks(grid)) {
        std::vector<float> positions;
        terrain_mesh::buildPositions(grid, chunk, positions);
        for (std::size_t i = 0; i + 9 <= positions.size(); i += 9) {
            const float* p = &positions[i];
            triangles.push_back({{p[0], p[1], p[2]}, {p[3], p[4], p[5]}, {p[6], p[7], p[8]}});
        }
    }
    return triangles;
}

// Barycentric coordinates of p in the triangle seen from above.
glm::vec3 barycentric(const Triangle& t, glm::vec2 p) {
    const glm::vec2 a(t.a), b(t.b), c(t.c);
    const float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
    const float u = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / d;
    const float v = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / d;
    return {u, v, 1.0f - u - v};
}

float area(const Piece& piece) {
    double twice = 0.0;
    for (int i = 0; i < piece.size; ++i) {
        const glm::vec3 a = piece.corners[i], b = piece.corners[(i + 1) % piece.size];
        twice += double(a.x) * b.y - double(a.y) * b.x;
    }
    return static_cast<float>(std::abs(twice) / 2.0);
}

std::vector<Piece> coverChoosing(const TerrainGrid& grid, const std::vector<std::vector<Quad>>& choices, float tolerance) {
    std::vector<Piece> pieces;
    ground_cover::cover(grid, choices, tolerance, [&](const Piece& p) { pieces.push_back(p); });
    return pieces;
}

std::vector<Piece> cover(const TerrainGrid& grid, const std::vector<Quad>& quads, float tolerance) {
    return coverChoosing(grid, {quads}, tolerance);
}

TerrainGrid bumpyGrid(int cells, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> height(-1.0f, 1.0f);
    std::vector<float> heights(static_cast<std::size_t>((cells + 1) * (cells + 1)));
    for (float& h : heights) h = height(random);
    return TerrainGrid({cells, cells}, heights);
}

// A rectangle turned by `angle` around `centre`.
Quad turnedRect(glm::vec2 centre, glm::vec2 half, float angle) {
    const glm::vec2 u(std::cos(angle), std::sin(angle)), v(-u.y, u.x);
    return {centre - u * half.x - v * half.y, centre + u * half.x - v * half.y, centre + u * half.x + v * half.y,
            centre - u * half.x + v * half.y};
}

TEST(GroundCover, OnUnevenGroundEveryPieceLiesInOneDrawnTriangle) {
    const TerrainGrid grid = bumpyGrid(12, 3);
    const std::vector<Triangle> triangles = drawnTriangles(grid);
    for (const Quad& quad : {turnedRect({6.3f, 5.1f}, {3.7f, 0.35f}, 0.6f), turnedRect({4.0f, 7.5f}, {1.2f, 1.2f}, 0.0f),
                             turnedRect({8.0f, 3.0f}, {2.5f, 1.0f}, 2.2f)}) {
        const std::vector<Piece> pieces = cover(grid, {quad}, 0.0f);
        ASSERT_GT(pieces.size(), 4u);
        float total = 0.0f;
        for (const Piece& piece : pieces) {
            total += area(piece);
            glm::vec2 centroid(0.0f);
            for (int i = 0; i < piece.size; ++i) centroid += glm::vec2(piece.corners[i]);
            centroid /= static_cast<float>(piece.size);
            const Triangle* home = nullptr;
            for (const Triangle& t : triangles) {
                const glm::vec3 w = barycentric(t, centroid);
                if (w.x > 0.0f && w.y > 0.0f && w.z > 0.0f) home = &t;
            }
            ASSERT_NE(home, nullptr);
            for (int i = 0; i < piece.size; ++i) {
                const glm::vec3 corner = piece.corners[i];
                const glm::vec3 w = barycentric(*home, glm::vec2(corner));
                EXPECT_GT(std::min({w.x, w.y, w.z}), -1.0e-4f);
                EXPECT_NEAR(corner.z, w.x * home->a.z + w.y * home->b.z + w.z * home->c.z, 1.0e-4f);
            }
        }
        const Piece whole{{glm::vec3(quad[0], 0), glm::vec3(quad[1], 0), glm::vec3(quad[2], 0), glm::vec3(quad[3], 0)}, 4};
        EXPECT_NEAR(total, area(whole), 1.0e-3f);
    }
}

TEST(GroundCover, OnFlatGroundOrAnEvenSlopeAQuadIsOnePiece) {
    const int cells = 40;
    std::vector<float> flat(static_cast<std::size_t>((cells + 1) * (cells + 1)), 2.5f), slope(flat.size());
    for (int x = 0; x <= cells; ++x)
        for (int y = 0; y <= cells; ++y) slope[static_cast<std::size_t>(x * (cells + 1) + y)] = 0.5f * x - 0.25f * y;
    // A long line across the whole terrain, and a square around a ring.
    const Quad line = turnedRect({20.0f, 20.0f}, {18.0f, 0.1f}, 0.7f), square = turnedRect({7.5f, 30.2f}, {0.7f, 0.7f}, 0.0f);
    for (const auto& heights : {flat, slope}) {
        const TerrainGrid grid({cells, cells}, heights);
        for (const Quad& quad : {line, square}) {
            const std::vector<Piece> pieces = cover(grid, {quad}, 0.0f);
            ASSERT_EQ(pieces.size(), 1u);
            ASSERT_EQ(pieces[0].size, 4);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(glm::vec2(pieces[0].corners[i]), quad[static_cast<std::size_t>(i)]);
                EXPECT_NEAR(pieces[0].corners[i].z, grid.getHeight(quad[static_cast<std::size_t>(i)]), 1.0e-4f);
            }
        }
    }
}

TEST(GroundCover, TheToleranceKeepsQuadsOnGentleCurvesWholeAndAllOrNoneOfOneCall) {
    const int cells = 16;
    std::vector<float> heights(static_cast<std::size_t>((cells + 1) * (cells + 1)));
    // A bowl: heights 0.01 * (x - 8)^2, curving gently.
    for (int x = 0; x <= cells; ++x)
        for (int y = 0; y <= cells; ++y) heights[static_cast<std::size_t>(x * (cells + 1) + y)] = 0.01f * (x - 8) * (x - 8);
    const TerrainGrid grid({cells, cells}, heights);
    const Quad near = turnedRect({8.0f, 8.0f}, {1.5f, 0.2f}, 0.0f), far = turnedRect({8.0f, 4.0f}, {7.5f, 0.2f}, 0.0f);
    // Over 3 cells the bowl strays 0.01 * 1.5^2 from the chord; over 15 cells, 0.56.
    EXPECT_EQ(cover(grid, {near}, 0.03f).size(), 1u);
    EXPECT_GT(cover(grid, {near}, 0.0f).size(), 1u);
    EXPECT_GT(cover(grid, {far}, 0.03f).size(), 1u);
    // Quads of one call are whole only together, so that the edges they share meet.
    EXPECT_GT(cover(grid, {near, far}, 0.03f).size(), 2u);
    EXPECT_EQ(cover(grid, {near, near}, 0.03f).size(), 2u);
    // The first choice that fits whole: the long quad in eight parts of 1.9 cells.
    std::vector<Quad> parts;
    for (int i = 0; i < 8; ++i) parts.push_back(turnedRect({0.5f + 1.875f * (i + 0.5f), 4.0f}, {0.9375f, 0.2f}, 0.0f));
    const std::vector<Piece> chosen = coverChoosing(grid, {{far}, parts}, 0.03f);
    ASSERT_EQ(chosen.size(), 8u);
    for (const Piece& piece : chosen) EXPECT_EQ(piece.size, 4);
    // None fits: the first choice cut exactly.
    EXPECT_EQ(coverChoosing(grid, {{far}, parts}, 0.001f).size(), cover(grid, {far}, 0.0f).size());
}

TEST(GroundCover, OffTheTerrainTheGroundIsFlatAtHeightZero) {
    const TerrainGrid grid = bumpyGrid(6, 5);
    const Quad quad = turnedRect({5.5f, 3.0f}, {2.0f, 1.0f}, 0.3f);
    float total = 0.0f;
    int outside = 0;
    for (const Piece& piece : cover(grid, {quad}, 0.0f)) {
        total += area(piece);
        glm::vec2 centroid(0.0f);
        for (int i = 0; i < piece.size; ++i) centroid += glm::vec2(piece.corners[i]);
        if (centroid.x / static_cast<float>(piece.size) <= 6.0f) continue;
        ++outside;
        for (int i = 0; i < piece.size; ++i) {
            EXPECT_GE(piece.corners[i].x, 6.0f);
            EXPECT_EQ(piece.corners[i].z, 0.0f);
        }
    }
    EXPECT_GT(outside, 0);
    EXPECT_NEAR(total, 8.0f, 1.0e-3f);
    // Wholly off it: one flat piece.
    const std::vector<Piece> away = cover(grid, {turnedRect({-20.0f, 3.0f}, {2.0f, 1.0f}, 0.3f)}, 0.0f);
    ASSERT_EQ(away.size(), 1u);
    EXPECT_EQ(away[0].corners[2].z, 0.0f);
}

TEST(GroundCover, AQuadLargerThanTheBudgetGetsCoarserNotEndless) {
    const TerrainGrid grid = bumpyGrid(400, 9);
    const std::vector<Piece> pieces = cover(grid, {turnedRect({200.0f, 200.0f}, {200.0f, 200.0f}, 0.0f)}, 0.0f);
    EXPECT_LE(pieces.size(), static_cast<std::size_t>(2 * ground_cover::maxCells));
    float total = 0.0f;
    for (const Piece& piece : pieces) total += area(piece);
    EXPECT_NEAR(total, 400.0f * 400.0f, 1.0f);
}

}  // namespace
