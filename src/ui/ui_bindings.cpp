// Script classes of the user interface: UIManager_, UIElement, InGameText and the image widgets.
#include <cmath>
#include <stdexcept>

#include "core/registration.h"
#include "core/window.h"
#include "graphics/texture.h"
#include "ui/image_widgets.h"
#include "ui/in_game_text.h"
#include "ui/ui_manager.h"

namespace {

// Position and pivot reach Dear ImGui's window placement: no NaN or infinity.
glm::vec2 checkedFinite(glm::vec2 value, const char* property) {
    // The setters run this check before they assign, so a refused value leaves the element's old
    // one in place. pybind11 turns the invalid_argument into a ValueError for the script.
    // UIElement::unsetCoordinate passes, being the lowest finite float.
    if (!std::isfinite(value.x) || !std::isfinite(value.y))
        throw std::invalid_argument(std::string("UIElement.") + property + " must be finite");
    return value;
}

}  // namespace

// pybind11 looks up base classes while a class is being registered, so Component, ManagerBase and
// ManagedElement must be registered before this function runs, and UIElement before InGameText
// within it.
void registerUserInterface(py::module_& m) {
    py::class_<UIManager, Component, ManagerBase, std::shared_ptr<UIManager>>(m, "UIManager_")
        .def(py::init<std::shared_ptr<Window>>())
        .def("setDefaultFont", &UIManager::setDefaultFont, py::arg("fontPath"), py::arg("sizePx"), py::arg("italicPath") = "",
             py::arg("boldPath") = "")
        .def("setH1Font", &UIManager::setH1Font, py::arg("fontPath"), py::arg("sizePx"), py::arg("showSeparator") = true)
        .def("setH2Font", &UIManager::setH2Font, py::arg("fontPath"), py::arg("sizePx"), py::arg("showSeparator") = true)
        .def("setH3Font", &UIManager::setH3Font, py::arg("fontPath"), py::arg("sizePx"), py::arg("showSeparator") = true)
        .def("markdown", &UIManager::markdown);

    // PyUIElement is the trampoline that routes a C++ call of buildFrame to a script's override.
    // Position and pivot are returned by value, so changing the returned vector does not move the
    // element: a script assigns a whole new vector, which goes through checkedFinite.
    py::class_<UIElement, ManagedElement, PyUIElement, std::shared_ptr<UIElement>>(m, "UIElement")
        .def(py::init<std::shared_ptr<UIManager>>())
        .def_property_readonly("id", [](const UIElement& element) { return element.id; })
        .def_readwrite("enabled", &UIElement::enabled)
        .def_property(
            "position", [](const UIElement& element) { return element.position; },
            [](UIElement& element, glm::vec2 value) { element.position = checkedFinite(value, "position"); })
        .def_property(
            "pivot", [](const UIElement& element) { return element.pivot; },
            [](UIElement& element, glm::vec2 value) { element.pivot = checkedFinite(value, "pivot"); });

    // No trampoline is named here, so C++ calls of buildFrame go to the C++ method even if a
    // script subclass defines its own.
    py::class_<InGameText, UIElement, std::shared_ptr<InGameText>>(m, "InGameText").def(py::init<std::shared_ptr<UIManager>>());

    // Default arguments become Python objects when m.def runs, not when the function is called, so
    // the conversions for Color and glm::vec2 must exist by then.
    const Color white(std::string("#FFFFFFFF"));
    const Color clear;
    m.def("image", &image, py::arg("texture"), py::arg("size"), py::arg("uv0") = glm::vec2(0.0f), py::arg("uv1") = glm::vec2(1.0f),
          py::arg("tint_col") = white, py::arg("border_col") = clear);
    m.def("image_button", &imageButton, py::arg("texture"), py::arg("size"), py::arg("uv0") = glm::vec2(0.0f),
          py::arg("uv1") = glm::vec2(1.0f), py::arg("frame_padding") = -1, py::arg("bg_col") = clear, py::arg("tint_col") = white);
    m.def("image_button_fixed_ratio", &imageButtonFixedRatio, py::arg("texture"), py::arg("size"), py::arg("frame_padding") = -1,
          py::arg("bg_col") = clear, py::arg("tint_col") = white);
}
