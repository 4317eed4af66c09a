// Script classes Unit, UnitVector and UnitManager.
#include <optional>

#include <pybind11/functional.h>
#include <pybind11/stl.h>
#include <pybind11/stl_bind.h>

#include "core/registration.h"
#include "core/window.h"
#include "units/unit.h"
#include "units/unit_manager.h"

// A UnitVector is a list type of its own that scripts edit in place; functions that hand units
// out return plain lists, built explicitly.
PYBIND11_MAKE_OPAQUE(UnitVector)

namespace {

// Exposes units and their manager to Python through pybind11. Queries that find units pass their
// result through toList, so a script gets a list of its own whose entries share ownership of the
// units. Some properties write through a setter method and others straight to the field, so
// changing which one a property uses changes what an assignment triggers. The base classes named
// here must be registered before registerUnits runs, or pybind11 raises an error.
py::list toList(const UnitVector& units) {
    py::list list;
    // Casting the shared_ptr makes the script object a co-owner of the unit, and a unit that
    // already has a Python object yields that same object, so identity comparisons hold.
    for (const auto& unit : units) list.append(py::cast(unit));
    return list;
}

using Callback = std::optional<py::function>;

// An empty optional, which is what pybind11 makes of None, becomes a None object. Both branches
// are spelled as py::object because the conditional needs one common type.
py::object callbackObject(Callback callback) { return callback ? py::object(std::move(*callback)) : py::object(py::none()); }

}  // namespace

