// WorldOverlay: the shapes scripts add, their checks, their expiry, and their drawing.
#include "units/world_overlay.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>

#include "core/window.h"
#include "graphics/camera.h"
#include "graphics/program.h"
#include "terrain/heightmap.h"
#include "units/unit.h"

namespace {

// Keeps the shapes scripts add in one list, turns them into triangle meshes and draws those with
// one shared program. The add methods check their arguments, fill a Shape and pass it to add().
// update() drops finished shapes, lays the fixed mesh again when it is stale, gathers the shapes
// that follow units, then fills the window's label list with text; render() uploads and draws what
// the last update() laid. Times are simulated milliseconds, and an infinite expiry marks a shape
// that stays, so comparisons and minimums need no special case.
constexpr double never = std::numeric_limits<double>::infinity();

std::string prefix(const char* method) { return std::string("WorldOverlay.") + method + ": "; }

bool finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void requireFinitePoint(glm::vec2 p, const char* method, const char* what) {
    if (!finite(p)) throw std::invalid_argument(prefix(method) + what + " must be finite");
}

void requirePositive(float value, const char* method, const char* what, const char* unit) {
    if (!std::isfinite(value) || !(value > 0.0f))
        throw std::invalid_argument(prefix(method) + what + " must be a positive finite number of " + unit);
}

// Zero passes here, unlike in requirePositive: a ring of inner radius 0 is a full disc, the same
// Annulus that addCircle lays.
void requireRadius(float value, const char* method, const char* what) {
    if (!std::isfinite(value) || value < 0.0f)
        throw std::invalid_argument(prefix(method) + what + " must be a finite number of world units, not negative");
}

void requireTextSize(float sizePx, const char* method) {
    // The limit is also written out in the message below: changing maxTextSize means changing that
    // text too.
    if (!std::isfinite(sizePx) || sizePx < 0.0f || sizePx > WorldOverlay::maxTextSize)
        throw std::invalid_argument(prefix(method) +
                                    "the size must be 0 (the interface's font size) or a positive number of pixels up to 256");
}

// A double in float's range: converting one outside it is undefined.
float clampedFloat(double value) { return static_cast<float>(std::clamp(value, -double(FLT_MAX), double(FLT_MAX))); }

// A pixel coordinate far outside any window, but one an int holds.
int clampedPixel(double value) { return static_cast<int>(std::lround(std::clamp(value, -1.0e6, 1.0e6))); }

// The program every overlay shares: the attribute numbers below are its layout.
Program& overlayProgram() {
    // Made on the first call and kept. render() is the only caller, and gets here only after
    // hasScreen(), so a windowless run does not build the program.
    static SharedProgram program("overlay.vert", "overlay.frag");
    return program.get();
}

}  // namespace

WorldOverlay::MeshBuffers::MeshBuffers() {
    // Bound first because the attribute pointers and the index buffer binding below are recorded
    // in the vertex array bound at that time.
    glBindVertexArray(vao.getId());
    glBindBuffer(GL_ARRAY_BUFFER, vbo.getId());
    // Bound while the vertex array is: the array keeps it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo.getId());
    const auto stride = static_cast<GLsizei>(sizeof(OverlayVertex));
    auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(OverlayVertex, world)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(OverlayVertex, pixel)));
    // Normalized: a byte of 255 reaches the shader as 1.0 and one of 51 as 0.2.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(OverlayVertex, color)));
    // Two consecutive floats are read from the offset of expiry, so the layout of OverlayVertex at
    // that place must match.
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(OverlayVertex, expiry)));
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(OverlayVertex, screen)));
    glVertexAttribPointer(5, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(OverlayVertex, ring)));
    for (GLuint i = 0; i < 6; ++i) glEnableVertexAttribArray(i);
    // Unbound before the index buffer: releasing that buffer while the array is still bound would
    // take it out of the array, and glDrawElements would have no indices.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void WorldOverlay::MeshBuffers::upload(const OverlayMesh& mesh) {
    const auto vBytes = static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(OverlayVertex));
    const auto iBytes = static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t));
    // Storage that fits is written over; a larger one is allocated at twice the need, so that a
    // mesh growing shape by shape does not reallocate every frame.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, vbo.getId());
    // Needing 1000 bytes allocates 2000; a later mesh of 1500 fits, one of 2100 allocates 4200.
    // The storage does not shrink. Starting from -1, even an empty mesh passes this test once and
    // gets a store of size 0.
    if (vBytes > vertexBytes) {
        vertexBytes = 2 * vBytes;
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, nullptr, GL_DYNAMIC_DRAW);
    }
    if (vBytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, vBytes, mesh.vertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The index buffer binding belongs to the vertex array, hence the array unbound above:
    // otherwise the release at the end would strip whichever array was bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo.getId());
    if (iBytes > indexBytes) {
        indexBytes = 2 * iBytes;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, nullptr, GL_DYNAMIC_DRAW);
    }
    if (iBytes > 0) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, iBytes, mesh.indices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

