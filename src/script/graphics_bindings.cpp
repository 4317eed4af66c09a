// Script classes Camera, Color and Texture.
#include <pybind11/stl.h>

#include "script/registration.h"
#include "graphics/camera.h"
#include "graphics/color.h"
#include "script/file_path.h"
#include "graphics/texture.h"

namespace {

// Reading a target hands out the camera's own vector, so a script may edit it in place
// (camera.targetPosition.z += 1); assigning one goes through the camera's checked setter.
auto targetField(glm::vec3 Camera::*field) {
    // The explicit reference return type is what makes editing in place work: without it the
    // lambda would return a copy, and camera.targetPosition.z += 1 would change a temporary. The
    // vector belongs to the camera, so the properties using this helper pass reference_internal,
    // which keeps the camera alive as long as a script holds the vector. Such a vector is live,
    // not a snapshot: a script that wants to remember an old target must copy it.
    return [field](Camera& camera) -> glm::vec3& { return camera.*field; };
}

}  // namespace

// targetDirection is read as a copy, unlike the two other targets, because its setter stores it at
// unit length: an edit in place, such as setting x to 3, would skip that step. Changing a
// component of the copy therefore does nothing until the vector is assigned back. The same goes
// for the current pose, which has no setter at all. Note that getViewportSize is bound as a
// property in spite of its name, so scripts read and assign it without parentheses.
void registerCamera(py::module_& m) {
    // The current pose is handed out as copies.
    py::class_<Camera, std::shared_ptr<Camera>>(
        m, "Camera",
        "The view of the 3D scene: a perspective (45 degree field of view, near plane 1, far plane 1000\n"
        "world units) whose current pose follows its target pose, at once or over lerpTimeMs\n"
        "milliseconds. World z is up. A window draws its scene through its camera's frame buffers.")
        .def(py::init<>(), "A camera at the origin looking along +x, z up; it gets frame buffers when set as a window's camera.")
        .def(py::init<const Camera&>(), py::arg("other"), py::pos_only(),
             "A copy of `other`'s poses and settings, sharing its frame buffers.")
        .def_property("getViewportSize", &Camera::getViewportSize, &Camera::setViewportSize,
                      "Size in pixels (iVec2) of the scene frame buffer. Setting it rebuilds the frame buffers.\n\n"
                      "Raises RuntimeError on reading before the camera has a viewport; ValueError on setting a\n"
                      "size OpenGL cannot draw into (nothing changes).")
        .def_property("targetPosition", targetField(&Camera::targetPosition), &Camera::setTargetPosition,
                      py::return_value_policy::reference_internal,
                      "Position (Vec3, world units) the camera moves to; edit it in place or assign it (only an\n"
                      "assignment is checked).\n\n"
                      "Raises ValueError on assigning a vector with a NaN or infinite component (nothing changes).")
        .def_property("targetDirection", [](const Camera& c) { return c.targetDirection; }, &Camera::setTargetDirection,
                      "Viewing direction (Vec3) the camera turns to, stored at unit length; reading gives a copy.\n\n"
                      "Raises ValueError for a zero or non-finite vector.")
        .def_property("targetUpVector", targetField(&Camera::targetUpVector), &Camera::setTargetUpVector,
                      py::return_value_policy::reference_internal,
                      "Up vector (Vec3) the camera turns to; (0, 0, 1) by default. Edit it in place or assign it\n"
                      "(only an assignment is checked).\n\n"
                      "Raises ValueError on assigning a vector with a NaN or infinite component (nothing changes).")
        .def_property_readonly("currentPosition", [](const Camera& c) { return c.currentPosition; },
                               "Where the camera is now (Vec3, world units), on its way to targetPosition; a copy.")
        .def_property_readonly("currentDirection", [](const Camera& c) { return c.currentDirection; },
                               "Where the camera looks now (Vec3), on its way to targetDirection; a copy.")
        .def_property_readonly("currentUpVector", [](const Camera& c) { return c.currentUpVector; },
                               "The camera's up vector now (Vec3), on its way to targetUpVector; a copy.")
        .def("interpolateFrom", &Camera::interpolateFrom, py::arg("other"), py::arg("ms"), py::pos_only(),
             "Take `other`'s current pose, then move to this camera's target pose over `ms` milliseconds.")
        .def_readwrite("lerpTimeMs", &Camera::lerpTimeMs,
                       "Milliseconds the current pose takes to reach a new target pose (0: at once).")
        .def("screenToWorldPos", &Camera::screenToWorldPos, py::arg("pixel"), py::pos_only(),
             "World x, y (Vec2, world units) of the scene point drawn at window pixel `pixel` (iVec2, origin\n"
             "top-left, y down), read from the depth of the last rendered frame; pixels outside the\n"
             "window are clamped to its border. In a fast-forward run (run with renderEvery), the depth\n"
             "is first drawn anew for the simulation and the camera as they are, so the answer is the\n"
             "same whatever renderEvery is.\n\n"
             "Raises RuntimeError before the camera has a viewport.");
}

