// Script class WorldOverlay.
#include <pybind11/stl.h>

#include "core/window.h"
#include "script/registration.h"
#include "terrain/heightmap.h"
#include "units/unit.h"
#include "units/world_overlay.h"

namespace {

// Exposes WorldOverlay to Python as a window component whose calls go through pybind11 straight to
// the C++ methods; the binding code keeps no state of its own. Each add method takes an optional
// lifetime last and returns the id that remove and contains accept, so a script must hold on to
// that id to manage one shape, while clear needs none. The docstrings of the add methods are
// assembled at registration by withLifetime around the one shared lifetimeDoc, so a change to the
// lifetime rule is made in one place. The argument checks promised in those docstrings belong to
// WorldOverlay, since the binding adds none.
constexpr const char* lifetimeDoc =
    "lifetime: seconds of simulated time the shape lasts, fading linearly to transparent; None (default)\n"
    "for a shape that stays until removed.";

// Joins three parts in a fixed order: what the method does, a blank line, the lifetime text closed
// by the sentence on the id, a blank line, then what it raises. With what = "Add X." and raises =
// "Raises Y." the result is "Add X.", "lifetime: ... until removed. Returns the shape's id." and
// "Raises Y." as three paragraphs. The callers pass c_str() of the returned temporary: it lives
// until the end of the full chained statement, and pybind11 makes its own copy of the text inside
// def, so nothing dangles afterwards. Use it only for a method that takes a lifetime and returns
// an id.
std::string withLifetime(const std::string& what, const std::string& raises) {
    return what + "\n\n" + lifetimeDoc + " Returns the shape's id.\n\n" + raises;
}

}  // namespace