WorldOverlay::WorldOverlay(std::shared_ptr<Window> window, std::shared_ptr<Heightmap> terrain)
    : Component(std::move(window)), heightmap(std::move(terrain)), nextExpiryMs(never) {
    // Tested on the member, because the parameter has already been moved from.
    if (!heightmap) throw std::invalid_argument("Invalid Heightmap object");
}

// Simulated milliseconds, or 0 without a window: a 5-second shape added then expires at 5000. The
// cast is there only to call getWindow() from a const method.
double WorldOverlay::now() const {
    const auto window = const_cast<WorldOverlay*>(this)->getWindow();
    return window ? static_cast<double>(window->simulationTime) : 0.0;
}

// A shape that stays keeps lifetimeSeconds at 0, which paintOf() and fillLabels() read as "does
// not fade". Throws before anything is added, so a refused lifetime leaves the overlay as it was.
WorldOverlay::Shape WorldOverlay::newShape(const char* method, Kind kind, Color color, std::optional<float> lifetime) const {
    Shape shape;
    shape.kind = kind;
    shape.color = color;
    shape.expiryMs = never;
    if (lifetime) {
        if (!std::isfinite(*lifetime) || !(*lifetime > 0.0f))
            throw std::invalid_argument(prefix(method) + "the lifetime must be a positive finite number of seconds, or None");
        shape.lifetimeSeconds = *lifetime;
        // Summed in double: at simulation time 12000, a lifetime of 2.5 seconds gives an expiry of
        // 14500.
        shape.expiryMs = now() + 1000.0 * static_cast<double>(*lifetime);
    }
    return shape;
}

WorldOverlay::Shape WorldOverlay::followingShape(const char* method, const std::shared_ptr<Unit>& unit, Kind kind,
                                                 Color color, std::optional<float> lifetime) const {
    if (!unit) throw std::invalid_argument("Invalid Unit object");
    if (unit->isDeleted()) throw std::invalid_argument(prefix(method) + "the unit is deleted");
    Shape shape = newShape(method, kind, color, lifetime);
    // Held weakly, so a shape does not keep its unit alive. followsUnit is what later tells a
    // shape whose unit is gone from one that had none.
    shape.unit = unit;
    shape.followsUnit = true;
    return shape;
}

// The one place where ids are given out, reached only after the checks have passed. Appending
// keeps the list sorted by id, which indexOf() relies on. The minimum keeps nextExpiryMs no later
// than the expiry of any shape in the list.
WorldOverlay::ShapeId WorldOverlay::add(Shape shape) {
    shape.id = ++lastId;
    nextExpiryMs = std::min(nextExpiryMs, shape.expiryMs);
    shapes.push_back(std::move(shape));
    fixedMeshStale = true;
    return lastId;
}

WorldOverlay::ShapeId WorldOverlay::addLine(glm::vec2 from, glm::vec2 to, Color color, float width,
                                            std::optional<float> lifetime) {
    return addRibbon("addLine", {from, to}, color, width, false, lifetime);
}

WorldOverlay::ShapeId WorldOverlay::addPolyline(const std::vector<glm::vec2>& points, Color color, float width, bool closed,
                                                std::optional<float> lifetime) {
    return addRibbon("addPolyline", points, color, width, closed, lifetime);
}

