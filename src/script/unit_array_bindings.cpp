// The world as NumPy arrays: Unit.id, the units' values as one dict of arrays, orders given to
// many units by id in one call, and the terrain's heights and navigation as arrays. One C++ walk
// fills each array; no Python object is made per unit.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/numpy.h>

#include "script/registration.h"
#include "terrain/heightmap.h"
#include "units/unit_columns.h"
#include "units/unit_manager.h"

// Whatever numpy.asarray takes (an array, a list, a list of lists), converted on the way in:
// each function checks the kind, shape and values itself, with its own messages.
struct ArrayLike {
    // Holds a reference for the length of the call. When the script passes an ndarray, asarray
    // returns that same object, not a copy, so nothing here may write to it.
    py::array array;
};

namespace pybind11::detail {

// Must be declared before the bindings that take an ArrayLike, or the compiler would pick the
// generic caster for registered classes. It converts from Python to C++ only.
template <>
struct type_caster<ArrayLike> {
    // Declares the member `value` that load fills, and the type name shown in the generated
    // signatures.
    PYBIND11_TYPE_CASTER(ArrayLike, const_name("numpy.typing.ArrayLike"));

    // The unnamed flag says whether conversions are allowed; it is ignored, so a list is converted
    // even on the binding layer's first, strict pass over the overloads.
    bool load(handle source, bool) {
        // An error raised by NumPy leaves as a C++ exception and reaches the script as it is,
        // instead of becoming a general "incompatible arguments" error. None does convert, to an
        // array without dimensions, and the functions below refuse it by its shape.
        value.array = module_::import("numpy").attr("asarray")(source);
        // Success for whatever NumPy could convert: kind and shape are left to idsFrom and
        // goalsFrom.
        return true;
    }
};

}  // namespace pybind11::detail

