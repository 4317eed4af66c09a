// Script classes FogOfWar and Minimap.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <map>
#include <optional>

#include "base/finite.h"
#include "script/registration.h"
#include "core/window.h"
#include "script/script_callable.h"
#include "ui/minimap.h"
#include "ui/ui_manager.h"
#include "units/fog_of_war.h"
#include "units/unit_manager.h"
#include "units/unit_minimap.h"

namespace {

// A query position from a script: a NaN would name no cell.
glm::vec2 queryPosition(glm::vec2 pos) {
    // Throws before the fog is asked, for infinities as well as NaN; the text names the argument
    // in the error. The checked position is handed back so that the call can stand inside the
    // arguments of isVisible and isExplored.
    finite_values::requireFinite(pos, "Position");
    return pos;
}

// Makes a copy, so the array a script holds doesn't change with later simulation steps, and
// writing into it doesn't touch the fog. No strides are given, so NumPy lays the array out in C
// order, with y running fastest: in a fog of 4 x 3 cells, element [2, 1] is byte 2 * 3 + 1 = 7.
// The plain byte copy below is right only while the fog stores its cells in that same order.
py::array_t<std::uint8_t> cellsArray(const FogOfWar& fog) {
    const glm::ivec2 cells = fog.getNbCells();
    py::array_t<std::uint8_t> array({static_cast<py::ssize_t>(cells.x), static_cast<py::ssize_t>(cells.y)});
    // The new array's memory is uninitialised, so the fog must hold exactly cells.x * cells.y
    // cells to fill it. The element count serves as the byte count, which requires a cell of one
    // byte. The test for empty keeps a possibly null data() pointer away from memcpy.
    if (!fog.getCells().empty()) std::memcpy(array.mutable_data(), fog.getCells().data(), fog.getCells().size());
    return array;
}

void registerFog(py::module_& m) {
    py::class_<FogOfWar, Component, std::shared_ptr<FogOfWar>> fog(
        m, "FogOfWar",
        "The fog of war of one side: every cell of the terrain is unexplored (0), explored (1) or\n"
        "visible (2). A cell is visible while some point of it lies within the lineOfSight of a unit\n"
        "of an observer type (the rule of getVisibleUnits), and explored once it has been visible.\n"
        "It is brought up to date at the end of every simulation step, for the observers that moved.\n"
        "While enabled, unexplored ground is drawn black, explored ground dimmed, and units of other\n"
        "types outside visible cells are neither drawn nor selectable. Create it after the UnitManager\n"
        "with window.create(FogOfWar, unitManager, observerTypes); it is part of the simulation state.");
    // Python's constructor runs this factory, and pybind11 raises TypeError should it return a
    // null pointer. py::pos_only() comes after the three arguments, so their names appear in the
    // signature but can't be used as keywords.
    fog.def(py::init(&FogOfWar::create), py::arg("window"), py::arg("unitManager"), py::arg("observerTypes"), py::pos_only(),
            "The fog of `window` over the units of `unitManager`, for the side of the unit types in\n"
            "observerTypes (a list of ints); it sees at once what the observers see. The manager's units\n"
            "are hidden by the last fog made for them.\n"
            "\n"
            "Raises ValueError for None as unitManager.")
        .def("isVisible", [](const FogOfWar& f, glm::vec2 pos) { return f.isVisible(queryPosition(pos)); }, py::arg("pos"), py::pos_only(),
             "Whether the cell holding the world point `pos` (Vec2) is visible; False outside the terrain.\n"
             "\n"
             "Raises ValueError for non-finite coordinates.")
        .def("isExplored", [](const FogOfWar& f, glm::vec2 pos) { return f.isExplored(queryPosition(pos)); }, py::arg("pos"), py::pos_only(),
             "Whether the cell holding the world point `pos` (Vec2) is explored or visible; False outside\n"
             "the terrain.\n"
             "\n"
             "Raises ValueError for non-finite coordinates.")
        .def("reveal", &FogOfWar::reveal,
             "Mark every cell explored (visible cells stay visible).")
        .def("reset", &FogOfWar::reset,
             "Forget what was explored: every cell that is not visible now becomes unexplored.")
        .def("hidesUnit", [](const FogOfWar& f, const std::shared_ptr<Unit>& unit) {
            // pybind11 converts None to an empty shared_ptr, so this test must come before the
            // dereference below. std::invalid_argument reaches the script as ValueError.
            if (!unit) throw std::invalid_argument("Invalid Unit object");
            return f.hidesUnit(*unit);
        }, py::arg("unit"), py::pos_only(),
             "Whether the fog keeps `unit` from being drawn and selected: it is enabled, the unit is not of\n"
             "an observer type and stands outside the visible cells.\n"
             "\n"
             "Raises ValueError for None.")
        .def_readwrite("enabled", &FogOfWar::enabled,
             "Whether the fog darkens the ground and hides units; while False everything is drawn and\n"
             "selectable as without a fog, and the cells are still kept up to date.")
        .def_property("observerTypes", [](const FogOfWar& f) { return f.getObserverTypes(); }, &FogOfWar::setObserverTypes,
             "The unit types of the side whose sight the fog follows (a list of ints); a change takes\n"
             "effect at the next simulation step.")
        .def_property_readonly("nbCells", &FogOfWar::getNbCells,
             "The number of cells (iVec2) the fog covers: the terrain's, as of the last step.")
        .def_property_readonly("unitManager", [](const FogOfWar& f) { return f.unitManager; },
             "The UnitManager whose units the fog follows.")
        .def("getCells", &cellsArray,
             "Every cell's state as a new NumPy array of uint8 (0 unexplored, 1 explored, 2 visible) of\n"
             "shape (nx, ny): element [x, y] is cell (x, y), so its ravel() is x-major like the terrain's\n"
             "lists.");
}

// The cast is unchecked: it relies on the constructor bound below, which gives each minimap a
// UnitMinimapSource, and on no binding here replacing it. A minimap with no source, or with one of
// another class, must not be passed in. A const Minimap still gives a mutable source, since
// constness doesn't pass through the pointer, so getters and setters share this helper.
UnitMinimapSource& sourceOf(const Minimap& minimap) { return static_cast<UnitMinimapSource&>(*minimap.source); }

// The script's right-click callable, released with the interpreter's lock held.
struct RightClickCallable {
    explicit RightClickCallable(py::object callable) : object(std::move(callable)) {}
    // The last copy of the handler may be dropped by C++ code that doesn't hold the interpreter's
    // lock, and Python's reference count may only be changed with it.
    ~RightClickCallable() { releaseWithGil(object); }
    py::object object;
};

// A named type rather than a lambda, because the onRightClick getter finds the script's callable
// again by asking the stored function for a target of exactly this type.
struct RightClickCall {
    // Copies of the handler share this one holder. Copying them changes only the C++ count, not
    // Python's, and so needs no lock.
    std::shared_ptr<RightClickCallable> held;
    void operator()(glm::vec2 world) const {
        // Taken before the argument is converted and held until the call's result has been
        // released. Taking it again on a thread that already has it does no harm.
        py::gil_scoped_acquire gil;
        // The callable's result is ignored. What it raises isn't caught here, unlike in the log
        // handler: it leaves as py::error_already_set and passes up through whatever called the
        // minimap's handler.
        held->object(world);
    }
};

using RightClick = std::optional<py::typing::Callable<void(glm::vec2)>>;

void registerMinimap(py::module_& m) {
    py::class_<Minimap, UIElement, std::shared_ptr<Minimap>>(
        m, "Minimap",
        "A top-down map of the world in a corner of the window, drawn with the interface: the terrain's\n"
        "colours, the fog of war of the unit manager (if it has one), its units as dots in their type's\n"
        "colour (unitColors) and the outline of the ground the camera sees. World +x runs to the right\n"
        "and +y up. A left click or drag aims the camera there; a right click calls onRightClick with\n"
        "the world point. Create it with uiManager.create(Minimap) and set its unitManager.")
        .def(py::init([](std::shared_ptr<UIManager> manager) {
            auto minimap = std::make_shared<Minimap>(std::move(manager));
            // Set before the script gets the object, since every property that goes through
            // sourceOf dereferences the source without a test.
            minimap->source = std::make_shared<UnitMinimapSource>();
            return minimap;
        }), py::arg("manager"), py::pos_only(),
             "A minimap of `manager`; create it with uiManager.create(Minimap).")
        .def_property("unitManager", [](const Minimap& mm) { return optionalObject(sourceOf(mm).unitManager); },
             [](Minimap& mm, std::shared_ptr<UnitManager> manager) { sourceOf(mm).unitManager = std::move(manager); },
             "The UnitManager whose world the map shows (its terrain, fog and units), or None: nothing drawn.")
        .def_property("size", &Minimap::getSize, &Minimap::setSize,
             "The map's size in window pixels (iVec2), 160 x 160 by default.\n"
             "\n"
             "Raises ValueError on setting a side outside 8 to 4096 pixels.")
        .def_property("corner", &Minimap::getCorner, &Minimap::setCorner,
             "The window corner the map sits in: 'topLeft', 'topRight', 'bottomLeft' or 'bottomRight'\n"
             "(default).\n"
             "\n"
             "Raises ValueError on setting another name.")
        .def_property("dotSize", &Minimap::getDotSize, &Minimap::setDotSize,
             "The side of a unit's dot in pixels, 3 by default.\n"
             "\n"
             "Raises ValueError on setting a value outside 1 to 64.")
        .def("setUnitColor", [](Minimap& mm, int type, Color color) { sourceOf(mm).setColor(type, color); },
             py::arg("type"), py::arg("color"), py::pos_only(),
             "Draw units of `type` as dots of `color` (a Color); units of types without one get no dot.")
        .def_property("unitColors", [](const Minimap& mm) {
            // Each read builds a new dict, so unitColors[3] = color on the result changes only
            // that dict. A script has to assign a whole table or call setUnitColor to change the
            // map.
            py::typing::Dict<int, Color> table;
            // py::cast copies the colour, so editing a Color taken from the dict leaves the
            // source's table as it was.
            for (const auto& [type, color] : sourceOf(mm).getColors()) table[py::int_(type)] = py::cast(color);
            return table;
        }, [](Minimap& mm, const std::map<int, Color>& table) {
            // The std::map has already sorted the types and made them unique: {5: a, 2: b} arrives
            // as (2, a's neighbour b) and then (5, a), whatever the dict's own order.
            sourceOf(mm).setColors(std::vector<std::pair<int, Color>>(table.begin(), table.end()));
        },
             "The dot colour of each unit type (a dict of int to Color); setting it replaces the table.")
        .def_property("onRightClick", [](const Minimap& mm) -> RightClick {
            // Null both when no handler is set and when the handler is some other C++ function; a
            // script reads None in either case.
            const auto* call = mm.onRightClick.target<RightClickCall>();
            if (!call) return std::nullopt;
            // Borrowing adds a reference to the very object the script assigned, so
            // "minimap.onRightClick is f" holds after assigning f.
            return py::reinterpret_borrow<py::typing::Callable<void(glm::vec2)>>(call->held->object);
        }, [](Minimap& mm, RightClick callback) {
            if (!callback) {
                // Leaves an empty function, for which the getter answers None. If this was the
                // last copy of the old handler, its callable is released here.
                mm.onRightClick = nullptr;
                return;
            }
            mm.onRightClick = RightClickCall{std::make_shared<RightClickCallable>(std::move(*callback))};
        },
             "Called as onRightClick(worldPosition) (a Vec2) when the map is right-clicked; None for nothing.\n"
             "An exception it raises ends the loop and reaches the caller of run.")
        .def("worldAt", [](const Minimap& mm, glm::vec2 pixel) {
            // Checked here so that a NaN or an infinity raises instead of passing through the
            // conversion and coming back as a meaningless point.
            finite_values::requireFinite(pixel, "Pixel");
            return mm.worldAt(pixel);
        }, py::arg("pixel"), py::pos_only(),
             "The world point (Vec2) shown at `pixel` (Vec2) of the map, from its top-left corner, as of the\n"
             "last frame.\n"
             "\n"
             "Raises ValueError for non-finite coordinates.")
        .def("pixelAt", [](const Minimap& mm, glm::vec2 world) {
            finite_values::requireFinite(world, "Position");
            return mm.pixelAt(world);
        }, py::arg("world"), py::pos_only(),
             "The pixel of the map (Vec2, from its top-left corner) that shows the world point `world`, as\n"
             "of the last frame.\n"
             "\n"
             "Raises ValueError for non-finite coordinates.")
        .def_property_readonly("groundRebuilds", [](const Minimap& mm) { return sourceOf(mm).getGroundBuilds(); },
             "How many times the map's picture of the ground has been built: again only when the terrain's\n"
             "colours, the terrain or the map's size change.");
}

}  // namespace

void registerFogAndMinimap(py::module_& m) {
    // The base classes Component and UIElement must already be registered when these two calls
    // run: pybind11 refuses a class whose base it doesn't know, and the import would fail.
    registerFog(m);
    registerMinimap(m);
}
