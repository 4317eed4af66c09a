// Script classes Unit, UnitVector and UnitManager.
#include <optional>
#include <stdexcept>

#include <pybind11/functional.h>
#include <pybind11/stl.h>
#include <pybind11/stl_bind.h>
#include <pybind11/typing.h>

#include "script/element_creation.h"
#include "script/registration.h"
#include "script/script_callable.h"
#include "core/window.h"
#include "units/formation.h"
#include "units/unit.h"
#include "units/unit_manager.h"

// A UnitVector is a list type of its own that scripts edit in place; functions that hand units
// out return plain lists, built explicitly.
PYBIND11_MAKE_OPAQUE(UnitVector)

namespace {

// Copies the units into a plain Python list. Returning the UnitVector itself would hand the script
// an object of that bound type, since the type is opaque to the automatic list conversion. The
// list is a snapshot: editing it changes neither the manager nor what a unit sees, and a later
// simulation step does not update it.
py::typing::List<Unit> toList(const UnitVector& units) {
    // At run time this is an ordinary list; the Unit parameter just makes the generated signature
    // say which items it holds.
    py::typing::List<Unit> list;
    // Casting the shared_ptr makes Python a co-owner, so a unit in the list stays alive as long as
    // the list does. A unit that already has a Python object yields that same object, so scripts
    // can compare units by identity.
    for (const auto& unit : units) list.append(py::cast(unit));
    return list;
}

// Called with no arguments when the animation ends.
using AnimationCallback = std::optional<py::typing::Callable<void()>>;

// Turns the optional script argument into the pointer that Unit::startAnimation takes as its third
// parameter. None from the script arrives as an empty optional and becomes a null pointer, which
// stands for no callback; any other accepted value is wrapped by scriptCallable. Both
// startAnimation overloads that take a callback go through here, so they treat None alike.
std::shared_ptr<Callback> animationCallback(AnimationCallback callback) {
    // The test asks whether the optional holds a value, not whether the Python object is truthy,
    // so a callable object whose __bool__ gives False still counts as a callback. Moving out of
    // the optional passes the Python reference on without another count change; the parameter is a
    // local copy, so nobody sees the emptied value.
    return callback ? scriptCallable(std::move(*callback)) : nullptr;
}

// Compile-time traits handed to defineElementCreation at the end of registerUnits. It has static
// members alone, so it carries no state and nobody needs to make an instance.
struct UnitKind {
    // const_name builds the compile-time text type from which pybind11 assembles signatures, which
    // is why this is not a plain character pointer like the member below it.
    static constexpr auto typeVar = py::detail::const_name("UnitT");
    // Spelled like the class name that registerUnits gives to py::class_<Unit>, so the two have to
    // be renamed together.
    static constexpr const char* elementClass = "Unit";
};

// The first argument after the class is the unit's asset, loaded before the unit is made.
struct UnitPreparation {
    // Checks and loads the asset of a create call. The type argument is already stripped from
    // args, so in create(Unit, asset, position) the asset is args[0] and the position args[1],
    // which is not looked at here. The order matters: the count is checked before indexing, the
    // pointer before it is dereferenced, and loading comes last, so a bad argument costs no file
    // access.
    static void prepare(UnitManager& manager, const py::args& args) {
        // Without this test args[0] would fail too, but with Python's general message about a
        // tuple index, which does not tell the script author that the asset is missing.
        if (args.empty()) throw py::index_error("UnitManager.create needs a UnitAsset after the type");
        // An AnimatedUnitAsset passes as well, because it is registered as derived from UnitAsset.
        // An object of an unrelated type makes the cast throw. None does neither: it converts to a
        // null pointer, which the next line has to catch.
        auto asset = args[0].cast<std::shared_ptr<UnitAsset>>();
        // pybind11 translates std::invalid_argument into ValueError, so None is reported
        // differently from a missing argument, which gives IndexError. The line below dereferences
        // the pointer and relies on this check.
        if (!asset) throw std::invalid_argument("Invalid UnitAsset object");
        // Loading goes through the manager, not through the asset alone. If it throws, the
        // exception leaves before a unit exists, so a broken sprite file does not leave a
        // half-made unit in the manager.
        manager.loadAsset(*asset);
    }
};

}  // namespace