// The Python type of the numbers picks the constructor: Color(1, 1, 1) takes the byte form and is
// nearly black, while Color(1.0, 1.0, 1.0) is white. One float is enough to rule out the byte
// form, so Color(1, 0.5, 0) is read as floats and gives the bytes 255, 127, 0, with 127.5 cut to
// 127. Since __eq__ is bound without __hash__, pybind11 makes colours unhashable: they can't be
// dict keys or set members, which suits a type whose bytes can change.
void registerColor(py::module_& m) {
    using Byte = std::uint8_t;
    using Bytes3 = std::tuple<Byte, Byte, Byte>;
    using Bytes4 = std::tuple<Byte, Byte, Byte, Byte>;
    using Floats3 = std::tuple<float, float, float>;
    using Floats4 = std::tuple<float, float, float, float>;
    // Overloads are tried in this order; an integer outside 0..255 fails the byte forms and
    // reaches the float forms, which refuse it with their range error.
    py::class_<Color>(m, "Color",
                      "An RGBA colour of four bytes (0 to 255), also readable and writable as floats from 0.0 to 1.0.")
        .def(py::init<>(), "Transparent black (0, 0, 0, 0).")
        .def(py::init<const std::string&>(), py::arg("hexCode"), py::pos_only(),
             "A colour from a text \"#RRGGBB\" (opaque) or \"#RRGGBBAA\", hexadecimal digits of either case.\n\n"
             "Raises ValueError for another format.")
        .def(py::init([](Byte r, Byte g, Byte b) { return Color(r, g, b); }), py::arg("r"), py::arg("g"), py::arg("b"),
             py::pos_only(), "An opaque colour from three integers from 0 to 255.")
        .def(py::init<Byte, Byte, Byte, Byte>(), py::arg("r"), py::arg("g"), py::arg("b"), py::arg("a"), py::pos_only(),
             "A colour from four integers from 0 to 255.")
        .def(py::init([](float r, float g, float b) { return Color(r, g, b); }), py::arg("r"), py::arg("g"), py::arg("b"),
             py::pos_only(),
             "An opaque colour from three floats from 0.0 to 1.0 (each byte is int(x * 255)).\n\n"
             "Raises ValueError for a value outside 0..1 (integers outside 0..255 end here too).")
        .def(py::init<float, float, float, float>(), py::arg("r"), py::arg("g"), py::arg("b"), py::arg("a"), py::pos_only(),
             "A colour from four floats from 0.0 to 1.0 (each byte is int(x * 255)).\n\n"
             "Raises ValueError for a value outside 0..1 (integers outside 0..255 end here too).")
        .def(py::pickle([](const Color& c) { return Bytes4(c.r, c.g, c.b, c.a); },
                        [](const Bytes4& bytes) {
                            // The state is the tuple (r, g, b, a) written by the lambda above, and
                            // both must keep that order or stored pickles would load with their
                            // channels swapped. The elements are bytes, so this picks the byte
                            // constructor and nothing is scaled or rounded. The conversion to
                            // Bytes4 has already refused a tuple of another length or a value
                            // outside 0 to 255. Python's copy module goes through the same pair of
                            // functions.
                            return Color(std::get<0>(bytes), std::get<1>(bytes), std::get<2>(bytes), std::get<3>(bytes));
                        }))
        .def_readwrite("r", &Color::r, "Red, an integer from 0 to 255.")
        .def_readwrite("g", &Color::g, "Green, an integer from 0 to 255.")
        .def_readwrite("b", &Color::b, "Blue, an integer from 0 to 255.")
        .def_readwrite("a", &Color::a, "Alpha (opacity), an integer from 0 to 255.")
        .def_property("rf", &Color::rf, [](Color& c, float x) { c.r = Color::toByte(x); },
                      "Red as a float from 0.0 to 1.0.\n\nRaises ValueError on setting a value outside 0..1.")
        .def_property("gf", &Color::gf, [](Color& c, float x) { c.g = Color::toByte(x); },
                      "Green as a float from 0.0 to 1.0.\n\nRaises ValueError on setting a value outside 0..1.")
        .def_property("bf", &Color::bf, [](Color& c, float x) { c.b = Color::toByte(x); },
                      "Blue as a float from 0.0 to 1.0.\n\nRaises ValueError on setting a value outside 0..1.")
        .def_property("af", &Color::af, [](Color& c, float x) { c.a = Color::toByte(x); },
                      "Alpha as a float from 0.0 to 1.0.\n\nRaises ValueError on setting a value outside 0..1.")
        .def_property(
            "rgb", [](const Color& c) { return Bytes3(c.r, c.g, c.b); },
            [](Color& c, const Bytes3& v) { std::tie(c.r, c.g, c.b) = v; }, "(r, g, b) as integers from 0 to 255.")
        .def_property(
            "rgbf", [](const Color& c) { return Floats3(c.rf(), c.gf(), c.bf()); },
            [](Color& c, const Floats3& v) {
                // All three floats are converted into a temporary first, so a value out of range
                // throws while c is still untouched. Converting straight into c one channel at a
                // time would break that: (0.5, 0.0, 1.5) would already have set red to 127 and
                // green to 0 when blue failed.
                const Color converted(std::get<0>(v), std::get<1>(v), std::get<2>(v));
                // Only three channels are copied, because the three-float constructor makes an
                // opaque colour: assigning the whole of it would turn an alpha of 40 into 255. The
                // rgbaf setter can assign the whole colour, since its tuple brings its own alpha.
                c.r = converted.r, c.g = converted.g, c.b = converted.b;
            },
            "(r, g, b) as floats from 0.0 to 1.0.\n\nRaises ValueError on setting a value outside 0..1 (nothing changes).")
        .def_property(
            "rgba", [](const Color& c) { return Bytes4(c.r, c.g, c.b, c.a); },
            [](Color& c, const Bytes4& v) { std::tie(c.r, c.g, c.b, c.a) = v; }, "(r, g, b, a) as integers from 0 to 255.")
        .def_property(
            "rgbaf", [](const Color& c) { return Floats4(c.rf(), c.gf(), c.bf(), c.af()); },
            [](Color& c, const Floats4& v) { c = Color(std::get<0>(v), std::get<1>(v), std::get<2>(v), std::get<3>(v)); },
            "(r, g, b, a) as floats from 0.0 to 1.0.\n\nRaises ValueError on setting a value outside 0..1 (nothing changes).")
        .def("__eq__", [](const Color& a, const Color& b) { return a == b; }, py::is_operator(), "Whether all four bytes are equal.")
        // An expression that makes the same colour, so that defaults read as code in signatures.
        .def("__repr__", [](const Color& c) {
            // std::to_string promotes each byte to int and so writes digits, where a text stream
            // would write the byte as a character. The four integers lead back to the byte
            // constructor when the text is evaluated, so the colour returns exactly, even for
            // small values: Color(1, 0, 0, 255) means a red of 1 out of 255, not full red.
            return "Color(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " + std::to_string(c.a) + ")";
        }, "An expression that makes the same colour, such as Color(255, 255, 255, 255).");
}