// Points and width are checked before newShape() checks the lifetime, and add() comes last, so an
// exception from a check leaves no half-made shape behind.
WorldOverlay::ShapeId WorldOverlay::addRibbon(const char* method, const std::vector<glm::vec2>& points, Color color,
                                              float width, bool closed, std::optional<float> lifetime) {
    if (points.size() < 2) throw std::invalid_argument(prefix(method) + "a polyline needs at least 2 points");
    for (glm::vec2 p : points) requireFinitePoint(p, method, "the points");
    requirePositive(width, method, "the width", "world units");
    Shape shape = newShape(method, Kind::Ribbon, color, lifetime);
    shape.points = points;
    shape.closed = closed;
    shape.width = width;
    return add(std::move(shape));
}

WorldOverlay::ShapeId WorldOverlay::addCircle(glm::vec2 centre, float radius, Color color, std::optional<float> lifetime) {
    requireFinitePoint(centre, "addCircle", "the centre");
    requireRadius(radius, "addCircle", "the radius");
    Shape shape = newShape("addCircle", Kind::Annulus, color, lifetime);
    shape.centre = centre;
    // inner stays 0, which makes the annulus a full disc.
    shape.outer = radius;
    return add(std::move(shape));
}

WorldOverlay::ShapeId WorldOverlay::addCircle(const std::shared_ptr<Unit>& unit, float radius, Color color,
                                              std::optional<float> lifetime) {
    requireRadius(radius, "addCircle", "the radius");
    // centre is left unset: rebuildFollowingMesh() passes the unit's current position to
    // layShape() in its place.
    Shape shape = followingShape("addCircle", unit, Kind::Annulus, color, lifetime);
    shape.outer = radius;
    return add(std::move(shape));
}

namespace {

void requireRadii(float inner, float outer) {
    requireRadius(inner, "addRing", "the inner radius");
    requireRadius(outer, "addRing", "the outer radius");
    // Compared only once both are known to be finite. Equal radii are accepted.
    if (inner > outer) throw std::invalid_argument(prefix("addRing") + "the inner radius must not exceed the outer radius");
}

}  // namespace

WorldOverlay::ShapeId WorldOverlay::addRing(glm::vec2 centre, float innerRadius, float outerRadius, Color color,
                                            std::optional<float> lifetime) {
    requireFinitePoint(centre, "addRing", "the centre");
    requireRadii(innerRadius, outerRadius);
    Shape shape = newShape("addRing", Kind::Annulus, color, lifetime);
    shape.centre = centre;
    shape.inner = innerRadius;
    shape.outer = outerRadius;
    return add(std::move(shape));
}

WorldOverlay::ShapeId WorldOverlay::addRing(const std::shared_ptr<Unit>& unit, float innerRadius, float outerRadius,
                                            Color color, std::optional<float> lifetime) {
    requireRadii(innerRadius, outerRadius);
    Shape shape = followingShape("addRing", unit, Kind::Annulus, color, lifetime);
    shape.inner = innerRadius;
    shape.outer = outerRadius;
    return add(std::move(shape));
}

WorldOverlay::ShapeId WorldOverlay::addMarker(glm::vec2 position, Color color, float sizePx, std::optional<float> lifetime) {
    requireFinitePoint(position, "addMarker", "the position");
    requirePositive(sizePx, "addMarker", "the size", "pixels");
    Shape shape = newShape("addMarker", Kind::Marker, color, lifetime);
    shape.centre = position;
    shape.sizePx = sizePx;
    return add(std::move(shape));
}

WorldOverlay::ShapeId WorldOverlay::addScreenRect(glm::ivec4 rect, Color color, bool filled, float thickness,
                                                  std::optional<float> lifetime) {
    if (rect.z < 0 || rect.w < 0)
        throw std::invalid_argument(prefix("addScreenRect") + "the width and height must not be negative");
    // Checked for a filled rectangle too, so a thickness of 0 is refused even where no outline is
    // drawn.
    requirePositive(thickness, "addScreenRect", "the thickness", "pixels");
    Shape shape = newShape("addScreenRect", Kind::ScreenRect, color, lifetime);
    shape.rect = glm::vec4(rect);
    shape.filled = filled;
    shape.width = thickness;
    return add(std::move(shape));
}

