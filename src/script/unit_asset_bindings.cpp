// Script classes UnitAsset and AnimatedUnitAsset.
#include <pybind11/stl.h>

#include "script/registration.h"
#include "script/file_path.h"
#include "units/unit_asset.h"

namespace {

std::vector<std::string> pathBytes(const std::vector<FilePath>& paths) {
    std::vector<std::string> bytes;
    bytes.reserve(paths.size());
    for (const FilePath& path : paths) bytes.push_back(path.bytes);
    return bytes;
}

std::vector<FilePath> scriptPaths(const std::vector<std::string>& paths) {
    std::vector<FilePath> converted;
    converted.reserve(paths.size());
    for (const std::string& path : paths) converted.push_back(FilePath{path});
    return converted;
}

}  // namespace

void registerUnitAssets(py::module_& m) {
    // Constructor overloads are tried in this order; a str never converts to a list of str.
    py::class_<UnitAsset, std::shared_ptr<UnitAsset>>(
        m, "UnitAsset",
        "What units look like: one texture array layer per source path, each cut into sprites with\n"
        "their ground anchors. A path is empty (a placeholder rectangle), \"x.slp\" (an SLP sprite\n"
        "file), \"image\" (one sprite) or \"image:description\" (an image cut by a sprite-sheet\n"
        "description file). A still asset shows one sprite of layer 0. Loaded by the first unit using it.")
        .def(py::init<>(),
             "One placeholder layer: an opaque black rectangle of 20 x 30 pixels.")
        .def(py::init<Color, glm::ivec2>(), py::arg("placeholderColor"), py::arg("placeholderSize"), py::pos_only(),
             "One placeholder layer: a rectangle of that Color and size in pixels (iVec2).")
        .def(py::init([](const FilePath& path) { return std::make_shared<UnitAsset>(path.bytes); }), py::arg("path"), py::pos_only(),
             "One layer from `path` (str, bytes or os.PathLike; forms above), loaded later.")
        .def(py::init([](const std::vector<FilePath>& paths) { return std::make_shared<UnitAsset>(pathBytes(paths)); }), py::arg("paths"), py::pos_only(),
             "One layer per path of the list (forms above), loaded later.")
        .def("isLoaded", &UnitAsset::isLoaded,
             "Whether the texture array holds a layer for every path.")
        .def_property_readonly("isOpaqueThroughout", &UnitAsset::isOpaqueThroughout,
             "Whether every texel of every loaded layer is fully opaque and every layer fills the array, so\n"
             "that its units can skip the blended pass; False before loading.")
        .def("load", &UnitAsset::load,
             "Load (again) every layer from assetPaths.\n"
             "\n"
             "Raises RuntimeError naming the file when a source cannot be read or decoded, ValueError\n"
             "for a path holding a NUL byte; the previous textures stay.")
        .def("textureExists", &UnitAsset::textureExists, py::arg("index"), py::pos_only(),
             "Whether layer `index` is loaded and comes from a path (not a placeholder).")
        .def_property("assetPaths", [](const UnitAsset& a) { return scriptPaths(a.assetPaths); },
                      [](UnitAsset& a, const std::vector<FilePath>& paths) { a.assetPaths = pathBytes(paths); },
                      "The source path of each layer (forms above), read at the next load().")
        .def_readwrite("unitID", &UnitAsset::unitID,
             "A number scripts may give the asset (-1 by default); the engine does not read it.")
        .def_readwrite("playerColor", &UnitAsset::playerColor,
             "The Color that the sprites' player-colour texels take for units of this asset (blue by default).");

    py::class_<AnimatedUnitAsset, UnitAsset, std::shared_ptr<AnimatedUnitAsset>>(
        m, "AnimatedUnitAsset",
        "An asset whose every layer is an animation: its sprites form 8 orientation groups of equal\n"
        "step counts (groups 5 to 7 mirror 3 to 1 at loading), or a single strip when layer 0 holds\n"
        "one sprite. Units of an animated asset are selectable by default.")
        .def(py::init([](const std::vector<FilePath>& paths, std::vector<float> durations, const std::vector<float>& delays) {
            return std::make_shared<AnimatedUnitAsset>(pathBytes(paths), std::move(durations), delays);
        }),
             py::arg("paths"), py::arg("animDurations"), py::arg("replayDelays"), py::pos_only(),
             "One animation per path; animDurations in seconds per cycle (may be empty), replayDelays in\n"
             "seconds (kept as whole milliseconds; missing ones are 0).")
        .def("getNbSteps", &AnimatedUnitAsset::getNbSteps, py::arg("anim"), py::pos_only(),
             "Number of steps of animation `anim`.\n"
             "\n"
             "Raises IndexError for an animation that is not loaded.")
        .def("getFrameDurationMs", &AnimatedUnitAsset::getFrameDurationMs, py::arg("anim"), py::pos_only(),
             "Milliseconds one step of animation `anim` lasts: its duration over its steps (0 without steps).\n"
             "\n"
             "Raises IndexError for an animation without a duration or not loaded.")
        .def("getReplayDelay", &AnimatedUnitAsset::getReplayDelay, py::arg("anim"), py::pos_only(),
             "Milliseconds animation `anim` waits on its last step before it starts again.\n"
             "\n"
             "Raises IndexError for an index outside the list.")
        .def("getAnimDuration", &AnimatedUnitAsset::getAnimDuration, py::arg("anim"), py::pos_only(),
             "Seconds one cycle of animation `anim` lasts.\n"
             "\n"
             "Raises IndexError for an index outside the list.")
        .def_readwrite("animDurations", &AnimatedUnitAsset::animDurations,
             "Seconds of one cycle of each animation; when empty at loading, each gets 25 steps per second.")
        .def_readwrite("replayDelays", &AnimatedUnitAsset::replayDelays,
             "Milliseconds each animation waits on its last step before it starts again.");
}
