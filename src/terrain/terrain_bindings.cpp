// Script classes of the terrain: Heightmap, HeightmapSelector and HeightmapCamera.
#include <pybind11/stl.h>

#include "core/registration.h"
#include "core/window.h"
#include "graphics/file_path.h"
#include "terrain/heightmap.h"
#include "terrain/heightmap_camera.h"
#include "terrain/heightmap_selector.h"
#include "units/unit.h"

// Exposes the terrain classes to Python through pybind11, one registration function per class.
// Most entries forward straight to a C++ method or field; lambdas step in where a default
// argument, a path's bytes or a copy is wanted. All three classes are held by shared_ptr, so a
// script and the engine share ownership, and a selector or camera built from a Heightmap keeps
// that same terrain alive and sees its edits. The base classes Component and Camera must already
// be registered when these functions run, because pybind11 refuses a class whose base it does not
// know.
void registerHeightmap(py::module_& m) {
    // Lists are copied in and out: editing a returned list leaves the terrain unchanged.
    py::class_<Heightmap, Component, std::shared_ptr<Heightmap>>(m, "Heightmap")
        .def(py::init<std::shared_ptr<Window>, glm::ivec2>())
        .def(py::init<std::shared_ptr<Window>, glm::ivec2, std::vector<float>>())
        .def(py::init<std::shared_ptr<Window>, glm::ivec2, std::vector<float>, std::vector<int>>())
        .def_property_readonly("maxCoord", &Heightmap::getMaxCoord)
        .def("isOutsideBounds", &Heightmap::isOutsideBounds)
        .def("getNbCells", &Heightmap::getNbCells)
        .def("getNbVertices", &Heightmap::getNbVertices)
        .def("getHeights", &Heightmap::getHeights)
        .def("setHeights", &Heightmap::setHeights)
        .def("getHeight", &Heightmap::getHeight)
        .def("setHeight", &Heightmap::setHeight)
        .def("getTextureIDs", &Heightmap::getTextureIDs)
        .def("setTextureIDs", &Heightmap::setTextureIDs)
        .def("getTextureID", &Heightmap::getTextureID)
        .def("setTextureID", &Heightmap::setTextureID)
        .def("getColors", &Heightmap::getColors)
        .def("setColors", &Heightmap::setColors)
        .def("getColor", &Heightmap::getColor)
        .def("setColor", &Heightmap::setColor)
        .def("getNavigation", &Heightmap::getNavigation)
        .def("setNavigation", &Heightmap::setNavigation)
        .def("getIsNavigable", &Heightmap::getIsNavigable)
        .def("setIsNavigable", &Heightmap::setIsNavigable)
        .def("getVertexNormal", &Heightmap::getVertexNormal)
        .def("getCellNormal", &Heightmap::getCellNormal)
        .def("resize", py::overload_cast<glm::ivec2>(&Heightmap::resize))
        .def("resize", py::overload_cast<glm::ivec4>(&Heightmap::resize))
        .def_property("smoothNormals", &Heightmap::getSmoothNormals, &Heightmap::setSmoothNormals)
        .def_property("smoothColors", &Heightmap::getSmoothColors, &Heightmap::setSmoothColors)
        // Rebuilds now what the window would rebuild at its next frame, so that a script (or a
        // benchmark) sees the new normals, or pays the rebuild, at a moment of its choosing.
        .def("applyEdits", [](Heightmap& heightmap) { heightmap.update(0, nullptr); })
        .def("loadTexture", [](Heightmap& h, const FilePath& path) { return h.loadTexture(path.bytes); })
        .def("getTexture", py::overload_cast<int>(&Heightmap::getTexture, py::const_))
        .def("getTexture", py::overload_cast<glm::vec2>(&Heightmap::getTexture, py::const_))
        .def_readwrite("wireframe", &Heightmap::wireframe)
        .def_readwrite("originOffset", &Heightmap::originOffset)
        .def_readwrite("noNormalInShader", &Heightmap::noNormalInShader)
        // False draws every chunk, seen or not.
        .def_readwrite("frustumCulling", &Heightmap::frustumCulling)
        .def_readonly("meshChunkRebuilds", &Heightmap::meshChunkRebuilds)
        .def_readonly("indexChunkRebuilds", &Heightmap::indexChunkRebuilds)
        .def_readonly("drawnChunks", &Heightmap::drawnChunks)
        .def_property_readonly_static("chunkCells", [](py::object) { return Heightmap::chunkCells; });
}

// Gives scripts the terrain cursor as a brush. A position assigned to pointedPos is snapped to the
// grid: with a cursor of one cell, (3.7, 5.2) reads back as (3, 5). While autoUpdatePointedPos is
// true, the next update given a camera may move the cursor back under the mouse, so a script that
// places it by hand should switch that off first. The heights travel as whole lists, (cx + 1) *
// (cy + 1) values, hence four for a single cell; an edited list reaches the terrain only through
// setHeights.
void registerHeightmapSelector(py::module_& m) {
    py::class_<HeightmapSelector, Component, std::shared_ptr<HeightmapSelector>>(m, "HeightmapSelector")
        .def(py::init([](std::shared_ptr<Window> window, std::shared_ptr<Heightmap> heightmap) {
            // Leaves the size out so that the constructor's own default of 1 x 1 cells applies.
            return std::make_shared<HeightmapSelector>(std::move(window), std::move(heightmap));
        }))
        .def(py::init<std::shared_ptr<Window>, std::shared_ptr<Heightmap>, glm::ivec2>())
        .def_readwrite("autoUpdatePointedPos", &HeightmapSelector::autoUpdatePointedPos)
        .def_property("pointedPos", &HeightmapSelector::getPointedPos, &HeightmapSelector::setPointedPos)
        .def("getHeights", &HeightmapSelector::getHeights)
        .def("setHeights", &HeightmapSelector::setHeights)
        .def_property("color", &HeightmapSelector::getColor, &HeightmapSelector::setColor)
        .def("setPointedColor", &HeightmapSelector::setPointedColor)
        .def_property("size", &HeightmapSelector::getSize, &HeightmapSelector::setSize);
}

// Gives scripts the orbit camera, built from a terrain or as a copy of another camera; a copy
// shares the terrain of its source and starts with the same orbit. Assigning aim2DPosition goes
// through the setter, which checks and clamps the point at once, while reading it returns a copy:
// changing one coordinate of that copy does not move the camera, so the whole point has to be
// assigned back. theta and phi are in degrees. With followTerrainHeight on, additionalHeight is
// added on top of the ground height at the aim point.
void registerHeightmapCamera(py::module_& m) {
    // The orbit parameters only store their value: the pose follows at the next update.
    py::class_<HeightmapCamera, Camera, std::shared_ptr<HeightmapCamera>>(m, "HeightmapCamera")
        .def(py::init<std::shared_ptr<Heightmap>>())
        .def(py::init<const HeightmapCamera&>())
        .def("translateInCameraCoordinates", &HeightmapCamera::translateInCameraCoordinates)
        .def_property("lockedOnUnit", &HeightmapCamera::getLockedOnUnit, &HeightmapCamera::setLockedOnUnit)
        .def_property("aim2DPosition", [](const HeightmapCamera& c) { return c.aim2DPosition; }, &HeightmapCamera::setAim2DPosition)
        .def_readwrite("additionalHeight", &HeightmapCamera::additionalHeight)
        .def_readwrite("followTerrainHeight", &HeightmapCamera::followTerrainHeight)
        .def_readwrite("radius", &HeightmapCamera::radius)
        .def_readwrite("theta", &HeightmapCamera::theta)
        .def_readwrite("phi", &HeightmapCamera::phi);
}
