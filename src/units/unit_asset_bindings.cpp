// Script classes UnitAsset and AnimatedUnitAsset.
#include <pybind11/stl.h>

#include "core/registration.h"
#include "units/unit_asset.h"

void registerUnitAssets(py::module_& m) {
    // Constructor overloads are tried in this order; a str never converts to a list of str.
    py::class_<UnitAsset, std::shared_ptr<UnitAsset>>(m, "UnitAsset")
        .def(py::init<>())
        .def(py::init<Color, glm::ivec2>())
        .def(py::init<const std::string&>())
        .def(py::init<std::vector<std::string>>())
        .def("isLoaded", &UnitAsset::isLoaded)
        .def("load", &UnitAsset::load)
        .def("textureExists", &UnitAsset::textureExists)
        .def_readwrite("assetPaths", &UnitAsset::assetPaths)
        .def_readwrite("unitID", &UnitAsset::unitID);

    py::class_<AnimatedUnitAsset, UnitAsset, std::shared_ptr<AnimatedUnitAsset>>(m, "AnimatedUnitAsset")
        .def(py::init<std::vector<std::string>, std::vector<float>, const std::vector<float>&>())
        .def("getNbSteps", &AnimatedUnitAsset::getNbSteps)
        .def("getFrameDurationMs", &AnimatedUnitAsset::getFrameDurationMs)
        .def("getReplayDelay", &AnimatedUnitAsset::getReplayDelay)
        .def("getAnimDuration", &AnimatedUnitAsset::getAnimDuration)
        .def_readwrite("animDurations", &AnimatedUnitAsset::animDurations)
        .def_readwrite("replayDelays", &AnimatedUnitAsset::replayDelays);
}
