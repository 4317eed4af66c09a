// Script classes of the user interface: UIManager_, UIElement, InGameText and the image widgets.
#include <cmath>
#include <stdexcept>

#include "script/element_creation.h"
#include "script/registration.h"
#include "script/trampolines.h"
#include "core/window.h"
#include "graphics/texture.h"
#include "ui/image_widgets.h"
#include "ui/imgui_limits.h"
#include "ui/in_game_text.h"
#include "ui/ui_manager.h"

namespace {

// Position and pivot reach Dear ImGui's window placement (see imgui_limits); the position may also
// go back to unset, where Dear ImGui places the window itself.
glm::vec2 checkedPosition(glm::vec2 value) {
    // Both coordinates must be unset to pass here. The comparison is exact, so a position read
    // from an unset element can be assigned to another one. With only one unset, as in (unset,
    // 10), the value goes on to the range check, which refuses it because the lowest float is far
    // beyond 1000000 pixels. NaN equals nothing and goes there too.
    if (value.x == UIElement::unsetCoordinate && value.y == UIElement::unsetCoordinate) return value;
    return imgui_limits::checkedPixels("UIElement.position", value);
}

// Constants that defineElementCreation takes as a template argument; no object of this type is
// needed. typeVar is auto because the type of a const_name text contains its length, descr<10> for
// these ten letters. elementClass spells the name UIElement is registered under below, so rename
// both together.
struct UIElementKind {
    static constexpr auto typeVar = py::detail::const_name("UIElementT");
    static constexpr const char* elementClass = "UIElement";
};

}  // namespace

