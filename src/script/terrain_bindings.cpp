// Script classes of the terrain: Heightmap, HeightmapSelector and HeightmapCamera.
#include <optional>

#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include "script/registration.h"
#include "core/window.h"
#include "script/file_path.h"
#include "terrain/heightmap.h"
#include "terrain/heightmap_camera.h"
#include "terrain/heightmap_selector.h"
#include "units/unit.h"

// Component must already be registered with pybind11 when this runs, since class_ looks up its
// base at once and throws if it is unknown. The shared_ptr holder lets a script and the engine own
// one terrain jointly. Both resize and getTexture are overloaded, told apart by argument type.
// Vertex and cell lists differ in stride: nbCells (2, 3) gives 3 x 4 vertices, so heights holds 12
// values and vertex (1, 2) is element 1 * 4 + 2 = 6, while textureIDs holds 6 values and cell (1,
// 2) is element 1 * 3 + 2 = 5.
void registerHeightmap(py::module_& m) {
    // Lists are copied in and out: editing a returned list leaves the terrain unchanged.
    py::class_<Heightmap, Component, std::shared_ptr<Heightmap>>(
        m, "Heightmap",
        "The terrain component: a grid of cells one world unit wide in the x-y plane (z up), with a\n"
        "height and a Color per vertex and a texture id and a navigation flag per cell.\n\n"
        "Lists are x-major: vertex (x, y) is element x * ny + y of a vertex list (nx, ny vertices), cell\n"
        "(x, y) element x * (ny - 1) + y of a cell list. Lists are copied in and out. Setters of one\n"
        "vertex or cell take an iVec2 and ignore positions out of range; queries take a Vec2 and give\n"
        "a neutral value outside [0, nx - 1) x [0, ny - 1). Lists of the wrong length raise IndexError\n"
        "(\"Wrong size of argument, expected size N\").\n\n"
        "The terrain is drawn and rebuilt in square chunks of chunkCells cells a side (a class constant):\n"
        "an edit rebuilds only the chunks it reaches, and chunks out of the camera's view are not drawn.\n\n"
        "A terrain holds at most maxCells cells (a class constant, 14913080, about 3861 x 3861): its vertex\n"
        "colours follow its positions and normals in one buffer and must start within the 2 GiB that\n"
        "OpenGL drivers such as llvmpipe reach with a 32-bit offset. Larger grids raise ValueError.")
        .def(py::init<std::shared_ptr<Window>, glm::ivec2>(), py::arg("window"), py::arg("nbCells"), py::pos_only(),
             "A flat terrain of nbCells (iVec2) cells, height 0, default green, no texture (id -1), navigable.\n\n"
             "Raises ValueError for negative counts or more than Heightmap.maxCells cells.")
        .def(py::init<std::shared_ptr<Window>, glm::ivec2, std::vector<float>>(), py::arg("window"), py::arg("nbCells"),
             py::arg("heights"), py::pos_only(),
             "A terrain of nbCells cells with the given vertex heights (world units, (cx + 1) * (cy + 1) of them).\n\n"
             "Raises ValueError for negative counts or more than Heightmap.maxCells cells, IndexError for a list\nof the wrong length.")
        .def(py::init<std::shared_ptr<Window>, glm::ivec2, std::vector<float>, std::vector<int>>(), py::arg("window"),
             py::arg("nbCells"), py::arg("heights"), py::arg("textureIDs"), py::pos_only(),
             "A terrain with the given vertex heights and cell texture ids (cx * cy of them; -1: vertex colours only).\n\n"
             "Raises ValueError for negative counts or more than Heightmap.maxCells cells, IndexError for a list\nof the wrong length.")
        .def_property_readonly("maxCoord", &Heightmap::getMaxCoord,
             "The far corner (Vec2, world units): the number of cells along x and y.")
        .def("isOutsideBounds", &Heightmap::isOutsideBounds, py::arg("pos"), py::pos_only(),
             "Whether the point pos (Vec2) has no containing cell: x or y below 0, at or past the far edge, or not finite.")
        .def("getNbCells", &Heightmap::getNbCells,
             "Number of cells along x and y (iVec2).")
        .def("getNbVertices", &Heightmap::getNbVertices,
             "Number of vertices along x and y (iVec2): one more than the cells.")
        .def("getHeights", &Heightmap::getHeights,
             "Every vertex height in world units, x-major, as a new list.")
        .def("setHeights", &Heightmap::setHeights, py::arg("heights"), py::pos_only(),
             "Replace every vertex height (world units, x-major).\n\nRaises IndexError for a list of the wrong length.")
        .def("getHeight", &Heightmap::getHeight, py::arg("pos"), py::pos_only(),
             "Ground height in world units at the point pos (Vec2), interpolated between the cell's corners; 0 outside.")
        .def("setHeight", &Heightmap::setHeight, py::arg("pos"), py::arg("height"), py::pos_only(),
             "Set the height (world units) of vertex pos (iVec2); ignored outside the vertices.")
        .def("getTextureIDs", &Heightmap::getTextureIDs,
             "Every cell's texture id, x-major, as a new list (-1: vertex colours only).")
        .def("setTextureIDs", &Heightmap::setTextureIDs, py::arg("textureIDs"), py::pos_only(),
             "Replace every cell's texture id (x-major; -1 draws the vertex colours).\n\nRaises IndexError for a list of the wrong length.")
        .def("getTextureID", &Heightmap::getTextureID, py::arg("pos"), py::pos_only(),
             "Texture id of the cell containing pos (Vec2); 0 outside.")
        .def("setTextureID", &Heightmap::setTextureID, py::arg("pos"), py::arg("textureID"), py::pos_only(),
             "Set the texture id of cell pos (iVec2); ignored outside the cells.")
        .def("getColors", &Heightmap::getColors,
             "Every vertex Color, x-major, as a new list.")
        .def("setColors", &Heightmap::setColors, py::arg("colors"), py::pos_only(),
             "Replace every vertex Color (x-major).\n\nRaises IndexError for a list of the wrong length.")
        .def("getColor", &Heightmap::getColor, py::arg("pos"), py::pos_only(),
             "Color of vertex (int(x), int(y)) for the point pos (Vec2); transparent black outside.")
        .def("setColor", &Heightmap::setColor, py::arg("pos"), py::arg("color"), py::pos_only(),
             "Set the Color of vertex pos (iVec2); ignored outside the vertices.")
        .def("getNavigation", &Heightmap::getNavigation,
             "Every cell's navigation flag (True: units may walk there), x-major, as a new list.")
        .def("setNavigation", &Heightmap::setNavigation, py::arg("flags"), py::pos_only(),
             "Replace every cell's navigation flag (x-major).\n\nRaises IndexError for a list of the wrong length.")
        .def("getIsNavigable", &Heightmap::getIsNavigable, py::arg("pos"), py::pos_only(),
             "Whether the cell containing pos (Vec2) is navigable; False outside.")
        .def("setIsNavigable", &Heightmap::setIsNavigable, py::arg("pos"), py::arg("flag"), py::pos_only(),
             "Set the navigation flag of cell pos (iVec2); ignored outside the cells.")
        .def("getVertexNormal", &Heightmap::getVertexNormal, py::arg("pos"), py::pos_only(),
             "Normal (Vec3) of vertex pos (iVec2) as of the last rebuild; (0, 0, 1) outside.")
        .def("getCellNormal", &Heightmap::getCellNormal, py::arg("pos"), py::pos_only(),
             "Normal (Vec3) of the cell containing pos (Vec2) as of the last rebuild; (0, 0, 1) outside.")
        .def("resize", py::overload_cast<glm::ivec2>(&Heightmap::resize), py::arg("nbCells"), py::pos_only(),
             "Crop or extend the grid to nbCells (iVec2) cells from its corner (0, 0); new ground is flat and default.\n\nRaises ValueError for negative counts or more than Heightmap.maxCells cells.")
        .def("resize", py::overload_cast<glm::ivec4>(&Heightmap::resize), py::arg("rect"), py::pos_only(),
             "Crop or extend the grid: rect = (x0, y0, cx, cy) gives a grid of cx x cy cells whose vertex (i, j)\nis the old vertex (x0 + i, y0 + j) where it exists, default ground elsewhere.\n\nRaises ValueError for negative counts or more than Heightmap.maxCells cells.")
        .def_property("smoothNormals", &Heightmap::getSmoothNormals, &Heightmap::setSmoothNormals,
             "Whether lighting uses normals averaged at the vertices (True, default) or one normal per cell.")
        .def_property("smoothColors", &Heightmap::getSmoothColors, &Heightmap::setSmoothColors,
             "Whether colours blend across a cell (True) or each cell takes its first corner's colour (False, default).")
        // Rebuilds now what the window would rebuild at its next frame, so that a script (or a
        // benchmark) sees the new normals, or pays the rebuild, at a moment of its choosing.
        .def("applyEdits", [](Heightmap& heightmap) { heightmap.update(0, nullptr); },
             "Rebuild now what edits made stale (normals, mesh), which the window otherwise does at its next frame.")
        .def("loadTexture", [](Heightmap& h, const FilePath& path) { return h.loadTexture(path.bytes); }, py::arg("path"), py::pos_only(),
             "Load the image file at path as a terrain texture and return its id (0, 1, 2... in load order);\nthe same path again returns the same id.\n\nRaises RuntimeError or ValueError when the image cannot be loaded (no id is used up).")
        .def("getTexture", [](const Heightmap& h, int textureID) { return optionalObject(h.getTexture(textureID)); }, py::arg("textureID"), py::pos_only(),
             "The Texture with that id, or None.")
        .def("getTexture", [](const Heightmap& h, glm::vec2 pos) { return optionalObject(h.getTexture(pos)); }, py::arg("pos"), py::pos_only(),
             "The Texture of the cell containing pos (Vec2), or None (outside, the id reads as 0).")
        .def_readwrite("wireframe", &Heightmap::wireframe,
             "Whether the terrain draws its triangle edges only.")
        .def_readwrite("originOffset", &Heightmap::originOffset,
             "Offset (Vec3, world units) added to every vertex when drawing; the data stays in place.")
        .def_readwrite("noNormalInShader", &Heightmap::noNormalInShader,
             "Whether the terrain is drawn unlit (normals ignored).")
        .def_readwrite("frustumCulling", &Heightmap::frustumCulling,
             "Whether chunks outside the camera's view are left out of the draw (True, default); False draws\n"
             "every chunk. The picture is the same either way.")
        .def_property_readonly("meshChunkRebuilds", &Heightmap::getMeshChunkRebuilds,
             "How many chunk meshes (vertices and normals) have been rebuilt so far: an edit rebuilds only the\n"
             "chunks it reaches.")
        .def_property_readonly("indexChunkRebuilds", &Heightmap::getIndexChunkRebuilds,
             "How many chunk index lists (cells sorted by texture id) have been rebuilt so far.")
        .def_property_readonly("drawnChunks", &Heightmap::getDrawnChunks,
             "How many chunks the last render drew after culling.")
        .def_property_readonly_static("chunkCells", [](py::object) { return Heightmap::chunkCells; },
             "Cells along each side of a chunk, the unit of culling and of partial rebuilds.")
        .def_property_readonly_static("maxCells", [](py::object) { return Heightmap::maxCells; },
             "The most cells a terrain holds (see the class's description).");
}