// The path argument is converted by the type_caster in script/file_path.h, which must be included
// wherever FilePath appears in a binding; without it pybind11 would look for a registered class of
// that name and reject the call. An argument that is no kind of path makes the caster return
// false, so the script gets TypeError for want of a matching constructor. A NUL byte raises
// ValueError from inside the caster, before any Texture is made.
void registerTexture(py::module_& m) {
    // The shared_ptr holder lets C++ code keep a texture after the script has dropped its own
    // reference. The filePath getter wraps the stored bytes in FilePath again so that they return
    // through os.fsdecode: a plain std::string would be decoded as strict UTF-8, and reading the
    // path of a file with another encoding in its name would raise UnicodeDecodeError. The str a
    // script reads can be passed to Texture again and names the same file.
    py::class_<Texture, std::shared_ptr<Texture>>(m, "Texture", "A 2D OpenGL texture loaded from an image file, for the image widgets.")
        .def(py::init<>(), "A texture without an image (size 0 x 0, empty path).\n\nRaises RuntimeError without an open window.")
        .def(py::init([](const FilePath& path) { return std::make_shared<Texture>(path.bytes); }), py::arg("path"), py::pos_only(),
             "Load a true-colour image (RGB or RGBA, PNG for instance) from `path` (str, bytes or os.PathLike).\n\n"
             "Raises RuntimeError when the file cannot be read or decoded, or without an open window;\n"
             "ValueError for an image that is not true colour, or a path holding a NUL byte.")
        .def_property_readonly("filePath", [](const Texture& t) { return FilePath{t.getFilePath()}; },
                               "The path the image was loaded from; empty for a texture without an image.");
}