WorldOverlay::ShapeId WorldOverlay::addText(glm::vec2 position, const std::string& text, Color color, float sizePx,
                                            std::optional<float> lifetime) {
    requireFinitePoint(position, "addText", "the position");
    requireTextSize(sizePx, "addText");
    Shape shape = newShape("addText", Kind::WorldText, color, lifetime);
    shape.centre = position;
    shape.text = text;
    shape.sizePx = sizePx;
    return add(std::move(shape));
}

WorldOverlay::ShapeId WorldOverlay::addScreenText(glm::ivec2 pixel, const std::string& text, Color color, float sizePx,
                                                  std::optional<float> lifetime) {
    requireTextSize(sizePx, "addScreenText");
    Shape shape = newShape("addScreenText", Kind::ScreenText, color, lifetime);
    // The pixel shares the field that holds a ground point for other kinds; the shape's kind tells
    // fillLabels() which of the two it is.
    shape.centre = glm::vec2(pixel);
    shape.text = text;
    shape.sizePx = sizePx;
    return add(std::move(shape));
}

std::size_t WorldOverlay::indexOf(ShapeId id) const {
    // Ids grow with every add and shapes keep their order: the list is sorted by id.
    const auto found = std::lower_bound(shapes.begin(), shapes.end(), id, [](const Shape& s, ShapeId i) { return s.id < i; });
    // The search gives the first id not below the one asked for, which may be another shape's:
    // with ids 1 and 3 left, asking for 2 finds 3, and the comparison turns that into "none".
    return found != shapes.end() && found->id == id ? static_cast<std::size_t>(found - shapes.begin()) : shapes.size();
}

bool WorldOverlay::remove(ShapeId id) {
    const std::size_t index = indexOf(id);
    if (index == shapes.size()) return false;
    // nextExpiryMs is not raised here. It may then be earlier than any remaining expiry, which
    // costs one needless pass in dropFinished(), where it is computed afresh.
    shapes.erase(shapes.begin() + static_cast<std::ptrdiff_t>(index));
    fixedMeshStale = true;
    return true;
}

void WorldOverlay::clear() {
    shapes.clear();
    // lastId is left alone, so ids handed out before the clear are not given to new shapes.
    nextExpiryMs = never;
    fixedMeshStale = true;
}

bool WorldOverlay::contains(ShapeId id) const { return indexOf(id) != shapes.size(); }

void WorldOverlay::dropFinished(bool units) {
    const double time = now();
    // A simulation step usually ends here after one comparison. With units set the list is walked
    // regardless, since a unit's deletion has no time known in advance.
    if (!units && time < nextExpiryMs) return;
    const std::size_t before = shapes.size();
    shapes.erase(std::remove_if(shapes.begin(), shapes.end(),
                                [&](const Shape& s) {
                                    // The end itself counts as over: a shape with expiry 14500
                                    // goes at time 14500.
                                    if (time >= s.expiryMs) return true;
                                    if (!units || !s.followsUnit) return false;
                                    const auto unit = s.unit.lock();
                                    return !unit || unit->isDeleted();
                                }),
                 shapes.end());
    // Computed again from the survivors, because the shape that held the minimum may be among
    // those just dropped.
    nextExpiryMs = never;
    for (const Shape& s : shapes) nextExpiryMs = std::min(nextExpiryMs, s.expiryMs);
    if (shapes.size() != before) fixedMeshStale = true;
}

void WorldOverlay::updateSimulation(int) { dropFinished(false); }

OverlayPaint WorldOverlay::paintOf(const Shape& shape) const {
    OverlayPaint paint;
    paint.color = shape.color;
    if (shape.lifetimeSeconds > 0.0f) {
        // In seconds and clamped like the "now" uniform that render() sets, so that the two can be
        // compared.
        paint.expiry = clampedFloat(shape.expiryMs / 1000.0);
        paint.lifetime = shape.lifetimeSeconds;
    }
    return paint;
}

