// Script classes UnitAsset and AnimatedUnitAsset.
#include <pybind11/stl.h>

#include "script/registration.h"
#include "script/file_path.h"
#include "units/sprite_sheet_description.h"
#include "units/unit_asset.h"

namespace {

// Flattens script-side paths into the plain byte strings that UnitAsset keeps in assetPaths. Order
// and count have to carry over exactly, because the position in the list is the layer index: {"",
// "a.slp"} makes layer 0 a placeholder and layer 1 the sprite file. Empty and repeated entries
// therefore stay in place, and an empty list gives an empty list.
std::vector<std::string> pathBytes(const std::vector<FilePath>& paths) {
    std::vector<std::string> bytes;
    // The result gets exactly one entry per path, so one allocation is enough and no push_back
    // below has to regrow the vector.
    bytes.reserve(paths.size());
    // The bytes are copied, not moved out: the constructors and the assetPaths setter lend their
    // argument as a const reference.
    for (const FilePath& path : paths) bytes.push_back(path.bytes);
    return bytes;
}

// The inverse of pathBytes, used when a script reads assetPaths. It builds a fresh list on each
// read, so a script that appends to the value it got changes a temporary and not the asset; to add
// a layer it has to assign a whole list back, which goes through the setter and pathBytes, and
// then call load().
std::vector<FilePath> scriptPaths(const std::vector<std::string>& paths) {
    std::vector<FilePath> converted;
    converted.reserve(paths.size());
    // Each string gets its own FilePath, so a script reads paths back in the same type that the
    // constructors and the setter accept.
    for (const std::string& path : paths) converted.push_back(FilePath{path});
    return converted;
}

}  // namespace