void registerUnits(py::module_& m) {
    // Getters written as lambdas return by value, so editing what path returns does not alter the
    // unit. The three delegates are the exception: they are returned by reference, so that
    // handlers attach to the unit's own delegate, and reference_internal keeps the unit alive
    // while a script holds one.
    py::class_<Unit, ManagedElement, std::shared_ptr<Unit>>(m, "Unit")
        // Made with make_shared: the reference count shares the unit's allocation, which every
        // simulation step touches anyway.
        .def(py::init([](std::shared_ptr<UnitManager> manager, std::shared_ptr<UnitAsset> asset, glm::vec2 position) {
            return std::make_shared<Unit>(std::move(manager), std::move(asset), position);
        }))
        .def_readonly("asset", &Unit::asset)
        .def_property_readonly("screenRect", &Unit::getScreenRect)
        .def_property("currentSprite", [](const Unit& u) { return u.currentSprite; }, &Unit::setCurrentSprite)
        .def_property("currentTexture", &Unit::getCurrentTexture, &Unit::setCurrentTexture)
        .def_property_readonly("numSprites", &Unit::getNumSprites)
        .def_property_readonly("numTextures", &Unit::getNumTextures)
        .def_property("position", &Unit::getPosition, &Unit::setPosition)
        .def_property("sizeFactor", [](const Unit& u) { return u.sizeFactor; }, &Unit::setSizeFactor)
        .def_property("type", [](const Unit& u) { return u.type; }, &Unit::setType)
        .def_property("lineOfSight", [](const Unit& u) { return u.lineOfSight; }, &Unit::setLineOfSight)
        .def("getVisibleUnits", [](Unit& u) { return toList(u.getVisibleUnits()); })
        .def("getTargetPosition", &Unit::getTargetPosition)
        .def("setTarget", py::overload_cast<glm::vec2>(&Unit::setTarget))
        .def("setTarget", py::overload_cast<std::shared_ptr<Unit>>(&Unit::setTarget))
        .def("hasReachedTarget", &Unit::hasReachedTarget)
        .def("moveTo", &Unit::moveTo)
        .def_property_readonly("path", [](const Unit& u) { return u.path; })
        .def("stopMoving", &Unit::stopMoving)
        .def_property("direction", [](const Unit& u) { return u.direction; }, &Unit::setDirection)
        .def_readwrite("stopOnReachTarget", &Unit::stopOnReachTarget)
        .def_readwrite("targetAcceptanceRadius", &Unit::targetAcceptanceRadius)
        .def_property("_orientation", [](const Unit& u) { return u._orientation; }, &Unit::setOrientation)
        .def_property("speed", [](const Unit& u) { return u.speed; }, &Unit::setSpeed)
        .def_readonly("currentAnimationOrientation", &Unit::currentAnimationOrientation)
        .def_property("currentAnimFrame", [](const Unit& u) { return u.currentAnimFrame; }, &Unit::setCurrentAnimFrame)
        .def_readwrite("animPaused", &Unit::animPaused)
        .def("isAnimationLoaded", &Unit::isAnimationLoaded)
        // A callback of None clears it; the speed factor is tried before the callback, so that
        // an integer second argument is a speed factor.
        .def("startAnimation", [](Unit& u, int anim) { u.startAnimation(anim); })
        .def("startAnimation", [](Unit& u, int anim, float speedFactor) { u.startAnimation(anim, speedFactor); })
        .def("startAnimation", [](Unit& u, int anim, Callback callback) { u.startAnimation(anim, 1.0f, callbackObject(std::move(callback))); })
        .def("startAnimation", [](Unit& u, int anim, float speedFactor, Callback callback) {
            // The only overload that takes three arguments. With startAnimation(2, 0.5, None), the
            // speed factor is 0.5 and callbackObject passes on None.
            u.startAnimation(anim, speedFactor, callbackObject(std::move(callback)));
        })
        .def_property_readonly(
            "onTargetOrDirectionSet", [](Unit& u) -> Delegate& { return u.onTargetOrDirectionSet; }, py::return_value_policy::reference_internal)
        .def_property_readonly(
            "onStoppedMoving", [](Unit& u) -> Delegate& { return u.onStoppedMoving; }, py::return_value_policy::reference_internal)
        .def_property_readonly(
            "onTeleported", [](Unit& u) -> Delegate& { return u.onTeleported; }, py::return_value_policy::reference_internal)
        .def_readwrite("canBeSelected", &Unit::canBeSelected)
        .def_readwrite("displayablePercentageValue", &Unit::displayablePercentageValue)
        .def_readwrite("displayableValueColor", &Unit::displayableValueColor)
        .def_readwrite("shouldDisplayGauge", &Unit::shouldDisplayGauge)
        .def_readwrite("displayableText", &Unit::displayableText);

    // Works together with PYBIND11_MAKE_OPAQUE above: the macro stops stl.h from converting the
    // vector to a list, and this gives the type its list-like methods. Without the macro, in-place
    // edits by a script would land on a copy.
    py::bind_vector<UnitVector>(m, "UnitVector");

    // findPath hands back only the waypoints of its result. lastUploadSeconds is the time the
    // latest update spent in uploadQuads. With skipOpaqueAssetsWhenBlending set to false, assets
    // that are opaque throughout are drawn in the blended pass too.
    py::class_<UnitManager, Component, ManagerBase, std::shared_ptr<UnitManager>>(m, "UnitManager")
        .def(py::init<std::shared_ptr<Window>, std::shared_ptr<Heightmap>>())
        .def("getVisibleUnits", [](UnitManager& manager, glm::vec2 position, int type, float lineOfSight) {
            // Without toList the script would receive a UnitVector, since that type is opaque to
            // the automatic list conversion.
            return toList(manager.getVisibleUnits(position, type, lineOfSight));
        })
        .def("getVisibleTypes", &UnitManager::getVisibleTypes)
        .def("setVisibleTypes", &UnitManager::setVisibleTypes)
        .def_property("heightmap", &UnitManager::getHeightmap, &UnitManager::setHeightmap)
        .def_property("baseUnitSizeFactor", [](const UnitManager& manager) { return manager.baseUnitSizeFactor; },
                      &UnitManager::setBaseUnitSizeFactor)
        .def_readwrite("unitsCanWrapAroundWorld", &UnitManager::unitsCanWrapAroundWorld)
        .def("findPath", [](UnitManager& manager, glm::vec2 start, glm::vec2 goal) { return manager.findPath(start, goal).waypoints; })
        .def_property("pathNodeBudget", [](const UnitManager& manager) { return manager.pathfinder.nodeBudget; },
                      &UnitManager::setPathNodeBudget)
        .def("moveUnitsTo", [](UnitManager& manager, const py::iterable& units, glm::vec2 goal) {
            // Owns a reference to each unit for the length of the call, which matters when the
            // iterable is a generator that keeps none itself.
            UnitVector group;
            // Order and duplicates are kept: [a, b, a] gives a group of three. An item of another
            // type makes the cast throw, and as the group is filled before the move is ordered, no
            // unit has been sent anywhere by then.
            for (py::handle unit : units) group.push_back(unit.cast<std::shared_ptr<Unit>>());
            manager.moveUnitsTo(group, goal);
        })
        .def_readonly("pathNodesExpanded", &UnitManager::pathNodesExpanded)
        .def_readonly("lastUploadSeconds", &UnitManager::lastUploadSeconds)
        .def_readwrite("skipOpaqueAssetsWhenBlending", &UnitManager::skipOpaqueAssetsWhenBlending);
}