// Scripts reach the ground through the cursor in two units: getHeights and setHeights work per
// vertex, setPointedColor per cell. With size (2, 3) a height list holds (2 + 1) * (3 + 1) = 12
// values, and the cursor's vertex (1, 2) is element 1 * 4 + 2 = 6, while painting covers 2 * 3 = 6
// cells. A script that wants both a size and a cursor colour must set size first, because setting
// it resets color. A pointedPos set by a script lasts only until the cursor next follows the
// mouse, so autoUpdatePointedPos has to be False for it to stay put.
void registerHeightmapSelector(py::module_& m) {
    // The Python name given here is also part of the saved format: snapshotBytes stores each
    // component's module and qualified class name, and readIntoMemory compares them place by place
    // with the window's live components. After a rename, bytes saved earlier with a selector in
    // the window would be refused with "Component N of the window is a ...". The holder has to
    // stay a shared_ptr like the one engine functions take: with pybind11's default holder a
    // script's selector could not be handed over as a shared_ptr, and ownership could not be
    // shared.
    py::class_<HeightmapSelector, Component, std::shared_ptr<HeightmapSelector>>(
        m, "HeightmapSelector",
        "The terrain cursor and brush: a small translucent grid of cells snapped to the terrain under\n"
        "the mouse, floating just above it, through which scripts read and edit the ground.")
        .def(py::init([](std::shared_ptr<Window> window, std::shared_ptr<Heightmap> heightmap) {
            // Only two arguments are passed on, so the size of this cursor comes from the
            // constructor's own default and not from the binding; the overload registered next
            // takes the size from the script, and the argument count decides between them. Nothing
            // is checked here: pybind11 turns a Python None into a null shared_ptr, which reaches
            // the constructor as it is, so the ValueError for a missing heightmap has to come from
            // there. The parameters are the lambda's own copies, so moving them spares a reference
            // count change without touching the caller's pointers. The returned shared_ptr becomes
            // the Python object's holder.
            return std::make_shared<HeightmapSelector>(std::move(window), std::move(heightmap));
        }), py::arg("window"), py::arg("heightmap"), py::pos_only(),
             "A cursor of one cell over `heightmap`.\n\nRaises ValueError for None as heightmap.")
        .def(py::init<std::shared_ptr<Window>, std::shared_ptr<Heightmap>, glm::ivec2>(), py::arg("window"), py::arg("heightmap"), py::arg("size"), py::pos_only(),
             "A cursor of size (iVec2) cells over `heightmap`.\n\nRaises ValueError for None as heightmap.")
        .def_readwrite("autoUpdatePointedPos", &HeightmapSelector::autoUpdatePointedPos,
             "Whether the cursor follows the mouse every frame (not while the user interface holds the mouse).")
        .def_property("pointedPos", &HeightmapSelector::getPointedPos, &HeightmapSelector::setPointedPos,
             "The cursor's centre vertex (Vec2, world units). Setting it snaps the cursor around that point;\nnon-finite positions are ignored.")
        .def("getHeights", &HeightmapSelector::getHeights,
             "The terrain heights (world units) under the cursor's (cx + 1) x (cy + 1) vertices, x-major.")
        .def("setHeights", &HeightmapSelector::setHeights, py::arg("heights"), py::pos_only(),
             "Write (cx + 1) * (cy + 1) heights (world units, x-major) into the terrain under the cursor;\nvertices over no terrain are skipped.\n\nRaises IndexError for a list of the wrong length.")
        .def_property("color", &HeightmapSelector::getColor, &HeightmapSelector::setColor,
             "The cursor's own Color (translucent black by default; reset by setting size).")
        .def("setPointedColor", &HeightmapSelector::setPointedColor, py::arg("color"), py::pos_only(),
             "Paint the terrain cells under the cursor with `color` (their first corner vertex).")
        .def_property("size", &HeightmapSelector::getSize, &HeightmapSelector::setSize,
             "The cursor's size in cells (iVec2). Setting it keeps the centre and resets the colour.\n\nRaises ValueError for negative counts.");
}

