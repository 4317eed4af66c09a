// WorldOverlay: the window component that draws what scripts put in the world and on the screen
// (lines, discs, rings, markers, rectangles, text), kept from frame to frame until removed or
// expired, after the units and under the interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/component.h"
#include "core/screen_labels.h"
#include "graphics/color.h"
#include "graphics/gl_object.h"
#include "units/overlay_mesh.h"

class Heightmap;
class Unit;

// Retained: a script adds a shape once and gets its id; the overlay draws it every frame until
// remove(), clear() or the end of its lifetime. Lifetimes are seconds of simulated time (the
// window's simulationTime): a paused game keeps its markers, fast-forward ages them as fast as
// it plays, and a shape fades linearly to transparent over its lifetime, then goes.
//
// Shapes on the ground lie on the terrain's own triangles and are drawn depth-tested against what is
// already drawn (terrain and units) without writing depth: a hill hides a ring behind it, and
// the shapes never hide each other or what comes later. Screen shapes are drawn over the scene.
// Text goes through the window's screen-label display (the UIManager_), behind every interface
// window; without one it is kept but not drawn. Shapes that follow a unit are laid again every
// frame where the unit is, and go when the unit is deleted.
//
// Nothing here is simulation state: the overlay adds nothing of its own to the state hash, and
// a windowless window keeps and expires the shapes but builds no OpenGL object and draws nothing.
class WorldOverlay : public Component {
public:
    using ShapeId = std::uint64_t;
    // The largest text size in pixels: Dear ImGui scales its atlas's glyphs, and beyond this they
    // are only blur.
    static constexpr float maxTextSize = 256.0f;

    // std::invalid_argument "Invalid Heightmap object" for an empty terrain.
    WorldOverlay(std::shared_ptr<Window> window, std::shared_ptr<Heightmap> heightmap);

    // Every add checks all its arguments first (std::invalid_argument naming the call and the
    // value) and adds nothing, nor uses an id, when one is refused. `lifetime` is in seconds,
    // positive and finite; empty for a shape that stays. Ids grow from 1 and are never reused.
    ShapeId addLine(glm::vec2 from, glm::vec2 to, Color color, float width, std::optional<float> lifetime);
    ShapeId addPolyline(const std::vector<glm::vec2>& points, Color color, float width, bool closed,
                        std::optional<float> lifetime);
    // A filled disc on the ground.
    ShapeId addCircle(glm::vec2 centre, float radius, Color color, std::optional<float> lifetime);
    ShapeId addCircle(const std::shared_ptr<Unit>& unit, float radius, Color color, std::optional<float> lifetime);
    // The ground between two circles.
    ShapeId addRing(glm::vec2 centre, float innerRadius, float outerRadius, Color color, std::optional<float> lifetime);
    ShapeId addRing(const std::shared_ptr<Unit>& unit, float innerRadius, float outerRadius, Color color,
                    std::optional<float> lifetime);
    // A filled diamond of sizePx pixels at a ground point, the same size at any distance.
    ShapeId addMarker(glm::vec2 position, Color color, float sizePx, std::optional<float> lifetime);
    // (x, y, width, height) in pixels from the window's top-left corner; an outline is
    // `thickness` pixels wide, inside the rectangle.
    ShapeId addScreenRect(glm::ivec4 rect, Color color, bool filled, float thickness, std::optional<float> lifetime);
    // Text centred above a ground point, or with its top-left corner at a pixel; sizePx 0 keeps
    // the interface's font size.
    ShapeId addText(glm::vec2 position, const std::string& text, Color color, float sizePx, std::optional<float> lifetime);
    ShapeId addScreenText(glm::ivec2 pixel, const std::string& text, Color color, float sizePx,
                          std::optional<float> lifetime);

    // Whether a shape with that id was there (an expired one is gone already).
    bool remove(ShapeId id);
    void clear();
    std::size_t shapeCount() const { return shapes.size(); }
    bool contains(ShapeId id) const;

    // Expired shapes go at the step that reaches their end, windowless or not.
    void updateSimulation(int msSimulationStep) override;
    void update(int msElapsed, Camera* camera) override;
    void render(Camera* camera) override;

private:
    enum class Kind { Ribbon, Annulus, Marker, ScreenRect, WorldText, ScreenText };
    struct Shape {
        ShapeId id = 0;
        Kind kind = Kind::Ribbon;
        Color color;
        // Simulated milliseconds; infinite for a shape without a lifetime.
        double expiryMs = 0.0;
        float lifetimeSeconds = 0.0f;
        std::vector<glm::vec2> points;
        bool closed = false;
        float width = 0.0f;
        glm::vec2 centre{0.0f};
        float inner = 0.0f;
        float outer = 0.0f;
        float sizePx = 0.0f;
        glm::vec4 rect{0.0f};
        bool filled = false;
        std::string text;
        // The unit the shape follows, when followsUnit.
        std::weak_ptr<Unit> unit;
        bool followsUnit = false;
        // A following shape's triangles where its unit was when they were laid, and the terrain's
        // rebuild count then: a unit standing still keeps them.
        OverlayMesh laid;
        bool isLaid = false;
        glm::vec2 laidAt{0.0f};
        std::size_t laidTerrain = 0;
    };
    // A mesh in OpenGL: its buffers and their storage sizes (-1 before the first allocation).
    struct MeshBuffers {
        VertexArrayObject vao;
        VertexBufferObject vbo;
        IndexBufferObject ibo;
        GLsizeiptr vertexBytes = -1;
        GLsizeiptr indexBytes = -1;
        MeshBuffers();
        void upload(const OverlayMesh& mesh);
    };

    // A shape with the lifetime checked for `method` and its colour, ready for its kind's fields.
    Shape newShape(const char* method, Kind kind, Color color, std::optional<float> lifetime) const;
    ShapeId add(Shape shape);
    // addLine and addPolyline, whose errors name `method`.
    ShapeId addRibbon(const char* method, const std::vector<glm::vec2>& points, Color color, float width, bool closed,
                      std::optional<float> lifetime);
    Shape followingShape(const char* method, const std::shared_ptr<Unit>& unit, Kind kind, Color color,
                         std::optional<float> lifetime) const;
    double now() const;
    OverlayPaint paintOf(const Shape& shape) const;
    void layShape(OverlayMesh& mesh, const Shape& shape, glm::vec2 centre) const;
    // Drops the shapes whose lifetime is over, and those whose unit is gone when `units`.
    void dropFinished(bool units);
    void rebuildFixedMesh();
    void rebuildFollowingMesh();
    void fillLabels(const Camera& camera);
    // The window's label list, asked for once; null while the window has no label display.
    ScreenLabels* labels();
    void drawMesh(const MeshBuffers& buffers, std::size_t first, std::size_t count) const;
    // The shape's place in the list, or the list's size for none.
    std::size_t indexOf(ShapeId id) const;

    std::shared_ptr<Heightmap> heightmap;
    std::vector<Shape> shapes;
    ShapeId lastId = 0;
    // The earliest expiry of a shape, infinite for none: what lets a step check one number.
    double nextExpiryMs;
    // Shapes of the ground and the screen, laid again only when the shapes or the terrain changed.
    OverlayMesh fixedMesh;
    std::size_t fixedWorldIndices = 0;
    bool fixedMeshStale = true;
    bool fixedUploadNeeded = true;
    std::size_t terrainRebuildsSeen = 0;
    OverlayMesh followingMesh;
    std::optional<MeshBuffers> fixedBuffers;
    std::optional<MeshBuffers> followingBuffers;
    std::shared_ptr<ScreenLabels> textLabels;
    bool labelsFilled = false;
};