// The centre is a parameter because a following shape is laid at its unit's position, not at
// shape.centre. Ribbons and screen rectangles ignore it. Text yields no triangles; fillLabels()
// handles it.
void WorldOverlay::layShape(OverlayMesh& mesh, const Shape& shape, glm::vec2 centre) const {
    const TerrainGrid& ground = heightmap->grid();
    const OverlayPaint paint = paintOf(shape);
    switch (shape.kind) {
        case Kind::Ribbon: mesh.addRibbon(ground, shape.points, shape.closed, shape.width, paint); break;
        case Kind::Annulus: mesh.addAnnulus(ground, centre, shape.inner, shape.outer, paint); break;
        case Kind::Marker: mesh.addMarker(ground, centre, shape.sizePx, paint); break;
        case Kind::ScreenRect: mesh.addScreenRect(shape.rect, shape.filled, shape.width, paint); break;
        case Kind::WorldText:
        case Kind::ScreenText: break;
    }
}

// The ground's shapes first, then the screen's: they are drawn in that order, with the shapes
// that follow units between them.
void WorldOverlay::rebuildFixedMesh() {
    fixedMesh.clear();
    for (const Shape& s : shapes)
        if (!s.followsUnit && s.kind != Kind::ScreenRect) layShape(fixedMesh, s, s.centre);
    // Marks where the screen's part begins: with 300 ground indices and 24 screen ones, render()
    // draws 0 to 299, then the following shapes, then 300 to 323.
    fixedWorldIndices = fixedMesh.indices.size();
    for (const Shape& s : shapes)
        if (s.kind == Kind::ScreenRect) layShape(fixedMesh, s, s.centre);
    fixedMeshStale = false;
    // Kept apart from fixedMeshStale because update() can run without render(): the flag waits
    // until the mesh is really uploaded.
    fixedUploadNeeded = true;
}

void WorldOverlay::rebuildFollowingMesh() {
    followingMesh.clear();
    for (Shape& s : shapes) {
        if (!s.followsUnit) continue;
        const auto unit = s.unit.lock();
        if (!unit) continue;
        // Laid again only if the unit moved or the terrain was rebuilt. The position is compared
        // exactly, so the slightest move counts.
        if (!s.isLaid || s.laidAt != unit->position || s.laidTerrain != terrainRebuildsSeen) {
            s.laid.clear();
            layShape(s.laid, s, unit->position);
            s.isLaid = true;
            s.laidAt = unit->position;
            s.laidTerrain = terrainRebuildsSeen;
        }
        followingMesh.append(s.laid);
    }
}

ScreenLabels* WorldOverlay::labels() {
    if (textLabels) return textLabels.get();
    const auto window = getWindow();
    if (!window) return nullptr;
    for (const auto& component : window->getElements()) {
        auto display = std::dynamic_pointer_cast<ScreenLabelDisplay>(component);
        if (display && !component->isDeleted()) {
            textLabels = display->addScreenLabels();
            return textLabels.get();
        }
    }
    // Nothing is remembered on failure, so the next frame with text looks again and finds a
    // display added since.
    return nullptr;
}

void WorldOverlay::fillLabels(const Camera& camera) {
    const bool anyText = std::any_of(shapes.begin(), shapes.end(),
                                     [](const Shape& s) { return s.kind == Kind::WorldText || s.kind == Kind::ScreenText; });
    // A frame without text leaves the list alone, and does not go looking for a display.
    if (!anyText && !labelsFilled) return;
    ScreenLabels* list = labels();
    if (!list) return;
    list->texts.clear();
    // Remembers whether text was written, so that the first frame after the last text goes still
    // gets past the early return and empties the list.
    labelsFilled = anyText;
    const glm::vec2 viewport(camera.getViewportSize());
    const double time = now();
    for (const Shape& s : shapes) {
        if (s.kind != Kind::WorldText && s.kind != Kind::ScreenText) continue;
        TextEntry entry{s.text, glm::ivec2(0), glm::vec2(0.0f)};
        if (s.kind == Kind::WorldText) {
            const glm::vec4 clip = camera.getViewProjectionMatrix() *
                                   glm::vec4(s.centre, heightmap->getHeight(s.centre) + OverlayMesh::groundLift, 1.0f);
            // Behind the camera the projection would mirror the point onto the screen.
            if (!(clip.w > 0.0f)) continue;
            // Maps -1..1 to pixels, with y turned over because pixels count from the top. In a
            // 1920 x 1080 viewport, projected coordinates (0.5, 0.5) give pixel (1440, 270).
            const double x = (clip.x / clip.w + 1.0) / 2.0 * viewport.x;
            const double y = (1.0 - clip.y / clip.w) / 2.0 * viewport.y;
            entry.screenPosition = {clampedPixel(x), clampedPixel(y)};
            entry.pivot = {0.5f, 1.0f};
        } else {
            entry.screenPosition = glm::ivec2(s.centre);
        }
        Color color = s.color;
        if (s.lifetimeSeconds > 0.0f) {
            // Text does not pass through the overlay's program, so its fade is computed here: with
            // expiry 14500 and a lifetime of 2.5 seconds, time 13250 leaves 0.5, and an alpha of
            // 200 becomes 100.
            const double left = std::clamp((s.expiryMs - time) / (1000.0 * s.lifetimeSeconds), 0.0, 1.0);
            color.a = static_cast<std::uint8_t>(std::lround(color.a * left));
        }
        entry.color = color;
        entry.sizePx = s.sizePx;
        list->texts.push_back(std::move(entry));
    }
}