// Registers the class in one chained expression. addCircle and addRing are each bound twice under
// one name, for a fixed centre and for a unit; overload_cast needs the exact parameter list,
// Lifetime included, because the member's name alone is ambiguous. A change to one of those C++
// signatures must be repeated here. At call time pybind11 tries the overloads in the order they
// were defined: if the first argument does not convert to glm::vec2, it goes on to the unit form.
// Keywords choose as well, as unit= matches no argument of the centre form.
void registerWorldOverlay(py::module_& m) {
    using Id = WorldOverlay::ShapeId;
    using Lifetime = std::optional<float>;
    // Component must already be registered, or pybind11 throws when the module is imported, and
    // the shared_ptr holder must agree with the base's, so that the engine and scripts share
    // ownership of one overlay. Lifetime is a std::optional, converted by pybind11/stl.h: None
    // becomes an empty optional and a number its float value. None for a shared_ptr argument such
    // as the unit or the heightmap arrives in C++ as an empty pointer, so refusing it is left to
    // the called constructor or method. The constructor, remove and contains take their arguments
    // by position only; the add methods accept keywords too, which makes their argument names part
    // of the script interface.
    py::class_<WorldOverlay, Component, std::shared_ptr<WorldOverlay>>(
        m, "WorldOverlay",
        "The window component that draws what a script puts in the world and on the screen: lines, discs,\n"
        "rings and markers lying on the terrain, rectangles and text. Shapes are kept: each add returns an\n"
        "id (an int, from 1, never reused), and the shape is drawn every frame until remove(id), clear(), or\n"
        "the end of its lifetime, in seconds of simulated time (Window_.simulationTime): it pauses with the\n"
        "game and fades to transparent as it ends, then goes. Discs and rings can follow a unit, laid where\n"
        "it is at every frame without script work, and go when it is deleted.\n\n"
        "Ground shapes follow the terrain's height and are hidden by what stands in front of them (a hill,\n"
        "a unit); screen rectangles are drawn over the scene, in creation order after the ground shapes.\n"
        "The overlay draws at its place among the window's components: create it after the UnitManager and\n"
        "before the UIManager_, so that it lies over the units and under the interface. Text is drawn by the\n"
        "window's UIManager_, behind its windows (without one it is kept but not drawn), and is not hidden\n"
        "by the terrain.\n\n"
        "Drawing is not simulation state: the shapes leave Window_.stateHash() as it is, and a windowless\n"
        "window accepts and expires them but draws nothing.")
        .def(py::init<std::shared_ptr<Window>, std::shared_ptr<Heightmap>>(), py::arg("window"), py::arg("heightmap"),
             py::pos_only(),
             "An empty overlay of `window` on the terrain `heightmap`.\n\nRaises ValueError for None as heightmap.")
        .def("addLine", &WorldOverlay::addLine, py::arg("start"), py::arg("end"), py::arg("color"), py::arg("width") = 0.1f,
             py::arg("lifetime") = py::none(),
             withLifetime("Add a line on the ground from start to end (Vec2, world units), `width` world units wide.",
                          "Raises ValueError for a non-finite point, a width that is not positive and finite, or a bad\n"
                          "lifetime; nothing is added.").c_str())
        .def("addPolyline", &WorldOverlay::addPolyline, py::arg("points"), py::arg("color"), py::arg("width") = 0.1f,
             py::arg("closed") = false, py::arg("lifetime") = py::none(),
             withLifetime("Add a line on the ground through `points` (a list of Vec2, world units), `width` world units\n"
                          "wide; closed: back to the first point too.",
                          "Raises ValueError for fewer than 2 points, a non-finite point, a width that is not positive and\n"
                          "finite, or a bad lifetime; nothing is added.").c_str())
        .def("addCircle", py::overload_cast<glm::vec2, float, Color, Lifetime>(&WorldOverlay::addCircle), py::arg("centre"),
             py::arg("radius"), py::arg("color"), py::arg("lifetime") = py::none(),
             withLifetime("Add a filled disc on the ground around centre (Vec2), `radius` world units.",
                          "Raises ValueError for a non-finite centre, a negative or non-finite radius, or a bad lifetime;\n"
                          "nothing is added.").c_str())
        .def("addCircle", py::overload_cast<const std::shared_ptr<Unit>&, float, Color, Lifetime>(&WorldOverlay::addCircle),
             py::arg("unit"), py::arg("radius"), py::arg("color"), py::arg("lifetime") = py::none(),
             withLifetime("Add a filled disc on the ground that follows `unit` at every frame; it goes when the unit is deleted.",
                          "Raises ValueError for None or a deleted unit, a negative or non-finite radius, or a bad lifetime;\n"
                          "nothing is added.").c_str())
        .def("addRing", py::overload_cast<glm::vec2, float, float, Color, Lifetime>(&WorldOverlay::addRing), py::arg("centre"),
             py::arg("innerRadius"), py::arg("outerRadius"), py::arg("color"), py::arg("lifetime") = py::none(),
             withLifetime("Add a ring on the ground around centre (Vec2): the ground between the circles of innerRadius and\n"
                          "outerRadius world units.",
                          "Raises ValueError for a non-finite centre, a negative or non-finite radius, an inner radius above\n"
                          "the outer one, or a bad lifetime; nothing is added.").c_str())
        .def("addRing", py::overload_cast<const std::shared_ptr<Unit>&, float, float, Color, Lifetime>(&WorldOverlay::addRing),
             py::arg("unit"), py::arg("innerRadius"), py::arg("outerRadius"), py::arg("color"), py::arg("lifetime") = py::none(),
             withLifetime("Add a ring on the ground that follows `unit` at every frame (a selection ring, a range); it goes\n"
                          "when the unit is deleted.",
                          "Raises ValueError for None or a deleted unit, a negative or non-finite radius, an inner radius\n"
                          "above the outer one, or a bad lifetime; nothing is added.").c_str())
        .def("addMarker", &WorldOverlay::addMarker, py::arg("position"), py::arg("color"), py::arg("size") = 12.0f,
             py::arg("lifetime") = py::none(),
             withLifetime("Add a filled diamond `size` pixels across on the ground point `position` (Vec2), the same size at\n"
                          "any distance.",
                          "Raises ValueError for a non-finite position, a size that is not positive and finite, or a bad\n"
                          "lifetime; nothing is added.").c_str())
        .def("addScreenRect", &WorldOverlay::addScreenRect, py::arg("rect"), py::arg("color"), py::arg("filled") = true,
             py::arg("thickness") = 1.0f, py::arg("lifetime") = py::none(),
             withLifetime("Add a screen rectangle rect = (x, y, width, height) (iVec4, pixels from the window's top-left\n"
                          "corner), filled or outlined by `thickness` pixels inside it.",
                          "Raises ValueError for a negative width or height, a thickness that is not positive and finite,\n"
                          "or a bad lifetime; nothing is added.").c_str())
        .def("addText", &WorldOverlay::addText, py::arg("position"), py::arg("text"), py::arg("color"), py::arg("size") = 0.0f,
             py::arg("lifetime") = py::none(),
             withLifetime("Add text centred just above the ground point `position` (Vec2), `size` pixels high (0: the\n"
                          "interface's font size).",
                          "Raises ValueError for a non-finite position, a size outside [0, 256], or a bad lifetime; nothing\n"
                          "is added.").c_str())
        .def("addScreenText", &WorldOverlay::addScreenText, py::arg("pixel"), py::arg("text"), py::arg("color"),
             py::arg("size") = 0.0f, py::arg("lifetime") = py::none(),
             withLifetime("Add text whose top-left corner is at `pixel` (iVec2, from the window's top-left corner), `size`\n"
                          "pixels high (0: the interface's font size).",
                          "Raises ValueError for a size outside [0, 256] or a bad lifetime; nothing is added.").c_str())
        .def("remove", [](WorldOverlay& o, Id id) { return o.remove(id); }, py::arg("id"), py::pos_only(),
             "Remove the shape with that id. Returns whether it was there (False for an id never given, removed\n"
             "or expired).")
        .def("clear", &WorldOverlay::clear, "Remove every shape.")
        .def("contains", [](const WorldOverlay& o, Id id) { return o.contains(id); }, py::arg("id"), py::pos_only(),
             "Whether the shape with that id is still there (not removed, not expired, its unit not deleted).")
        .def_property_readonly("shapeCount", &WorldOverlay::shapeCount, "The number of shapes kept now.");
}