namespace {

using UnitClass = py::class_<Unit, ManagedElement, std::shared_ptr<Unit>>;
using UnitManagerClass = py::class_<UnitManager, Component, ManagerBase, std::shared_ptr<UnitManager>>;
using HeightmapClass = py::class_<Heightmap, Component, std::shared_ptr<Heightmap>>;
using Arrays = py::typing::Dict<py::str, py::array>;

// What a script passes as a list of ids: any one-dimensional array of integers (a list of ints
// makes one; an empty list, whatever NumPy makes of it, is no ids). Floats are refused rather
// than rounded; an unsigned value past the int64 range is an id no unit has.
std::vector<std::int64_t> idsFrom(const ArrayLike& given, const std::string& what) {
    // The checks run from shape to kind to range, and the copy comes last, so a refused array
    // yields no partial list. `what` is the parameter's name as the messages give it.
    const py::array& array = given.array;
    if (array.ndim() != 1) throw std::invalid_argument(what + " must be a one-dimensional array of unit ids");
    // Has to come before the kind check: NumPy makes a float64 array of an empty list, which would
    // be refused as not being integers.
    if (array.size() == 0) return {};
    // NumPy's kind letter covers all widths: 'i' for int8 to int64, 'u' for the unsigned ones.
    // Booleans ('b'), floats ('f') and objects ('O') are refused.
    const char kind = array.dtype().kind();
    if (kind != 'i' && kind != 'u') throw py::type_error(what + " must be integers, not " + std::string(py::str(array.dtype())));
    // Unsigned values are checked before they are narrowed, since the cast would wrap them.
    // 18446744073709551615 would become -1, which as a target id means "clear the target". The
    // out_of_range thrown here reaches scripts as IndexError, like any other unknown id.
    if (kind == 'u') {
        const auto wide = py::array_t<std::uint64_t, py::array::forcecast | py::array::c_style>::ensure(array);
        for (py::ssize_t i = 0; i < wide.size(); ++i)
            if (wide.data()[i] > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                throw std::out_of_range("No unit with id " + std::to_string(wide.data()[i]) + " in this manager");
    }
    // c_style yields contiguous values in the machine's format, so a stepped view such as ids[::2]
    // is packed first and the pointer range below is valid.
    const auto ids = py::array_t<std::int64_t, py::array::forcecast | py::array::c_style>::ensure(array);
    // Copied, so a script that edits its array while the orders run, from a delegate for instance,
    // does not change the list being worked on.
    return std::vector<std::int64_t>(ids.data(), ids.data() + ids.size());
}

// Goals as an (n, 2) array of numbers, read as the float32 the units hold: a value past its
// range becomes an infinity, which the order refuses. An empty list is no goals.
std::vector<glm::vec2> goalsFrom(const ArrayLike& given) {
    const py::array& array = given.array;
    // Only the shape (0,) of an empty list is let through here. An empty (0, 2) array passes the
    // next check and also gives no goals, while (0, 3) is refused.
    if (array.size() == 0 && array.ndim() == 1) return {};
    // A single goal must still be a row: [1, 2] has shape (2,) and is refused, [[1, 2]] is
    // accepted.
    if (array.ndim() != 2 || array.shape(1) != 2) throw std::invalid_argument("goals must be an array of shape (n, 2)");
    const char kind = array.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u') throw py::type_error("goals must be numbers, not " + std::string(py::str(array.dtype())));
    // Read as double first, so that values too large for a float are still there for narrowed to
    // see.
    const auto points = py::array_t<double, py::array::forcecast | py::array::c_style>::ensure(array);
    // Casting a double beyond float's range is undefined in C++, hence the two comparisons: 1e39
    // becomes +infinity, -1e39 becomes -infinity. NaN fails both comparisons and stays NaN, which
    // the order refuses as well.
    auto narrowed = [](double v) {
        const double largest = std::numeric_limits<float>::max();
        if (v > largest) return std::numeric_limits<float>::infinity();
        if (v < -largest) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(v);
    };
    // One goal per row. The c_style layout puts row i at 2 * i and 2 * i + 1, even when the
    // script's array was stored by columns.
    std::vector<glm::vec2> goals(static_cast<std::size_t>(points.shape(0)));
    for (std::size_t i = 0; i < goals.size(); ++i)
        goals[i] = glm::vec2(narrowed(points.data()[2 * i]), narrowed(points.data()[2 * i + 1]));
    return goals;
}

// A new array's memory is not initialised, so whoever asks for a column must write every element
// of it.
template <typename T>
py::array_t<T> column(std::size_t count, std::size_t width = 1) {
    // A width of 1 gives shape (count,) and not (count, 1), so scripts can index the column with a
    // plain row number.
    if (width == 1) return py::array_t<T>(static_cast<py::ssize_t>(count));
    return py::array_t<T>({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(width)});
}

// Refreshes the list, sizes the arrays by it, has them filled in one walk and hands them over in a
// dict. Without units the dict still has all its keys, with arrays of length 0.
Arrays unitArrays(UnitManager& manager) {
    // The order of getElements(), which places the units created since the last refresh.
    manager.refreshElements();
    // A reference to the manager's own list, not a copy. n is read after the refresh and sizes
    // every array, so the list must keep its length until fillUnitColumns returns.
    const UnitVector& units = manager.elements;
    const std::size_t n = units.size();
    auto id = column<std::int64_t>(n), targetId = column<std::int64_t>(n);
    auto position = column<float>(n, 2), direction = column<float>(n, 2), target = column<float>(n, 2);
    auto speed = column<float>(n), lineOfSight = column<float>(n), sizeFactor = column<float>(n), height = column<float>(n);
    auto type = column<std::int32_t>(n), layer = column<std::int32_t>(n), sprite = column<std::int32_t>(n);
    auto animFrame = column<std::int32_t>(n), pathLength = column<std::int32_t>(n);
    auto hasTarget = column<bool>(n), selectable = column<bool>(n), waitingForPath = column<bool>(n);
    // Filled by position, so the order must match the fields of UnitColumns. Many pointers share a
    // type: exchanging speed and height would compile and silently swap two columns. The pointers
    // are borrowed from the arrays above, which stay alive through the walk.
    const UnitColumns out{id.mutable_data(),        position.mutable_data(),    direction.mutable_data(), speed.mutable_data(),
                          type.mutable_data(),      hasTarget.mutable_data(),   target.mutable_data(),    targetId.mutable_data(),
                          layer.mutable_data(),     sprite.mutable_data(),      animFrame.mutable_data(), lineOfSight.mutable_data(),
                          sizeFactor.mutable_data(), height.mutable_data(),     selectable.mutable_data(),
                          waitingForPath.mutable_data(), pathLength.mutable_data()};
    // No script runs in the walk: the list stays as it is.
    fillUnitColumns(units, out);
    // The dict takes references to the arrays, so no values are copied. Its keys are the names
    // scripts use and are listed in getUnitArrays's docstring; change them together.
    Arrays arrays;
    arrays["id"] = id, arrays["position"] = position, arrays["direction"] = direction, arrays["speed"] = speed;
    arrays["type"] = type, arrays["hasTarget"] = hasTarget, arrays["target"] = target, arrays["targetId"] = targetId;
    arrays["layer"] = layer, arrays["sprite"] = sprite, arrays["animFrame"] = animFrame, arrays["lineOfSight"] = lineOfSight;
    arrays["sizeFactor"] = sizeFactor, arrays["height"] = height, arrays["selectable"] = selectable;
    arrays["waitingForPath"] = waitingForPath, arrays["pathLength"] = pathLength;
    return arrays;
}

// A grid's values as a new (nx, ny) array: element [x, y] is value x * ny + y of the x-major list.
template <typename T, typename List>
py::array_t<T> gridArray(const List& values, glm::ivec2 size) {
    // NumPy's default layout runs through the last index first, the same as the list's order, so a
    // straight copy is enough: with size (3, 4), value 9 = 2 * 4 + 1 lands at [2, 1]. `values`
    // must hold exactly size.x * size.y entries, because the loop counts the list and not the
    // array.
    py::array_t<T> array({static_cast<py::ssize_t>(size.x), static_cast<py::ssize_t>(size.y)});
    T* data = array.mutable_data();
    // Copies one by one through operator[], so it also serves lists without plain contiguous
    // storage, such as std::vector<bool>.
    for (std::size_t i = 0; i < values.size(); ++i) data[i] = values[i];
    return array;
}

// Shared by the docstrings of the three order methods. Each of them starts with a std::string
// because two C strings cannot be added; the joined temporary lives until its def call has
// returned, and the binding layer keeps a copy.
constexpr const char* orderRules =
    "The whole call is checked before the first unit takes its order; the orders are then given in\n"
    "the list's order, exactly as the unit's own method would take them one by one (an id may come\n"
    "twice: the later order wins). An exception raised by a unit's delegate meanwhile leaves the\n"
    "units before it with their order.\n\n";

// Adds to classes that are already registered. The lambdas only convert arguments and results; the
// rules for orders are kept by the manager's own methods.
void registerUnitIds(UnitClass& unit, UnitManagerClass& manager) {
    unit.def_property_readonly("id", &Unit::getId,
        "The unit's id (an int): given by its manager at creation, counting from 0, and never given to\n"
        "another unit of that manager, so that it names the unit in arrays and logs whatever the\n"
        "list's order. Part of the simulation state: a restored unit has its id again, and the\n"
        "manager's counter goes back with the restore (units created after a snapshot are deleted by\n"
        "its restore, and the match played again gives their ids again). -1 for a unit no manager has\n"
        "created.");
    manager
        .def("unitById", [](const UnitManager& m, std::int64_t id) { return optionalObject(m.unitById(id)); }, py::arg("id"),
             py::pos_only(),
             "The live unit of this manager with this id, or None: for an id never given, that of a\n"
             "deleted unit, or any id once the manager is deleted. Units created in this step count.")
        .def("getUnitArrays", &unitArrays,
             "Every unit's values as a dict of new NumPy arrays, row i for the unit getElements()[i]\n"
             "(the list is refreshed as getElements() refreshes it). The keys: id int64 (n,); position,\n"
             "direction float32 (n, 2), world units; speed float32 (n,), world units per second; type\n"
             "int32 (n,); hasTarget bool (n,); target float32 (n, 2), the target's position as\n"
             "getTargetPosition() gives it, NaN without a target; targetId int64 (n,), the id of the unit\n"
             "followed, -1 for a point or no target; layer int32 (n,), the animation layer\n"
             "(currentTexture); sprite, animFrame int32 (n,) (currentSprite, currentAnimFrame);\n"
             "lineOfSight, sizeFactor float32 (n,); height float32 (n,), the ground's height under the\n"
             "unit; selectable bool (n,) (canBeSelected); waitingForPath bool (n,); pathLength int32 (n,),\n"
             "the waypoints still ahead (len(path)). One walk over the units in C++; editing an array\n"
             "changes no unit.")
        .def("moveUnitsByIdTo", [](UnitManager& m, const ArrayLike& ids, const ArrayLike& goals) {
            // Both lists are converted before the manager's method starts, so an array of the
            // wrong kind or shape raises with no unit moved. If both are wrong, either may be
            // reported, as C++ does not fix the order in which arguments are evaluated.
            m.moveUnitsByIdTo(idsFrom(ids, "ids"), goalsFrom(goals));
        }, py::arg("ids"), py::arg("goals"), py::pos_only(),
             (std::string("Send each unit of `ids` (a 1-D array or list of ints) to its goal, row i of `goals`\n"
                          "(an (n, 2) array of world coordinates), as unit.moveTo(goal) would: one path each.\n\n") +
              orderRules +
              "Raises IndexError for an unknown id (\"No unit with id N in this manager\") and for goals of\n"
              "another length (\"Wrong size of argument, expected size N\"), ValueError for a non-finite goal\n"
              "(\"Goal i must have finite coordinates\") or arrays of the wrong shape, TypeError for ids that\n"
              "are not integers, and RuntimeError once the manager is deleted; nothing has moved then.")
                 .c_str())
        .def("setTargetsById", [](UnitManager& m, const ArrayLike& ids, const ArrayLike& targetIds) {
            // Both lists go through idsFrom, which lets negative values pass: the -1 that clears a
            // target gets through here and is dealt with by the manager.
            m.setTargetsById(idsFrom(ids, "ids"), idsFrom(targetIds, "targetIds"));
        }, py::arg("ids"), py::arg("targetIds"), py::pos_only(),
             (std::string("Make each unit of `ids` follow the unit of the same row of `targetIds` (1-D arrays or lists\n"
                          "of ints), as unit.setTarget(unit) would; a target id of -1 clears the target.\n\n") +
              orderRules +
              "Raises IndexError for an unknown id in either list (\"No unit with id N in this manager\") and\n"
              "for targetIds of another length (\"Wrong size of argument, expected size N\"), ValueError for\n"
              "arrays that are not one-dimensional, TypeError for values that are not integers, and\n"
              "RuntimeError once the manager is deleted; nothing has changed then.")
                 .c_str())
        .def("stopById", [](UnitManager& m, const ArrayLike& ids) { m.stopById(idsFrom(ids, "ids")); }, py::arg("ids"),
             py::pos_only(),
             (std::string("Stop each unit of `ids` (a 1-D array or list of ints) as unit.stopMoving() would.\n\n") + orderRules +
              "Raises IndexError for an unknown id (\"No unit with id N in this manager\"), ValueError for an\n"
              "array that is not one-dimensional, TypeError for values that are not integers, and\n"
              "RuntimeError once the manager is deleted; nothing has changed then.")
                 .c_str());
}

// Heights belong to vertices and navigation flags to cells, so each list has to be paired with its
// own size: getNbVertices for the one, getNbCells for the other.
void registerTerrainArrays(HeightmapClass& heightmap) {
    heightmap
        .def("getHeightArray", [](const Heightmap& h) { return gridArray<float>(h.getHeights(), h.getNbVertices()); },
             "Every vertex height in world units as a new float32 NumPy array of shape (nx, ny) vertices:\n"
             "element [x, y] is vertex (x, y), so its ravel() is getHeights().")
        .def("getNavigationArray", [](const Heightmap& h) { return gridArray<bool>(h.getNavigation(), h.getNbCells()); },
             "Every cell's navigation flag as a new bool NumPy array of shape (cx, cy) cells: element [x, y]\n"
             "is cell (x, y), so its ravel() is getNavigation().");
}

}  // namespace

// Call this after Unit, UnitManager and Heightmap have been registered in `m`; a missing one
// raises AttributeError here.
void registerUnitArrays(py::module_& m) {
    // Takes the existing class object under its C++ binding type, so that def adds to it instead
    // of registering a second class. The cast is unchecked: the aliases above must name the bases
    // and holder of the original registration.
    auto unit = py::reinterpret_borrow<UnitClass>(m.attr("Unit"));
    auto manager = py::reinterpret_borrow<UnitManagerClass>(m.attr("UnitManager"));
    auto heightmap = py::reinterpret_borrow<HeightmapClass>(m.attr("Heightmap"));
    registerUnitIds(unit, manager);
    registerTerrainArrays(heightmap);
}