void WorldOverlay::update(int, Camera* camera) {
    // Comes first so that shapes of deleted units are not laid again below.
    dropFinished(true);
    const std::size_t rebuilds = heightmap->getMeshChunkRebuilds();
    if (rebuilds != terrainRebuildsSeen) {
        // Must be stored before rebuildFollowingMesh(), which compares each shape's laidTerrain
        // with it; otherwise those shapes would lie on the old ground for a frame.
        terrainRebuildsSeen = rebuilds;
        fixedMeshStale = true;
    }
    if (fixedMeshStale) rebuildFixedMesh();
    rebuildFollowingMesh();
    if (camera) fillLabels(*camera);
}

// first and count are in indices, while OpenGL wants a byte offset: index 300 starts at byte 1200.
// The caller sets the program and the blending state.
void WorldOverlay::drawMesh(const MeshBuffers& buffers, std::size_t first, std::size_t count) const {
    if (count == 0) return;
    glBindVertexArray(buffers.vao.getId());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
}

void WorldOverlay::render(Camera* camera) {
    // Text alone leaves both meshes empty and needs no drawing here, as its labels were handed
    // over in update().
    if (!camera || (fixedMesh.empty() && followingMesh.empty())) return;
    const auto window = getWindow();
    if (!window || !window->hasScreen()) return;
    // Buffers of a context that is gone are made again in the current one.
    if (!fixedBuffers || !fixedBuffers->vao.isInCurrentContext()) {
        fixedBuffers.emplace();
        followingBuffers.emplace();
        // New buffers hold nothing, so the fixed mesh must be sent again even if its shapes have
        // not changed.
        fixedUploadNeeded = true;
    }
    if (fixedUploadNeeded) fixedBuffers->upload(fixedMesh);
    fixedUploadNeeded = false;
    // Sent every frame, unlike the fixed mesh, because update() gathers it afresh each time.
    followingBuffers->upload(followingMesh);

    const GLuint id = overlayProgram().getId();
    const glm::vec2 viewport(camera->getViewportSize());
    glUseProgram(id);
    glUniformMatrix4fv(glGetUniformLocation(id, "MVP"), 1, GL_FALSE, &camera->getViewProjectionMatrix()[0][0]);
    glUniform2f(glGetUniformLocation(id, "viewport"), viewport.x, viewport.y);
    glUniform1f(glGetUniformLocation(id, "now"), clampedFloat(now() / 1000.0));
    // Tested against the depth of what is drawn, written to none: the shapes lie on the scene
    // and hide nothing. Ribbons turn both ways, so neither face is culled.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    drawMesh(*fixedBuffers, 0, fixedWorldIndices);
    drawMesh(*followingBuffers, 0, followingMesh.indices.size());
    drawMesh(*fixedBuffers, fixedWorldIndices, fixedMesh.indices.size() - fixedWorldIndices);
    glBindVertexArray(0);
    glUseProgram(0);
    // Set to fixed values, not to those found on entry. Depth writes must come back on: glClear
    // obeys the mask too and would leave the depth buffer uncleared.
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
}