// Registers both asset classes, base class first, because pybind11 refuses a class whose base type
// it does not know yet. Both are held by std::shared_ptr, so an asset lives on while a Python
// reference or a C++ owner such as a unit holds it. The constructors just pass paths on; load()
// reads assetPaths later, and changing that list does nothing to the loaded layers before then.
// UnitAsset("x.slp") matches the single-path overload, while UnitAsset(["a.slp", "b.slp"]) fails
// it and reaches the list overload, giving layers 0 and 1.
void registerUnitAssets(py::module_& m) {
    // Constructor overloads are tried in this order; a str never converts to a list of str.
    py::class_<UnitAsset, std::shared_ptr<UnitAsset>>(
        m, "UnitAsset",
        "What units look like: one texture array layer per source path, each cut into sprites with\n"
        "their ground anchors. A path is empty (a placeholder rectangle), \"x.slp\" (an SLP sprite\n"
        "file), \"image\" (one sprite) or \"image:description\" (an image cut by a sprite-sheet\n"
        "description file). A still asset shows one sprite of layer 0. Loaded by the first unit using it.\n\n"
        "A sprite-sheet description is a text file with one sprite per line: six integers x, y, w, h,\n"
        "hotspotX, hotspotY, separated by spaces or commas. (x, y) is the sprite's top-left corner in the\n"
        "image, in pixels with y growing downwards; (w, h) its size; the hotspot is the point that stands\n"
        "on the unit's position, in pixels from the sprite's top-left corner. A line whose first\n"
        "character is '#' is a comment; every other line is one sprite, in file order: an empty line is\n"
        "an all-zero sprite, and a field that cannot be read, with every field after it, is 0. Lines are\n"
        "at most 1024 bytes and the file at most 1 MiB (longer ones raise RuntimeError naming the file).\n"
        "A description that cannot be opened leaves the layer without a sprite list (the whole image is\n"
        "one sprite); a unit refused for it names the file.\n\n"
        "In an AnimatedUnitAsset every layer lists 5 orientation groups of n steps each, group after\n"
        "group (5 x n lines): groups 0 to 4, and loading mirrors groups 3, 2 and 1 into 5, 6 and 7. A\n"
        "layer of one sprite is one still frame; a layer of 2 to 4 sprites holds none.\n"
        "UnitAsset.writeGridDescription writes such a file for a sheet cut into a grid of equal frames.")
        .def(py::init<>(),
             "One placeholder layer: an opaque black rectangle of 20 x 30 pixels.")
        .def(py::init<Color, glm::ivec2>(), py::arg("placeholderColor"), py::arg("placeholderSize"), py::pos_only(),
             "One placeholder layer: a rectangle of that Color and size in pixels (iVec2).")
        .def(py::init([](const FilePath& path) { return std::make_shared<UnitAsset>(path.bytes); }), py::arg("path"), py::pos_only(),
             "One layer from `path` (str, bytes or os.PathLike; forms above), loaded later.")
        .def(py::init([](const std::vector<FilePath>& paths) { return std::make_shared<UnitAsset>(pathBytes(paths)); }), py::arg("paths"), py::pos_only(),
             "One layer per path of the list (forms above), loaded later.")
        .def_static("writeGridDescription",
                    [](const FilePath& image, const FilePath& description, glm::ivec2 frameSize, int orientations,
                       std::optional<glm::vec2> hotspot) {
                        // The C++ function does all the checking and writing; this lambda unwraps
                        // the paths and wraps the returned layer path, so a script can pass the
                        // result straight to a constructor. A hotspot of None arrives as an empty
                        // optional, which leaves the default to the function. For example, a 320 x
                        // 200 image with frameSize (40, 40) and 8 orientations has 5 rows of 8
                        // cells: 40 sprite lines, 8 steps in each orientation group.
                        return FilePath{writeGridDescription(image.bytes, description.bytes, frameSize, orientations, hotspot)};
                    },
                    py::arg("image"), py::arg("description"), py::arg("frameSize"), py::arg("orientations") = 8,
                    py::arg("hotspot") = py::none(),
                    "Write the sprite-sheet description of the PNG sheet `image`, cut into a grid of frameSize\n"
                    "cells (an iVec2 in pixels), to the file `description`, and return the layer path\n"
                    "\"image:description\" for UnitAsset or AnimatedUnitAsset.\n\n"
                    "orientations 8: the sheet holds 5 rows, orientation groups 0 to 4 (loading an\n"
                    "AnimatedUnitAsset mirrors the other three), and the cells of a row are the steps of the\n"
                    "animation. orientations 1: every cell, rows top to bottom, each left to right (the sprites\n"
                    "of a still asset, of which a unit shows one). Every sprite takes `hotspot` (a Vec2 of whole\n"
                    "pixels from the cell's top-left corner; by default the middle of the cell's bottom edge).\n"
                    "The result loads and draws exactly as a description file listing the same rectangles.\n\n"
                    "Raises ValueError for a frame size that is not positive or does not divide the image,\n"
                    "orientations other than 1 or 8, an 8-orientation sheet without exactly 5 rows, a hotspot\n"
                    "that is not whole finite pixels, an image path holding ':' (the layer path splits there),\n"
                    "an empty description path or one holding a NUL byte; RuntimeError naming the file when the\n"
                    "image cannot be read or decoded, or the description cannot be written. Nothing is written\n"
                    "unless every check passed.")
        .def("isLoaded", &UnitAsset::isLoaded,
             "Whether the texture array holds a layer for every path.")
        .def_property_readonly("isOpaqueThroughout", &UnitAsset::isOpaqueThroughout,
             "Whether every texel of every loaded layer is fully opaque and every layer fills the array, so\n"
             "that its units can skip the blended pass; False before loading.")
        .def("load", &UnitAsset::load,
             "Load (again) every layer from assetPaths.\n"
             "\n"
             "Raises RuntimeError naming the file when a source cannot be read or decoded, ValueError\n"
             "for a path holding a NUL byte; the previous textures stay.")
        .def("textureExists", &UnitAsset::textureExists, py::arg("index"), py::pos_only(),
             "Whether layer `index` is loaded and comes from a path (not a placeholder).")
        .def_property("assetPaths", [](const UnitAsset& a) { return scriptPaths(a.assetPaths); },
                      [](UnitAsset& a, const std::vector<FilePath>& paths) { a.assetPaths = pathBytes(paths); },
                      "The source path of each layer (forms above), read at the next load().")
        .def_readwrite("unitID", &UnitAsset::unitID,
             "A number scripts may give the asset (-1 by default); the engine does not read it.")
        .def_readwrite("playerColor", &UnitAsset::playerColor,
             "The Color that the sprites' player-colour texels take for units of this asset (blue by default).");

    // Naming UnitAsset as the base lets a script pass an animated asset wherever a UnitAsset is
    // expected, and gives it load, assetPaths and the other inherited members. Constructors are
    // the exception: pybind11 does not chain a derived class's __init__ to the overloads of its
    // base, so the three-argument form below is the one way to build this class from a script, and
    // the placeholder forms of UnitAsset do not apply to it.
    py::class_<AnimatedUnitAsset, UnitAsset, std::shared_ptr<AnimatedUnitAsset>>(
        m, "AnimatedUnitAsset",
        "An asset whose every layer is an animation: its sprites form 8 orientation groups of equal\n"
        "step counts (groups 5 to 7 mirror 3 to 1 at loading), or a single strip when layer 0 holds\n"
        "one sprite. Units of an animated asset are selectable by default.")
        .def(py::init([](const std::vector<FilePath>& paths, std::vector<float> durations, const std::vector<float>& delays) {
            // The durations are moved in because they are kept in seconds as given, while the
            // delays are just read, since the asset keeps them as whole milliseconds. Mind the two
            // units: 1.5 passed here reads back as 1500 from replayDelays. A duration of 0.4 for
            // an animation of 8 steps makes a step last 50 ms. With empty durations, 25 steps per
            // second apply, so 10 steps take 0.4 s.
            return std::make_shared<AnimatedUnitAsset>(pathBytes(paths), std::move(durations), delays);
        }),
             py::arg("paths"), py::arg("animDurations"), py::arg("replayDelays"), py::pos_only(),
             "One animation per path; animDurations in seconds per cycle (may be empty), replayDelays in\n"
             "seconds (kept as whole milliseconds; missing ones are 0).")
        .def("getNbSteps", &AnimatedUnitAsset::getNbSteps, py::arg("anim"), py::pos_only(),
             "Number of steps of animation `anim`.\n"
             "\n"
             "Raises IndexError for an animation that is not loaded.")
        .def("getFrameDurationMs", &AnimatedUnitAsset::getFrameDurationMs, py::arg("anim"), py::pos_only(),
             "Milliseconds one step of animation `anim` lasts: its duration over its steps (0 without steps).\n"
             "\n"
             "Raises IndexError for an animation without a duration or not loaded.")
        .def("getReplayDelay", &AnimatedUnitAsset::getReplayDelay, py::arg("anim"), py::pos_only(),
             "Milliseconds animation `anim` waits on its last step before it starts again.\n"
             "\n"
             "Raises IndexError for an index outside the list.")
        .def("getAnimDuration", &AnimatedUnitAsset::getAnimDuration, py::arg("anim"), py::pos_only(),
             "Seconds one cycle of animation `anim` lasts.\n"
             "\n"
             "Raises IndexError for an index outside the list.")
        .def_readwrite("animDurations", &AnimatedUnitAsset::animDurations,
             "Seconds of one cycle of each animation; when empty at loading, each gets 25 steps per second.")
        .def_readwrite("replayDelays", &AnimatedUnitAsset::replayDelays,
             "Milliseconds each animation waits on its last step before it starts again.");
}
