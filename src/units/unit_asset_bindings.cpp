// Script classes UnitAsset and AnimatedUnitAsset.
#include <pybind11/stl.h>

#include "core/registration.h"
#include "graphics/file_path.h"
#include "units/unit_asset.h"

namespace {

// Exposes the two asset classes to Python through pybind11. Paths cross the boundary as FilePath:
// pathBytes unwraps them into the byte strings an asset stores, and scriptPaths wraps them again
// for reading. Both classes are held by shared_ptr, so a script and the units drawn with an asset
// can share its ownership.
std::vector<std::string> pathBytes(const std::vector<FilePath>& paths) {
    std::vector<std::string> bytes;
    bytes.reserve(paths.size());
    for (const FilePath& path : paths) bytes.push_back(path.bytes);
    return bytes;
}

// Builds a new list on every read of assetPaths, so appending to the result leaves the asset
// unchanged; a script assigns the whole list back, then calls load to rebuild the layers.
std::vector<FilePath> scriptPaths(const std::vector<std::string>& paths) {
    std::vector<FilePath> converted;
    converted.reserve(paths.size());
    for (const std::string& path : paths) converted.push_back(FilePath{path});
    return converted;
}

}  // namespace

void registerUnitAssets(py::module_& m) {
    // Constructor overloads are tried in this order; a str never converts to a list of str.
    py::class_<UnitAsset, std::shared_ptr<UnitAsset>>(m, "UnitAsset")
        .def(py::init<>())
        .def(py::init<Color, glm::ivec2>())
        .def(py::init([](const FilePath& path) { return std::make_shared<UnitAsset>(path.bytes); }))
        .def(py::init([](const std::vector<FilePath>& paths) { return std::make_shared<UnitAsset>(pathBytes(paths)); }))
        .def("isLoaded", &UnitAsset::isLoaded)
        .def_property_readonly("isOpaqueThroughout", &UnitAsset::isOpaqueThroughout)
        .def("load", &UnitAsset::load)
        .def("textureExists", &UnitAsset::textureExists)
        .def_property("assetPaths", [](const UnitAsset& a) { return scriptPaths(a.assetPaths); },
                      [](UnitAsset& a, const std::vector<FilePath>& paths) { a.assetPaths = pathBytes(paths); })
        .def_readwrite("unitID", &UnitAsset::unitID);

    // UnitAsset must be registered first, because pybind11 refuses an unknown base. The
    // constructor takes delays in seconds, but replayDelays reads and writes milliseconds: 1.5
    // passed in reads back as 1500.
    py::class_<AnimatedUnitAsset, UnitAsset, std::shared_ptr<AnimatedUnitAsset>>(m, "AnimatedUnitAsset")
        .def(py::init([](const std::vector<FilePath>& paths, std::vector<float> durations, const std::vector<float>& delays) {
            return std::make_shared<AnimatedUnitAsset>(pathBytes(paths), std::move(durations), delays);
        }))
        .def("getNbSteps", &AnimatedUnitAsset::getNbSteps)
        .def("getFrameDurationMs", &AnimatedUnitAsset::getFrameDurationMs)
        .def("getReplayDelay", &AnimatedUnitAsset::getReplayDelay)
        .def("getAnimDuration", &AnimatedUnitAsset::getAnimDuration)
        .def_readwrite("animDurations", &AnimatedUnitAsset::animDurations)
        .def_readwrite("replayDelays", &AnimatedUnitAsset::replayDelays);
}