// The order of registration matters. A base has to be known before the class derived from it:
// UIElement before InGameText, and Component, ManagerBase and ManagedElement before this function
// is called. The manager comes before the elements so that their constructors' signatures show its
// Python name.
void registerUserInterface(py::module_& m) {
    // Kept in a variable because defineElementCreation needs the class object again once the
    // element classes exist.
    auto uiManager = py::class_<UIManager, Component, ManagerBase, std::shared_ptr<UIManager>>(
        m, "UIManager_",
        "The window component hosting the Dear ImGui interface: every frame it calls the buildFrame of\n"
        "each enabled UIElement in order, then draws the interface over the scene. One at a time.")
        .def(py::init<std::shared_ptr<Window>>(), py::arg("window"), py::pos_only(),
             "The interface of `window`; create it with window.create(UIManager_).\n"
             "\n"
             "Raises RuntimeError while another UIManager_ exists on an open window.")
        .def("setDefaultFont", &UIManager::setDefaultFont, py::arg("fontPath"), py::arg("sizePx"), py::arg("italicPath") = "",
             py::arg("boldPath") = "",
             "Use the TrueType font at fontPath, sizePx pixels high, for the interface (italicPath and\n"
             "boldPath for markdown emphasis; the regular font when empty); sizes of the style scale with it.\n\n"
             "Raises ValueError for a size outside 1 to 256 pixels, RuntimeError for a file that is not a\n"
             "readable font or when called from a buildFrame.")
        .def("setH1Font", &UIManager::setH1Font, py::arg("fontPath"), py::arg("sizePx"), py::arg("showSeparator") = true,
             "Use the TrueType font at fontPath, sizePx pixels high, for level-1 markdown headings, with a\n"
             "separator line under them when showSeparator.\n\n"
             "Raises ValueError for a size outside 1 to 256 pixels, RuntimeError for a file that is not a\n"
             "readable font or when called from a buildFrame.")
        .def("setH2Font", &UIManager::setH2Font, py::arg("fontPath"), py::arg("sizePx"), py::arg("showSeparator") = true,
             "Use the TrueType font at fontPath, sizePx pixels high, for level-2 markdown headings, with a\n"
             "separator line under them when showSeparator.\n\n"
             "Raises ValueError for a size outside 1 to 256 pixels, RuntimeError for a file that is not a\n"
             "readable font or when called from a buildFrame.")
        .def("setH3Font", &UIManager::setH3Font, py::arg("fontPath"), py::arg("sizePx"), py::arg("showSeparator") = true,
             "Use the TrueType font at fontPath, sizePx pixels high, for level-3 markdown headings, with a\n"
             "separator line under them when showSeparator.\n\n"
             "Raises ValueError for a size outside 1 to 256 pixels, RuntimeError for a file that is not a\n"
             "readable font or when called from a buildFrame.")
        .def("markdown", &UIManager::markdown, py::arg("text"), py::pos_only(),
             "Draw CommonMark `text` (headings, emphasis, lists, links) in the current window. Call it from a\n"
             "buildFrame.\n"
             "\n"
             "Raises RuntimeError outside a buildFrame or once this manager is deleted.");

    // PyUIElement is the trampoline: an instance of a Python subclass is built as one, and its
    // buildFrame looks up the script's method at each call. A subclass with its own __init__ must
    // call super().__init__(manager), else the binding layer raises TypeError. The getters of
    // position and pivot return copies, so editing the returned vector leaves the element alone;
    // only assignment changes it. The setters check before they assign, so a refused value leaves
    // the old one in place.
    py::class_<UIElement, ManagedElement, PyUIElement, std::shared_ptr<UIElement>>(
        m, "UIElement",
        "A piece of the interface: subclass it, define buildFrame(self) calling omraengine.imgui\n"
        "widgets, and create it with uiManager.create(Class). Windows and scopes it opens must be\n"
        "closed within buildFrame (else the loop ends with RuntimeError).")
        .def(py::init<std::shared_ptr<UIManager>>(), py::arg("manager"), py::pos_only(),
             "An element of `manager`; create it with uiManager.create(Class).")
        .def_property_readonly("id", [](const UIElement& element) { return element.id; },
             "The element's identifier (a string), unique in the process.")
        .def_readwrite("enabled", &UIElement::enabled,
             "Whether buildFrame is called each frame.")
        .def_property(
            "position", [](const UIElement& element) { return element.position; },
            [](UIElement& element, glm::vec2 value) { element.position = checkedPosition(value); },
            "Where the element's next window is placed, in window pixels (Vec2), every frame; unset (both\n"
            "coordinates -3.4028235e38, the lowest float), Dear ImGui places it.\n\n"
            "Raises ValueError on setting non-finite coordinates or coordinates beyond 1000000 pixels from 0.")
        .def_property(
            "pivot", [](const UIElement& element) { return element.pivot; },
            [](UIElement& element, glm::vec2 value) { element.pivot = imgui_limits::checkedPivot("UIElement.pivot", value); },
            "Which point of the window sits at `position`, as a fraction of its size: (0, 0) top-left\n"
            "(default), (1, 1) bottom-right.\n\n"
            "Raises ValueError on setting coordinates outside 0 to 1.");

    // No trampoline is named here, unlike for UIElement. A Python subclass may define buildFrame,
    // but C++ calls still run the C++ method.
    py::class_<InGameText, UIElement, std::shared_ptr<InGameText>>(
        m, "InGameText", "Borderless, transparent labels at screen positions, filled by the engine (selection labels).")
        .def(py::init<std::shared_ptr<UIManager>>(), py::arg("manager"), py::pos_only(),
             "Labels of `manager`; create them with uiManager.create(InGameText).");
    // Comes after both UIElement and its manager are registered, since it works on the two classes
    // together.
    defineElementCreation<UIElementKind>(m, uiManager);

    // Tints multiply, so white is the neutral one: a texel of 0.5 times 1.0 stays 0.5. Defaults
    // are copied into Python objects while def runs, so these two may be locals, but Color and
    // glm::vec2 must already be convertible at that point.
    const Color white(std::string("#FFFFFFFF"));
    // Relies on a default-constructed Color being transparent. Another default in Color would give
    // every plain image a frame and every button a background.
    const Color clear;
    // Without py::pos_only the parameter names belong to the scripts' interface: renaming tint_col
    // breaks calls that use it as a keyword. The default uv0 (0, 0) and uv1 (1, 1) show the whole
    // texture; uv1 = (0.5, 1) shows its left half.
    m.def("image", &image, py::arg("texture"), py::arg("size"), py::arg("uv0") = glm::vec2(0.0f), py::arg("uv1") = glm::vec2(1.0f),
          py::arg("tint_col") = white, py::arg("border_col") = clear,
          "Draw `texture` as an image of `size` pixels (Vec2), showing texture coordinates uv0 to uv1,\n"
          "multiplied by tint_col, framed by border_col (transparent: no frame). Call it from a buildFrame.\n\n"
          "Raises RuntimeError outside a buildFrame, ValueError for None or a negative, non-finite or larger\n"
          "than 1000000 pixels size.");
    // The positional order differs from image: the fifth argument is frame_padding here and
    // tint_col there. bg_col and tint_col have the same type, so swapping their py::arg entries
    // would still compile and exchange the two colours.
    m.def("image_button", &imageButton, py::arg("texture"), py::arg("size"), py::arg("uv0") = glm::vec2(0.0f),
          py::arg("uv1") = glm::vec2(1.0f), py::arg("frame_padding") = -1, py::arg("bg_col") = clear, py::arg("tint_col") = white,
          "A button showing `texture` at `size` pixels (Vec2) with frame_padding pixels around it (-1: the\n"
          "style's), over bg_col, tinted by tint_col. Returns whether it was clicked this frame.\n\n"
          "Raises RuntimeError outside a buildFrame, ValueError for None, a negative, non-finite or larger than\n"
          "1000000 pixels size, or a frame padding beyond 1000000 pixels.");
    // Takes no uv range, as the whole picture is fitted. Leaving padding aside, a 64 x 64 texture
    // in a 100 x 50 button is limited by the height: it is drawn at 50 x 50 with 25 pixels free on
    // the left and on the right.
    m.def("image_button_fixed_ratio", &imageButtonFixedRatio, py::arg("texture"), py::arg("size"), py::arg("frame_padding") = -1,
          py::arg("bg_col") = clear, py::arg("tint_col") = white,
          "A button of `size` pixels (Vec2) showing `texture` as large as fits while keeping its aspect\n"
          "ratio, centred. Returns whether it was clicked this frame.\n\n"
          "Raises RuntimeError outside a buildFrame, ValueError for None, a negative, non-finite or larger than\n"
          "1000000 pixels size, a frame padding beyond 1000000 pixels or a texture without a width and height.");
}