// Registers Unit, then UnitVector, then UnitManager. It has to run after ManagedElement, Component
// and ManagerBase are registered, because pybind11 throws on an unknown base type. Scripts make
// units through the manager, order them about through Unit or moveUnitsTo, and read the outcome
// from properties and delegates. Values that need a check or have side effects are written through
// a setter such as setSpeed or setType; fields bound with def_readwrite are stored directly, so a
// new field with a rule to keep needs a setter and def_property.
void registerUnits(py::module_& m) {
    // The formations of UnitManager.moveUnitsTo.
    m.attr("FORMATION_CROWD") = static_cast<std::int64_t>(Formation::crowd);
    // Formation is exposed as plain integers and not as a bound enum. That is why the default of
    // moveUnitsTo is cast to an integer as well: pybind11 converts defaults during registration
    // and would throw there for an enum type it does not know. A new formation needs a constant in
    // this list, and checkedFormation has to accept its number.
    m.attr("FORMATION_LINE") = static_cast<std::int64_t>(Formation::line);
    m.attr("FORMATION_BOX") = static_cast<std::int64_t>(Formation::box);
    // Held by std::shared_ptr, so a script's reference keeps the unit object alive, though not its
    // manager; hence the many members that describe what happens once the manager is gone. The
    // three delegates and onTeleported are returned with reference_internal: the script gets the
    // unit's own delegate, not a copy, and holding it keeps the unit alive. By contrast path
    // returns a copy, so editing that list does not steer the unit. In waitingForPath and
    // inFormation a number of 0 means no plan and no formation.
    py::class_<Unit, ManagedElement, std::shared_ptr<Unit>>(
        m, "Unit",
        "One sprite standing on the terrain: it faces the camera, walks toward a target, along a\n"
        "direction or along a planned path at `speed` world units per second, and plays the\n"
        "animations of an AnimatedUnitAsset. Create it with unitManager.create(Unit, asset, position).\n"
        "Non-finite numbers raise ValueError; sprites, layers and frames the asset lacks raise IndexError.")
        // Made with make_shared: the reference count shares the unit's allocation, which every
        // simulation step touches anyway.
        .def(py::init([](std::shared_ptr<UnitManager> manager, std::shared_ptr<UnitAsset> asset, glm::vec2 position) {
            // The factory returns a shared_ptr, which pybind11 adopts as the holder of the new
            // Python object. Manager and asset are received by value and moved on, so their
            // references pass to the constructor without extra count changes. None arrives as a
            // null pointer and is not tested in this lambda, so rejecting it is up to the Unit
            // constructor.
            return std::make_shared<Unit>(std::move(manager), std::move(asset), position);
        }),
             py::arg("manager"), py::arg("asset"), py::arg("position"), py::pos_only(),
             "A unit of `manager` showing `asset` (loaded now if needed) at `position` (Vec2, world units).\n\n"
             "Raises ValueError for None as manager or asset, a non-finite position, or an asset without a\n"
             "sprite in layer 0, and RuntimeError for a manager that was deleted.")
        .def_property_readonly("window", [](Unit& u) { return optionalObject(u.getWindow()); },
             "The Window_ of the unit's manager; None once that window is gone.\n"
             "\n"
             "Raises RuntimeError once the manager is deleted or gone.")
        .def_readonly("asset", &Unit::asset,
             "The UnitAsset the unit shows.")
        .def_property_readonly("screenRect", &Unit::getScreenRect,
             "Where the unit was drawn: (x, y, width, height) in window pixels from the top-left corner,\n"
             "as an iVec4, updated every frame by a UnitSelector (in a fast-forward run, for the\n"
             "simulation and camera as they are when asked); (0, 0, 0, 0) without a window or once the\n"
             "unit's manager is deleted or gone, and the empty rectangle at the window's centre for a unit\n"
             "that is deleted, cannot be selected, or was not projected yet.")
        .def_property("currentSprite", [](const Unit& u) { return u.currentSprite; }, &Unit::setCurrentSprite,
             "Index of the sprite shown in the current layer.\n"
             "\n"
             "Raises IndexError on setting a sprite the layer does not hold.")
        .def_property("currentTexture", &Unit::getCurrentTexture, &Unit::setCurrentTexture,
             "Index of the asset layer (texture array layer) the unit shows.\n"
             "\n"
             "Raises IndexError on setting a layer the asset lacks or one without sprites.")
        .def_property_readonly("numSprites", &Unit::getNumSprites,
             "Number of sprites in the current layer.")
        .def_property_readonly("numTextures", &Unit::getNumTextures,
             "Number of layers of the asset.")
        .def_property("position", &Unit::getPosition, &Unit::setPosition,
             "Ground position (Vec2, world units). Setting it places the unit there at once, on the terrain\n"
             "of its manager (at height 0 once the manager is deleted or gone).\n"
             "\n"
             "Raises ValueError on setting non-finite coordinates.")
        .def_property("sizeFactor", [](const Unit& u) { return u.sizeFactor; }, &Unit::setSizeFactor,
             "World units per sprite pixel (starts as the manager's baseUnitSizeFactor).\n"
             "\n"
             "Raises ValueError on setting a non-finite value.")
        .def_property("type", [](const Unit& u) { return u.type; }, &Unit::setType,
             "The unit's kind for visibility (-1 by default). Setting it also sets lineOfSight to the\n"
             "default of that type (see UnitManager.setVisibleTypes); once the manager is deleted or gone,\n"
             "lineOfSight stays as it is.")
        .def_property("lineOfSight", [](const Unit& u) { return u.lineOfSight; }, &Unit::setLineOfSight,
             "Radius in world units within which getVisibleUnits finds units.\n"
             "\n"
             "Raises ValueError on setting a non-finite value.")
        .def("getVisibleUnits", [](Unit& u) { return toList(u.getVisibleUnits()); },
             "The units this unit sees: those of the types its type sees (UnitManager.setVisibleTypes)\n"
             "within lineOfSight, as of the last simulation step. Returns a list.\n"
             "\n"
             "Raises IndexError when no visible types are set for its type, RuntimeError once its manager is\n"
             "deleted or gone.")
        .def("getTargetPosition", &Unit::getTargetPosition,
             "Position (Vec2, world units) of the current target.\n"
             "\n"
             "Raises RuntimeError when the unit has no target.")
        .def("setTarget", py::overload_cast<glm::vec2>(&Unit::setTarget), py::arg("position"), py::pos_only(),
             "Walk straight toward the point `position` (Vec2, world units) at `speed` and stop there\n"
             "(stopOnReachTarget becomes True): at the first step that starts within targetAcceptanceRadius of\n"
             "it, and no step takes the unit past it, so a step longer than that radius ends exactly on it.\n"
             "Cancels a path; a standing unit broadcasts onTargetOrDirectionSet.\n"
             "\n"
             "Raises ValueError for non-finite coordinates.")
        .def("setTarget", py::overload_cast<std::shared_ptr<Unit>>(&Unit::setTarget), py::arg("unit"), py::pos_only(),
             "Follow another Unit (None: no target); stopOnReachTarget becomes False. Cancels a path.")
        .def("hasReachedTarget", &Unit::hasReachedTarget,
             "Whether the unit has a target nearer than targetAcceptanceRadius world units.")
        .def("moveTo", &Unit::moveTo, py::arg("goal"), py::pos_only(),
             "Plan a path over the terrain's navigable cells to `goal` (Vec2, world units) and walk it at\n"
             "`speed`; an unreachable goal leads to the nearest reachable place. See `path`. When the step's\n"
             "search budget (UnitManager.pathStepBudget) cannot finish the plan, the unit stands with\n"
             "waitingForPath true until it is ready.\n"
             "\n"
             "Raises ValueError for a non-finite goal, RuntimeError once the manager is deleted or gone.")
        .def_property_readonly("path", [](const Unit& u) { return u.path; },
             "The waypoints (Vec2, world units) still ahead, the current one first; empty when not on a path.")
        .def_property_readonly("waitingForPath", [](const Unit& u) { return u.awaitedPlan() != 0; },
             "Whether the unit stands waiting for a plan that moveTo or a group move asked for.")
        .def("stopMoving", &Unit::stopMoving,
             "Set speed to 0, drop the path and broadcast onStoppedMoving; the target stays.")
        .def_property("direction", [](const Unit& u) { return u.direction; }, &Unit::setDirection,
             "Direction of motion (Vec2) at unit length, or (0, 0). Setting it drops the target and the path\n"
             "and stores the direction scaled to unit length; a standing unit broadcasts onTargetOrDirectionSet.\n"
             "A unit walking along a direction stops at a cell that is not navigable.\n"
             "\n"
             "Raises ValueError on setting non-finite coordinates.")
        .def_readwrite("stopOnReachTarget", &Unit::stopOnReachTarget,
             "Whether the unit stops when it reaches its target.")
        .def_readwrite("targetAcceptanceRadius", &Unit::targetAcceptanceRadius,
             "Distance in world units under which the target counts as reached (default 0.5).")
        .def_property("_orientation", [](const Unit& u) { return u._orientation; }, &Unit::setOrientation,
             "Facing angle in degrees, relative to the camera, kept in [0, 360).\n"
             "\n"
             "Raises ValueError on setting a non-finite value.")
        .def_property("speed", [](const Unit& u) { return u.speed; }, &Unit::setSpeed,
             "Walking speed in world units per second (0 by default: the unit stands).\n"
             "\n"
             "Raises ValueError on setting a non-finite value.")
        .def_readonly("currentAnimationOrientation", &Unit::currentAnimationOrientation,
             "The orientation group shown, 0 to 7 (-1 before the first frame).")
        .def_property("currentAnimFrame", [](const Unit& u) { return u.currentAnimFrame; }, &Unit::setCurrentAnimFrame,
             "The step of the running animation shown.\n"
             "\n"
             "Raises IndexError on setting a step the animation lacks.")
        .def_readwrite("animPaused", &Unit::animPaused,
             "Whether the animation holds its current step.")
        .def("isAnimationLoaded", &Unit::isAnimationLoaded, py::arg("anim"), py::pos_only(),
             "Whether the asset is animated and its layer `anim` exists and has a source path.")
        // A callback of None clears it; the speed factor is tried before the callback, so that
        // an integer second argument is a speed factor.
        .def("startAnimation", [](Unit& u, int anim) { u.startAnimation(anim); }, py::arg("anim"), py::pos_only(),
             "Play animation (layer) `anim` from its first step at normal speed.\n"
             "\n"
             "Raises RuntimeError for a still asset, IndexError for an animation that is not loaded or has no sprite.")
        .def("startAnimation", [](Unit& u, int anim, float speedFactor) { u.startAnimation(anim, speedFactor); }, py::arg("anim"), py::arg("speedFactor"), py::pos_only(),
             "Play animation `anim` with its durations divided by speedFactor.\n"
             "\n"
             "Raises ValueError for a negative or non-finite speedFactor, RuntimeError and IndexError as above.")
        .def("startAnimation", [](Unit& u, int anim, AnimationCallback callback) { u.startAnimation(anim, 1.0f, animationCallback(std::move(callback))); }, py::arg("anim"), py::arg("callback"), py::pos_only(),
             "Play animation `anim` and call callback() at the end of every cycle (None: no callback).\n"
             "\n"
             "Raises RuntimeError and IndexError as above.")
        .def("startAnimation", [](Unit& u, int anim, float speedFactor, AnimationCallback callback) {
            u.startAnimation(anim, speedFactor, animationCallback(std::move(callback)));
        },
             py::arg("anim"), py::arg("speedFactor"), py::arg("callback"), py::pos_only(),
             "Play animation `anim` at speedFactor and call callback() at the end of every cycle.\n\n"
             "Raises ValueError, RuntimeError and IndexError as above.")
        .def_property_readonly(
            "onTargetOrDirectionSet", [](Unit& u) -> Delegate& { return u.onTargetOrDirectionSet; }, py::return_value_policy::reference_internal, "Delegate broadcast with no arguments when a standing unit is given a target or a direction.")
        .def_property_readonly(
            "onStoppedMoving", [](Unit& u) -> Delegate& { return u.onStoppedMoving; }, py::return_value_policy::reference_internal, "Delegate broadcast with no arguments when the unit stops (arrival, blocked ground, stopMoving).")
        .def_property_readonly(
            "onGoalUnreachable", [](Unit& u) -> Delegate& { return u.onGoalUnreachable; }, py::return_value_policy::reference_internal,
            "Delegate broadcast with no arguments, once per order (moveTo, UnitManager.moveUnitsTo), when the\n"
            "unit's plan arrives and its goal cannot be reached: the unit walks to the nearest place it can.\n"
            "A goal cut off later, while the unit walks, is announced when the new plan finds it so.")
        .def_property_readonly("inFormation", [](const Unit& u) { return u.formationOf() != 0; },
            "Whether the unit marches in a formation (UnitManager.moveUnitsTo with FORMATION_LINE or\n"
            "FORMATION_BOX): True from the order until it stops or gets another order.")
        .def_property_readonly(
            "onTeleported", [](Unit& u) -> Delegate& { return u.onTeleported; }, py::return_value_policy::reference_internal, "Delegate broadcast with the unwrapped position (Vec2) when the unit wraps around the world.")
        .def_readwrite("canBeSelected", &Unit::canBeSelected,
             "Whether a UnitSelector may pick the unit (True by default for animated assets).")
        .def_readwrite("displayablePercentageValue", &Unit::displayablePercentageValue,
             "How full the selection gauge is, in percent (0 to 100).")
        .def_readwrite("displayableValueColor", &Unit::displayableValueColor,
             "Colour of the gauge's fill: a Vec4 of RGBA floats from 0.0 to 1.0.")
        .def_readwrite("shouldDisplayGauge", &Unit::shouldDisplayGauge,
             "Whether a selected unit shows its gauge.")
        .def_readwrite("displayableText", &Unit::displayableText,
             "Text shown under the gauge of a selected unit (needs a UIManager_ on the window).");

    // bind_vector gives the C++ vector the methods of a Python list, working on the vector itself.
    // This depends on the opaque declaration near the top: without it, the conversions of
    // pybind11/stl.h would copy a UnitVector into a new Python list at each crossing, and an
    // append by a script would be lost. Unit is registered earlier, so the generated signatures
    // can name it.
    auto unitVector = py::bind_vector<UnitVector>(m, "UnitVector", "A list type of Unit references, edited in place.");
    // The standard binding's constructors carry no text: the same three are bound again with it.
    py::delattr(unitVector, "__init__");
    // The old __init__ has to be deleted first, since pybind11 adds a new definition to an
    // existing overload chain and would list the forms without text ahead of these. After the
    // deletion no constructor is left, so all three must be defined again. The copy form stands
    // before the iterable form: a UnitVector is iterable too, and would otherwise be copied unit
    // by unit through Python objects.
    unitVector.def(py::init<>(), "An empty list.")
        .def(py::init<const UnitVector&>(), py::arg("other"), py::pos_only(), "A copy of another UnitVector.")
        .def(py::init([](const py::typing::Iterable<Unit>& units) {
                 // The vector is filled as a local, so an item that cannot be converted throws
                 // before a UnitVector object exists, and the script does not get a partly filled
                 // list.
                 UnitVector list;
                 // The Iterable type checks that the argument can be iterated, not what it holds,
                 // so each item is converted on its own. Order and duplicates are kept, and each
                 // entry shares ownership of its unit.
                 for (py::handle unit : units) list.push_back(unit.cast<std::shared_ptr<Unit>>());
                 // Returned by value: pybind11 moves the vector into the Python object that it is
                 // constructing.
                 return list;
             }),
             py::arg("units"), py::pos_only(), "A list of the units of an iterable.\n\nRaises TypeError for an item that is not a Unit.");

    // Kept in a variable because defineElementCreation extends the class at the end. The two path
    // budgets limit different things: pathNodeBudget one search, pathStepBudget all the units'
    // searches of one step together. At the default of 32768, a lone plan that needs 80000 cells
    // takes three steps, provided pathNodeBudget lets it run that long, and its unit waits
    // meanwhile. pathNodesExpanded adds the manager's own counter to the planner's, so 1200 and
    // 5000 read as 6200.
    auto unitManager = py::class_<UnitManager, Component, ManagerBase, std::shared_ptr<UnitManager>>(
        m, "UnitManager",
        "The window component that owns the units of one terrain: it steps them every simulation step,\n"
        "rebuilds who sees whom, turns them to the camera and draws them. Create units with\n"
        "create(Unit, asset, position) (IndexError without an asset, ValueError for None).")
        .def(py::init<std::shared_ptr<Window>, std::shared_ptr<Heightmap>>(), py::arg("window"), py::arg("heightmap"), py::pos_only(),
             "The unit manager of `window`, whose units stand on `heightmap`.\n"
             "\n"
             "Raises ValueError for None as heightmap.")
        .def("getVisibleUnits", [](UnitManager& manager, glm::vec2 position, int type, float lineOfSight) {
            // The counterpart of Unit.getVisibleUnits for a place where no unit has to stand:
            // position, type and radius come from the caller. The radius is bounded by the units
            // that exist: if the largest lineOfSight among units of this type is 12, asking for 20
            // finds what 12 would. As with the unit's method, the result is copied into a plain
            // list.
            return toList(manager.getVisibleUnits(position, type, lineOfSight));
        },
             py::arg("position"), py::arg("type"), py::arg("lineOfSight"), py::pos_only(),
             "The units that a unit of `type` at `position` (Vec2) sees within lineOfSight world units, as of\n"
             "the last simulation step. The search covers the largest lineOfSight among units of `type`:\n"
             "a larger radius finds no more. Returns a list.\n\n"
             "Raises IndexError when no visible types are set for `type`, ValueError for non-finite values.")
        .def("getVisibleTypes", &UnitManager::getVisibleTypes, py::arg("type"), py::pos_only(),
             "The unit types that units of `type` see; empty when none are set.")
        .def("setVisibleTypes", &UnitManager::setVisibleTypes, py::arg("type"), py::arg("visibleTypes"), py::arg("lineOfSight"), py::pos_only(),
             "Let units of `type` see units of the types in `visibleTypes`; lineOfSight (world units) is\n"
             "the radius units of `type` get when their type is set.\n"
             "\n"
             "Raises ValueError for a non-finite lineOfSight.")
        .def_property("heightmap", &UnitManager::getHeightmap, &UnitManager::setHeightmap,
             "The Heightmap the units stand and walk on.\n"
             "\n"
             "Raises ValueError on setting None.")
        .def_property("baseUnitSizeFactor", [](const UnitManager& manager) { return manager.baseUnitSizeFactor; },
                      &UnitManager::setBaseUnitSizeFactor,
                      "World units per sprite pixel that new units start with (default 1.0).\n\n"
                      "Raises ValueError on setting a non-finite value.")
        .def_readwrite("unitsCanWrapAroundWorld", &UnitManager::unitsCanWrapAroundWorld,
             "Whether a unit walking off one edge of the terrain comes back at the other (onTeleported).")
        .def("findPath", [](UnitManager& manager, glm::vec2 start, glm::vec2 goal) { return manager.findPath(start, goal).waypoints; },
             py::arg("start"), py::arg("goal"), py::pos_only(),
             "The waypoints (Vec2, world units) of a path from start to goal over navigable cells, without\n"
             "the start: A* on the cells with diagonal steps but no corner cutting, smoothed into straight legs.\n"
             "Ends at the reachable place nearest to an unreachable goal; empty when nothing is reachable.\n\n"
             "Raises ValueError for non-finite points.")
        .def_property("pathNodeBudget", [](const UnitManager& manager) { return manager.pathfinder.nodeBudget; },
                      &UnitManager::setPathNodeBudget,
                      "The most cells one path search expands; a search cut short leads toward the goal and\n"
                      "continues when the unit gets there.\n\n"
                      "Raises ValueError on setting a value that is not positive.")
        .def("moveUnitsTo", [](UnitManager& manager, const py::typing::Iterable<Unit>& units, glm::vec2 goal, std::int64_t formation, float spacing) {
            // The number is turned into the enum before the iterable is touched, so an unknown
            // formation is reported without consuming a generator and before a unit gets an order.
            const Formation kind = checkedFormation(formation);
            // Collecting into a vector of its own holds a reference to each member for the whole
            // call, even when the iterable is a generator whose items nobody else keeps. It also
            // lets scripts pass a list, a tuple or a generator, where a UnitVector parameter would
            // accept that one type.
            UnitVector group;
            // The iterable is read to its end before the manager is called. If the third of three
            // items is not a unit, the cast throws here and the first two have not started
            // walking.
            for (py::handle unit : units) group.push_back(unit.cast<std::shared_ptr<Unit>>());
            // The group goes over in one call, not as a moveTo per unit, because the result
            // depends on all members: a crowd shares one search, and places follow from their
            // number. Seven units in a box stand in rows of ceil(sqrt(7)) = 3, so 3, 3 and 1. Four
            // units in a line with spacing 2 stand at -3, -1, 1 and 3 from the goal, 6 world units
            // from end to end. The goal, the spacing and the units' manager are left for this call
            // to check.
            manager.moveUnitsTo(group, goal, kind, spacing);
        },
             py::arg("units"), py::arg("goal"), py::pos_only(), py::arg("formation") = static_cast<std::int64_t>(Formation::crowd),
             py::arg("spacing") = UnitManager::defaultFormationSpacing,
             "Send every unit of the iterable `units` to `goal` (Vec2, world units) as a group; deleted units\n"
             "are skipped.\n"
             "\n"
             "formation FORMATION_CROWD (default): one shared search, arrival points spread around the goal.\n"
             "FORMATION_LINE: side by side across the way from the group's centre to the goal, centred on\n"
             "the goal; FORMATION_BOX: rows of ceil(sqrt(n)) units, the front row ahead of the goal. Places\n"
             "are `spacing` world units apart (at least 1); a place on a blocked cell, on a cell another place\n"
             "took, or out of its unit's reach goes to the nearest free cell the unit can reach. The members\n"
             "walk no faster than the slowest of them on the way (their speed itself is left alone) and, in\n"
             "their places, face the way the group came.\n"
             "\n"
             "A unit that cannot reach the goal walks to the nearest place it can, and its onGoalUnreachable\n"
             "is broadcast once when its path arrives.\n"
             "\n"
             "Raises ValueError, before any unit moves, for an unknown formation, a spacing below 1 or not\n"
             "finite, a unit of another manager or a non-finite goal, and RuntimeError once this manager is\n"
             "deleted.")
        .def("isReachable", &UnitManager::isReachable, py::arg("start"), py::arg("goal"), py::pos_only(),
             "Whether a unit at `start` can walk to `goal` itself (Vec2, world units): the goal's cell is\n"
             "navigable and connected to the start's by the moves paths make (no corner cutting). A start\n"
             "on a blocked cell or outside the terrain counts from the nearest navigable cell, as paths do;\n"
             "a goal on a blocked cell or outside the terrain is never reachable. Answered from the\n"
             "navigation's connected regions, computed again only after the navigation changed.\n\n"
             "Raises ValueError for non-finite points.")
        .def_property("pathStepBudget", [](const UnitManager& manager) { return manager.planner.getStepBudget(); },
                      &UnitManager::setPathStepBudget,
                      "The most grid cells the units' path searches expand together in one simulation step; a\n"
                      "larger plan goes on in the next steps while its units wait (default 32768).\n\n"
                      "Raises ValueError on setting a value that is not positive.")
        .def_property_readonly("pathNodesExpanded",
                               [](const UnitManager& manager) { return manager.pathNodesExpanded + manager.planner.nodesExpanded; },
             "Grid cells expanded by every path search so far (findPath and the units' plans): what planning has cost.")
        .def_readonly("lastUploadSeconds", &UnitManager::lastUploadSeconds,
             "Wall time, in seconds, of the last frame's upload of the units' quads to OpenGL.")
        .def_readwrite("skipOpaqueAssetsWhenBlending", &UnitManager::skipOpaqueAssetsWhenBlending,
             "Whether units of assets opaque throughout are left out of the blended pass (True, default), which\n"
             "changes no pixel; False draws every unit in both passes.");
    // Comes last because it needs the finished UnitManager class object and adds create to it.
    // UnitKind supplies the names, and UnitPreparation the step that checks and loads the asset
    // before the unit is made. Constructing a Unit directly with a manager is the other way to get
    // one; it does not pass through UnitPreparation, so a rule that both ways must keep belongs in
    // the Unit constructor and not in prepare.
    defineElementCreation<UnitKind, UnitPreparation>(m, unitManager);
}
