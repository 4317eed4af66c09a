// Script classes Camera, Color and Texture.
#include <pybind11/stl.h>

#include "core/registration.h"
#include "graphics/camera.h"
#include "graphics/color.h"
#include "graphics/file_path.h"
#include "graphics/texture.h"

// Scripts and engine code can hold the same camera, since shared_ptr is the holder; py::init<const
// Camera&> gives a script a separate one instead. The viewport size is a property despite its
// name, so it is read and assigned without a call, and assignment goes through setViewportSize.
// The targetDirection getter returns a copy: changing one component of it leaves the camera as it
// was, and only assigning a whole vector reaches setTargetDirection.
void registerCamera(py::module_& m) {
    // The targets without a rule of their own are bound to their fields, so a script may edit
    // them in place (camera.targetPosition.z += 1); the current pose is handed out as copies.
    py::class_<Camera, std::shared_ptr<Camera>>(m, "Camera")
        .def(py::init<>())
        .def(py::init<const Camera&>())
        .def_property("getViewportSize", &Camera::getViewportSize, &Camera::setViewportSize)
        .def_readwrite("targetPosition", &Camera::targetPosition)
        .def_property("targetDirection", [](const Camera& c) { return c.targetDirection; }, &Camera::setTargetDirection)
        .def_readwrite("targetUpVector", &Camera::targetUpVector)
        .def_property_readonly("currentPosition", [](const Camera& c) { return c.currentPosition; })
        .def_property_readonly("currentDirection", [](const Camera& c) { return c.currentDirection; })
        .def_property_readonly("currentUpVector", [](const Camera& c) { return c.currentUpVector; })
        .def("interpolateFrom", &Camera::interpolateFrom)
        .def_readwrite("lerpTimeMs", &Camera::lerpTimeMs)
        .def("screenToWorldPos", &Camera::screenToWorldPos);
}

// The float properties keep no state of their own: they read and write the same channels as r, g,
// b and a, through Color::toByte on the way in. Overload choice depends on the Python type,
// because pybind11 does not turn a float into an integer: Color(1, 0, 0) takes the byte form with
// red 1 out of 255, while Color(1.0, 0, 0) falls through to the float form. A binding that uses a
// Color as a default argument must be registered after this has run, since pybind11 converts
// defaults at registration.
void registerColor(py::module_& m) {
    using Byte = std::uint8_t;
    using Bytes3 = std::tuple<Byte, Byte, Byte>;
    using Bytes4 = std::tuple<Byte, Byte, Byte, Byte>;
    using Floats3 = std::tuple<float, float, float>;
    using Floats4 = std::tuple<float, float, float, float>;
    // Overloads are tried in this order; an integer outside 0..255 fails the byte forms and
    // reaches the float forms, which refuse it with their range error.
    py::class_<Color>(m, "Color")
        .def(py::init<>())
        .def(py::init<const std::string&>())
        .def(py::init([](Byte r, Byte g, Byte b) { return Color(r, g, b); }))
        .def(py::init<Byte, Byte, Byte, Byte>())
        .def(py::init([](float r, float g, float b) { return Color(r, g, b); }))
        .def(py::init<float, float, float, float>())
        .def_readwrite("r", &Color::r)
        .def_readwrite("g", &Color::g)
        .def_readwrite("b", &Color::b)
        .def_readwrite("a", &Color::a)
        .def_property("rf", &Color::rf, [](Color& c, float x) { c.r = Color::toByte(x); })
        .def_property("gf", &Color::gf, [](Color& c, float x) { c.g = Color::toByte(x); })
        .def_property("bf", &Color::bf, [](Color& c, float x) { c.b = Color::toByte(x); })
        .def_property("af", &Color::af, [](Color& c, float x) { c.a = Color::toByte(x); })
        .def_property(
            "rgb", [](const Color& c) { return Bytes3(c.r, c.g, c.b); },
            [](Color& c, const Bytes3& v) { std::tie(c.r, c.g, c.b) = v; })
        .def_property(
            "rgbf", [](const Color& c) { return Floats3(c.rf(), c.gf(), c.bf()); },
            [](Color& c, const Floats3& v) {
                // Converted as a whole before any channel is written, so a value the constructor
                // refuses leaves the colour unchanged.
                const Color converted(std::get<0>(v), std::get<1>(v), std::get<2>(v));
                // Copied channel by channel to keep the alpha of c; assigning the whole object, as
                // rgbaf does, would replace it.
                c.r = converted.r, c.g = converted.g, c.b = converted.b;
            })
        .def_property(
            "rgba", [](const Color& c) { return Bytes4(c.r, c.g, c.b, c.a); },
            [](Color& c, const Bytes4& v) { std::tie(c.r, c.g, c.b, c.a) = v; })
        .def_property(
            "rgbaf", [](const Color& c) { return Floats4(c.rf(), c.gf(), c.bf(), c.af()); },
            [](Color& c, const Floats4& v) { c = Color(std::get<0>(v), std::get<1>(v), std::get<2>(v), std::get<3>(v)); })
        .def("__eq__", [](const Color& a, const Color& b) { return a == b; }, py::is_operator())
        // An expression that makes the same colour, so that defaults read as code in signatures.
        .def("__repr__", [](const Color& c) {
            // std::to_string prints each channel as a number, not a character. Alpha is written
            // even when opaque, so the text, such as Color(255, 0, 0, 128), evaluates through the
            // four-byte constructor without any float rounding.
            return "Color(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " + std::to_string(c.a) + ")";
        });
}

// Paths cross into and out of Python as FilePath, so the constructor and the filePath getter share
// one conversion. The property has no setter: showing another image takes a new Texture.
void registerTexture(py::module_& m) {
    // The holder matches the shared_ptr the path constructor returns, so a texture lives as long
    // as a script or an engine object still holds it.
    py::class_<Texture, std::shared_ptr<Texture>>(m, "Texture")
        .def(py::init<>())
        .def(py::init([](const FilePath& path) { return std::make_shared<Texture>(path.bytes); }))
        .def_property_readonly("filePath", [](const Texture& t) { return FilePath{t.getFilePath()}; });
}
