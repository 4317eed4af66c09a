// Ground cover: quads cut along the terrain's drawn triangles, by halving blocks of cells until
// each piece lies in one plane.
#include "units/ground_cover.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "terrain/terrain_grid.h"

namespace ground_cover {

namespace {

// Heights this close to a plane lie in it: float rounding.
constexpr float planeTolerance = 1.0e-4f;
// Pieces with less area than this (in square world units) draw no pixel: a quad's edge that
// runs along a cell's side leaves such slivers.
constexpr double minArea = 1.0e-9;

// A convex polygon of the ground plane.
struct Flat {
    std::array<glm::vec2, Piece::capacity> points{};
    int size = 0;
    void push(glm::vec2 p) {
        if (size < Piece::capacity) points[static_cast<std::size_t>(size++)] = p;
    }
    glm::vec2 operator[](int i) const { return points[static_cast<std::size_t>(i)]; }
};

// A plane of the terrain: the height at p is base + slope . (p - origin).
struct Plane {
    glm::vec2 origin{0.0f};
    float base = 0.0f;
    glm::vec2 slope{0.0f};
    float at(glm::vec2 p) const { return base + glm::dot(slope, p - origin); }
};

bool before(glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// The part of `poly` where side(p) <= 0, for a side that is linear in p. The point where an edge
// crosses is computed from the edge's lower end whichever way the edge runs, so that the two
// pieces on either side of a cut share their corners exactly; `snap` puts it on the line.
template <typename Side, typename Snap>
Flat clip(const Flat& poly, Side side, Snap snap) {
    Flat out;
    for (int i = 0; i < poly.size; ++i) {
        const glm::vec2 a = poly[i], b = poly[(i + 1) % poly.size];
        const float sa = side(a), sb = side(b);
        if (sa <= 0.0f) out.push(a);
        if ((sa < 0.0f && sb > 0.0f) || (sa > 0.0f && sb < 0.0f)) {
            const bool forward = before(a, b);
            const glm::vec2 low = forward ? a : b, high = forward ? b : a;
            const float sLow = forward ? sa : sb, sHigh = forward ? sb : sa;
            out.push(snap(low + (high - low) * (sLow / (sLow - sHigh))));
        }
    }
    if (out.size < 3) out.size = 0;
    return out;
}

// The part of `poly` on one side of the line where coordinate `axis` is `limit`.
Flat clipAxis(const Flat& poly, int axis, float limit, bool keepBelow) {
    return clip(
        poly, [=](glm::vec2 p) { return keepBelow ? p[axis] - limit : limit - p[axis]; },
        [=](glm::vec2 p) {
            p[axis] = limit;
            return p;
        });
}

// The part of `poly` on one side of the diagonal x + y = sum.
Flat clipDiagonal(const Flat& poly, float sum, bool keepBelow) {
    return clip(
        poly, [=](glm::vec2 p) { return keepBelow ? p.x + p.y - sum : sum - p.x - p.y; }, [](glm::vec2 p) { return p; });
}

double area(const Flat& poly) {
    double twice = 0.0;
    for (int i = 0; i < poly.size; ++i) {
        const glm::dvec2 a = poly[i], b = poly[(i + 1) % poly.size];
        twice += a.x * b.y - a.y * b.x;
    }
    return std::abs(twice) / 2.0;
}

void bounds(const Flat& poly, glm::vec2& low, glm::vec2& high) {
    low = high = poly[0];
    for (int i = 1; i < poly.size; ++i) {
        low = glm::min(low, poly[i]);
        high = glm::max(high, poly[i]);
    }
}

// Whether the vertices of the cells [lo, hi] lie within `tolerance` of one plane, and that
// plane, raised to the highest of them: the ground under the block is made of triangles between
// those vertices, so the plane lies on it or at most `tolerance` above it.
bool planar(const TerrainGrid& grid, glm::ivec2 lo, glm::ivec2 hi, float tolerance, Plane& plane) {
    const auto height = [&grid](int x, int y) { return grid.heightAt(x, y); };
    const glm::ivec2 end = hi + 1;
    const float h00 = height(lo.x, lo.y), h10 = height(end.x, lo.y);
    const float h01 = height(lo.x, end.y), h11 = height(end.x, end.y);
    const glm::vec2 span(end - lo);
    plane.origin = glm::vec2(lo);
    plane.base = h00;
    plane.slope = {(h10 - h00 + h11 - h01) / (2.0f * span.x), (h01 - h00 + h11 - h10) / (2.0f * span.y)};
    float lowest = 0.0f, highest = 0.0f;
    for (int x = lo.x; x <= end.x; ++x) {
        for (int y = lo.y; y <= end.y; ++y) {
            const float off = height(x, y) - plane.at(glm::vec2(x, y));
            lowest = std::min(lowest, off);
            highest = std::max(highest, off);
            if (highest - lowest > tolerance) return false;
        }
    }
    plane.base += highest;
    return true;
}

// The cells under the box [low, high] of the terrain's cells; false when the box is not
// wholly over the terrain.
bool cellsUnder(const TerrainGrid& grid, glm::vec2 low, glm::vec2 high, glm::ivec2& lo, glm::ivec2& hi) {
    const glm::ivec2 cells = grid.getNbCells();
    if (cells.x < 1 || cells.y < 1 || !(low.x >= 0.0f && low.y >= 0.0f && high.x <= float(cells.x) && high.y <= float(cells.y)))
        return false;
    lo = glm::clamp(glm::ivec2(glm::floor(low)), glm::ivec2(0), cells - 1);
    hi = glm::clamp(glm::ivec2(glm::ceil(high)) - 1, lo, cells - 1);
    return true;
}

// Cuts the part of a quad that lies over the terrain's cells.
class Cutter {
public:
    Cutter(const TerrainGrid& grid, std::vector<Piece>& pieces) : grid(grid), pieces(pieces) {}

    void lay(const Flat& poly) {
        glm::vec2 low, high;
        bounds(poly, low, high);
        const glm::ivec2 cells = grid.getNbCells();
        const double spanned = (std::ceil(double(high.x)) - std::floor(double(low.x))) *
                               (std::ceil(double(high.y)) - std::floor(double(low.y)));
        leafSide = spanned <= double(maxCells) ? 1 : static_cast<int>(std::ceil(std::sqrt(spanned / double(maxCells))));
        block(poly, glm::ivec2(0), cells - 1);
    }

    void emit(const Flat& poly, const Plane& plane) const {
        Piece piece;
        for (int i = 0; i < poly.size; ++i) piece.corners[static_cast<std::size_t>(i)] = glm::vec3(poly[i], plane.at(poly[i]));
        piece.size = poly.size;
        pieces.push_back(piece);
    }

private:
    float height(int x, int y) const { return grid.heightAt(x, y); }

    // One cell whose two triangles differ: a piece in each.
    void cell(const Flat& poly, glm::ivec2 c) const {
        const float h00 = height(c.x, c.y), h10 = height(c.x + 1, c.y);
        const float h01 = height(c.x, c.y + 1), h11 = height(c.x + 1, c.y + 1);
        const glm::vec2 origin(c);
        const float diagonal = static_cast<float>(c.x + c.y + 1);
        put(clipDiagonal(poly, diagonal, true), Plane{origin, h00, {h10 - h00, h01 - h00}});
        put(clipDiagonal(poly, diagonal, false), Plane{origin, h01 + h10 - h11, {h11 - h01, h11 - h10}});
    }

    void put(const Flat& poly, const Plane& plane) const {
        if (poly.size > 0 && area(poly) > minArea) emit(poly, plane);
    }

    // A block of uneven cells too small to halve within the budget: its corners at the ground's
    // height, the block's inside approximated.
    void approximate(const Flat& poly) const {
        Piece piece;
        const glm::ivec2 last = grid.getNbCells() - 1;
        for (int i = 0; i < poly.size; ++i) {
            const glm::vec2 p = poly[i];
            const int x = std::clamp(static_cast<int>(std::floor(p.x)), 0, last.x);
            const int y = std::clamp(static_cast<int>(std::floor(p.y)), 0, last.y);
            const float fx = p.x - static_cast<float>(x), fy = p.y - static_cast<float>(y);
            const float h = (height(x, y) * (1.0f - fx) + height(x + 1, y) * fx) * (1.0f - fy) +
                            (height(x, y + 1) * (1.0f - fx) + height(x + 1, y + 1) * fx) * fy;
            piece.corners[static_cast<std::size_t>(i)] = glm::vec3(p, h);
        }
        piece.size = poly.size;
        pieces.push_back(piece);
    }

    // `poly` lies within the cells [lo, hi].
    void block(const Flat& poly, glm::ivec2 lo, glm::ivec2 hi) const {
        if (poly.size == 0 || !(area(poly) > minArea)) return;
        glm::vec2 low, high;
        bounds(poly, low, high);
        // The cells the piece reaches, within the block.
        const glm::ivec2 first = glm::clamp(glm::ivec2(glm::floor(low)), lo, hi);
        lo = first;
        hi = glm::clamp(glm::ivec2(glm::ceil(high)) - 1, first, hi);
        Plane plane;
        if (planar(grid, lo, hi, planeTolerance, plane)) return emit(poly, plane);
        if (lo == hi) return cell(poly, lo);
        const glm::ivec2 size = hi - lo + 1;
        if (size.x <= leafSide && size.y <= leafSide) return approximate(poly);
        const int axis = size.x >= size.y ? 0 : 1;
        const int middle = lo[axis] + size[axis] / 2;
        glm::ivec2 firstHigh = hi, secondLow = lo;
        firstHigh[axis] = middle - 1;
        secondLow[axis] = middle;
        block(clipAxis(poly, axis, static_cast<float>(middle), true), lo, firstHigh);
        block(clipAxis(poly, axis, static_cast<float>(middle), false), secondLow, hi);
    }

    const TerrainGrid& grid;
    std::vector<Piece>& pieces;
    int leafSide = 1;
};

// Band 0 is below 0 along `axis`, band 1 between 0 and `extent`, band 2 beyond `extent`.
Flat band(const Flat& poly, int axis, int which, float extent) {
    if (which == 0) return clipAxis(poly, axis, 0.0f, true);
    if (which == 2) return clipAxis(poly, axis, extent, false);
    return clipAxis(clipAxis(poly, axis, 0.0f, false), axis, extent, true);
}

float groundHeight(const TerrainGrid& grid, glm::vec2 p) {
    const glm::ivec2 cells = grid.getNbCells();
    if (!(p.x >= 0.0f && p.y >= 0.0f && p.x <= float(cells.x) && p.y <= float(cells.y)) || cells.x < 1 || cells.y < 1)
        return 0.0f;
    const int x = std::min(static_cast<int>(p.x), cells.x - 1), y = std::min(static_cast<int>(p.y), cells.y - 1);
    const float fx = p.x - static_cast<float>(x), fy = p.y - static_cast<float>(y);
    const float h00 = grid.heightAt(x, y), h10 = grid.heightAt(x + 1, y);
    const float h01 = grid.heightAt(x, y + 1), h11 = grid.heightAt(x + 1, y + 1);
    if (fx + fy <= 1.0f) return h00 + (h10 - h00) * fx + (h01 - h00) * fy;
    return h01 + h10 - h11 + (h11 - h01) * fx + (h11 - h10) * fy;
}

void cut(const TerrainGrid& grid, const Quad& quad, std::vector<Piece>& pieces) {
    Flat poly;
    for (glm::vec2 p : quad) poly.push(p);
    if (!(area(poly) > minArea)) return;
    Cutter cutter(grid, pieces);
    const glm::vec2 extent(grid.getNbCells());
    const bool anyCell = extent.x > 0.0f && extent.y > 0.0f;
    glm::vec2 low, high;
    bounds(poly, low, high);
    if (anyCell && low.x >= 0.0f && low.y >= 0.0f && high.x <= extent.x && high.y <= extent.y) return cutter.lay(poly);
    // Partly off the terrain: the part over it is cut, the rest lies flat at height 0.
    for (int bx = 0; bx < 3; ++bx) {
        const Flat column = band(poly, 0, bx, extent.x);
        for (int by = 0; by < 3 && column.size > 0; ++by) {
            const Flat part = band(column, 1, by, extent.y);
            if (part.size == 0 || !(area(part) > minArea)) continue;
            if (bx == 1 && by == 1 && anyCell)
                cutter.lay(part);
            else
                cutter.emit(part, Plane{});
        }
    }
}

// The quad drawn whole: two triangles from its first corner, at the ground's height at its corners.
struct WholeQuad {
    std::array<glm::vec3, 4> corners;
    // The height of the quad's surface over p, on the triangle (0, 1, 2) or (0, 2, 3).
    float heightAt(glm::vec2 p) const {
        const glm::vec2 from(corners[0]), diagonal = glm::vec2(corners[2]) - from;
        const auto side = [&](glm::vec2 q) { return diagonal.x * (q.y - from.y) - diagonal.y * (q.x - from.x); };
        // On corner 1's side of the diagonal, or on it.
        const bool first = side(p) * side(glm::vec2(corners[1])) >= 0.0f;
        return planeHeight(corners[0], corners[first ? 1 : 2], corners[first ? 2 : 3], p);
    }
    static float planeHeight(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 p) {
        const glm::vec3 n = glm::cross(b - a, c - a);
        return a.z - (n.x * (p.x - a.x) + n.y * (p.y - a.y)) / n.z;
    }
};

// Whether the quad drawn whole lies within `tolerance` of the ground under it, whose exact pieces
// are those of `pieces` from `first` on. The difference of
// the two is linear on each exact piece and each of the quad's triangles, so its extremes are at
// the pieces' corners and where their edges cross the quad's diagonal.
bool fits(const TerrainGrid& grid, const WholeQuad& whole, const std::vector<Piece>& pieces, std::size_t first,
          float tolerance) {
    const glm::vec3 a = whole.corners[0], b = whole.corners[1], c = whole.corners[2];
    if (std::abs(glm::cross(b - a, c - a).z) < 1.0e-12f) return false;
    const glm::vec2 from(whole.corners[0]), diagonal = glm::vec2(whole.corners[2]) - from;
    const auto side = [&](glm::vec2 p) { return diagonal.x * (p.y - from.y) - diagonal.y * (p.x - from.x); };
    const auto close = [&](glm::vec2 p) { return std::abs(groundHeight(grid, p) - whole.heightAt(p)) <= tolerance; };
    for (std::size_t k = first; k < pieces.size(); ++k) {
        const Piece& piece = pieces[k];
        for (int i = 0; i < piece.size; ++i) {
            const glm::vec2 p(piece.corners[static_cast<std::size_t>(i)]);
            const glm::vec2 q(piece.corners[static_cast<std::size_t>((i + 1) % piece.size)]);
            if (!close(p)) return false;
            const float sp = side(p), sq = side(q);
            if ((sp < 0.0f && sq > 0.0f) || (sp > 0.0f && sq < 0.0f)) {
                if (!close(p + (q - p) * (sp / (sp - sq)))) return false;
            }
        }
    }
    return true;
}

// The quads drawn whole into `out`, when every one of them lies within `tolerance` of the ground;
// the exact pieces it cut the quads into on the way into `exact`.
bool wholeFits(const TerrainGrid& grid, const std::vector<Quad>& quads, float tolerance, std::vector<Piece>& out,
               std::vector<Piece>& exact) {
    for (const Quad& quad : quads) {
        WholeQuad whole;
        for (std::size_t i = 0; i < 4; ++i) whole.corners[i] = glm::vec3(quad[i], groundHeight(grid, quad[i]));
        Flat poly;
        for (glm::vec2 p : quad) poly.push(p);
        if (!(area(poly) > minArea)) return false;
        // Ground and quad both lie between the planes around the vertices under the quad, so a
        // quad over ground this even needs no cut to be measured.
        glm::vec2 low, high;
        bounds(poly, low, high);
        glm::ivec2 lo, hi;
        Plane around;
        if (!cellsUnder(grid, low, high, lo, hi) || !planar(grid, lo, hi, tolerance, around)) {
            const std::size_t first = exact.size();
            cut(grid, quad, exact);
            if (!fits(grid, whole, exact, first, tolerance)) return false;
        }
        Piece piece;
        std::copy(whole.corners.begin(), whole.corners.end(), piece.corners.begin());
        piece.size = 4;
        out.push_back(piece);
    }
    return true;
}

}  // namespace

void cover(const TerrainGrid& grid, const std::vector<std::vector<Quad>>& choices, float tolerance,
           const std::function<void(const Piece&)>& piece) {
    if (choices.empty()) return;
    // Kept from one call to the next: the overlay lays the shapes that follow units every frame.
    thread_local std::vector<Piece> pieces, exact;
    bool fitted = false;
    for (std::size_t c = 0; c < choices.size() && !fitted; ++c) {
        pieces.clear();
        exact.clear();
        fitted = wholeFits(grid, choices[c], tolerance, pieces, exact);
    }
    if (!fitted) {
        pieces.clear();
        for (const Quad& quad : choices.front()) cut(grid, quad, pieces);
    }
    for (const Piece& p : pieces) piece(p);
}

}  // namespace ground_cover