namespace {

// Builds the read half of a property from a pointer to a float member, so that the write half can
// be a setter that refuses NaN and infinity; def_readwrite would let scripts store straight into
// the field. The pointer is captured by value because the getter outlives this call, kept by
// pybind11 for as long as the property exists. For example, orbitValue(&HeightmapCamera::phi)
// gives a getter that returns 60 for a camera whose phi is 60, read at the moment of the call. The
// return type is deduced, so the definition must stand before registerHeightmapCamera, which uses
// it.
auto orbitValue(float HeightmapCamera::*field) {
    return [field](const HeightmapCamera& camera) { return camera.*field; };
}

}  // namespace

// Camera must be registered before this runs, as it is the base named below. The getter of
// aim2DPosition returns a copy on purpose: a reference to the member would let a script change one
// coordinate without passing through setAim2DPosition, which keeps the point inside the terrain
// and rejects NaN. A script therefore moves the aim by assigning a whole Vec2; editing the x of
// the value it read changes nothing. For lockedOnUnit, assigning None arrives as an empty optional
// and becomes a null target, which releases the lock. Reading it casts the target to Unit, so a
// target of another type reads as None.
void registerHeightmapCamera(py::module_& m) {
    // The orbit parameters only store their value: the pose follows at the next update.
    py::class_<HeightmapCamera, Camera, std::shared_ptr<HeightmapCamera>>(
        m, "HeightmapCamera",
        "The strategy camera: orbits an aim point of the terrain at `radius` world units, azimuth\n"
        "`theta` and polar angle `phi` (degrees), pans in screen directions and can follow a unit.\n"
        "The orbit values only store: the pose follows at the next frame.")
        .def(py::init<std::shared_ptr<Heightmap>>(), py::arg("heightmap"), py::pos_only(),
             "A camera orbiting a point of `heightmap` (radius 15, theta -90, phi 60).\n\nRaises ValueError for None.")
        .def(py::init<const HeightmapCamera&>(), py::arg("other"), py::pos_only(),
             "A copy of `other`.")
        .def("translateInCameraCoordinates", &HeightmapCamera::translateInCameraCoordinates, py::arg("dx"), py::arg("dy"), py::pos_only(),
             "Pan the aim point by dx world units to the right of the view and dy toward the bottom of\nthe screen, kept on the terrain.\n\n"
             "Raises ValueError for NaN or infinity (nothing changes).")
        .def_property(
            "lockedOnUnit",
            [](const HeightmapCamera& c) { return optionalObject(std::dynamic_pointer_cast<Unit>(c.getLockedOnTarget())); },
            [](HeightmapCamera& c, std::optional<std::shared_ptr<Unit>> unit) { c.setLockedOnTarget(unit ? *unit : nullptr); },
             "The Unit the aim point follows every frame, or None. Held weakly: the camera does not keep the unit alive.")
        .def_property("aim2DPosition", [](const HeightmapCamera& c) { return c.aim2DPosition; }, &HeightmapCamera::setAim2DPosition,
             "The orbited point (Vec2, world units), kept inside the terrain; reading gives a copy.\n\n"
             "Raises ValueError for a NaN or infinite coordinate (nothing changes).")
        .def_property("additionalHeight", orbitValue(&HeightmapCamera::additionalHeight), &HeightmapCamera::setAdditionalHeight,
             "World units added to the aim point's height.\n\nRaises ValueError for NaN or infinity (nothing changes).")
        .def_readwrite("followTerrainHeight", &HeightmapCamera::followTerrainHeight,
             "Whether the aim point rides the ground height every frame (False: it keeps the last height).")
        .def_property("radius", orbitValue(&HeightmapCamera::radius), &HeightmapCamera::setRadius,
             "Distance from the aim point to the camera in world units (default 15).\n\nRaises ValueError for NaN or infinity (nothing changes).")
        .def_property("theta", orbitValue(&HeightmapCamera::theta), &HeightmapCamera::setTheta,
             "Azimuth in degrees in the x-y plane from +x toward +y: where the camera stands around the\naim point (default -90: south, looking north).\n\nRaises ValueError for NaN or infinity (nothing changes).")
        .def_property("phi", orbitValue(&HeightmapCamera::phi), &HeightmapCamera::setPhi,
             "Polar angle in degrees from +z (0: straight above; default 60).\n\nRaises ValueError for NaN or infinity (nothing changes).");
}
