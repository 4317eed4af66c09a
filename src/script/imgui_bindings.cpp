// The submodule omraengine.imgui: the widely used part of Dear ImGui for scripts' buildFrame, in
// Python's usual style for it (snake_case names, value widgets returning (changed, value)).
//
// Dear ImGui checks its callers with assertions that end the process. Every call here first
// checks that a UI frame is being built, and every argument Dear ImGui would assert on, and
// raises a Python exception instead; opening and closing calls are matched through UIFrame.
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <pybind11/stl.h>

#include "script/registration.h"
#include "graphics/color.h"
#include "ui/imgui_limits.h"
#include "ui/modal_popups.h"
#include "ui/ui_frame.h"

namespace {

// Flags beyond these bits are Dear ImGui's internal ones, which it asserts on when set by callers.
constexpr int publicWindowFlags = (1 << 22) - 1;
// Covers bits 0 to 13. tree_node() takes NoTreePushOnOpen out of this set again, while
// collapsing_header() accepts the whole of it.
constexpr int publicTreeNodeFlags = (1 << 14) - 1;
// Covers bits 0 to 27. The sizing policy inside these bits is a number, so this mask alone cannot
// tell a valid policy from an unknown one; checkedTable() tests it separately.
constexpr int publicTableFlags = (1 << 28) - 1;
// Covers bits 0 to 19, some of which ask for callbacks. input_text() therefore removes
// forbiddenInputTextFlags from this mask before checking a script's flags.
constexpr int publicInputTextFlags = (1 << 20) - 1;
// input_text() hands no callback function to Dear ImGui, so a flag that asks for one would have
// nothing to call. Multiline belongs to another widget than the one-line field offered here.
constexpr int forbiddenInputTextFlags = ImGuiInputTextFlags_Multiline | ImGuiInputTextFlags_CallbackResize |
                                        ImGuiInputTextFlags_CallbackCompletion | ImGuiInputTextFlags_CallbackHistory |
                                        ImGuiInputTextFlags_CallbackAlways | ImGuiInputTextFlags_CallbackCharFilter |
                                        ImGuiInputTextFlags_CallbackEdit;
// 1048576 bytes. It bounds the buffer_length a script may ask for, because input_text() allocates
// and zeroes a buffer of that size at each call. A value that is itself longer still gets the room
// it needs.
constexpr int largestInputText = 1 << 20;

// Gives the start of the error messages as a script would write the call: "begin" becomes
// "imgui.begin()".
std::string callName(const char* call) { return std::string("imgui.") + call + "()"; }

// The first statement of each binding. The checks that follow read GImGui and the current window,
// which mean something only while a frame is being built, so nothing may be moved ahead of it.
void inFrame(const char* call) { UIFrame::requireBuilding(callName(call)); }

// Throws on a bit outside `allowed` and otherwise returns `flags` unchanged. A negative number is
// refused too, since its sign bit is in none of the masks used here.
int checkedFlags(const char* call, int flags, int allowed) {
    // Reports only the offending bits, not the whole argument: flags 5 with allowed 1 gives 5 & ~1
    // = 4, so the message says "unknown flags 4".
    if ((flags & ~allowed) != 0) throw std::invalid_argument(callName(call) + ": unknown flags " + std::to_string(flags & ~allowed));
    return flags;
}

// Refuses NaN and both infinities but sets no range. Use it for fractions, steps and values;
// lengths in pixels go through checkedPixels(), which limits their size as well. `what` names the
// argument in the message.
float checkedFloat(const char* call, float value, const char* what) {
    if (!std::isfinite(value)) throw std::invalid_argument(callName(call) + ": " + what + " must be finite");
    return value;
}

// Sizes, positions and distances in pixels (see imgui_limits).
float checkedPixels(const char* call, float value, const char* what) {
    // The message prefix names both the call and the argument, for example "imgui.same_line(): the
    // offset", as imgui_limits knows neither.
    return imgui_limits::checkedPixels(callName(call) + ": " + what, value);
}

// The two-axis form also converts to Dear ImGui's vector type, so a binding can check a Vec2 from
// Python right where it passes it on.
ImVec2 checkedPixels(const char* call, glm::vec2 value, const char* what) {
    // Called for its exception only: the conversion below works on the value as it was given.
    imgui_limits::checkedPixels(callName(call) + ": " + what, value);
    return ImVec2(value.x, value.y);
}

// Dear ImGui takes C strings: a NUL byte would end the string early, and a label that begins with
// one is the empty label Dear ImGui asserts on.
const std::string& checkedText(const char* call, const std::string& text, const char* what) {
    // An empty string passes. Callers for which an empty one is not acceptable use checkedLabel()
    // instead.
    if (text.find('\0') != std::string::npos) throw std::invalid_argument(callName(call) + ": " + what + " cannot hold a NUL byte");
    // This is a reference to the caller's own string, not to a copy. That keeps the c_str() taken
    // from it valid for as long as the caller's string lives, so the check can sit inside the
    // argument list of the Dear ImGui call.
    return text;
}

// For strings that Dear ImGui turns into an identifier. The emptiness test comes first to give its
// own message. A label such as "##hidden" passes: it shows no text but still has characters to
// make an identifier from.
const std::string& checkedLabel(const char* call, const std::string& label, const char* what = "the label") {
    if (label.empty()) throw std::invalid_argument(callName(call) + ": " + what + " cannot be empty");
    return checkedText(call, label, what);
}

// Dear ImGui finds windows by name, whatever call opened them: a name taken by a window of another
// kind (a popup, a child, one of Dear ImGui's own tooltips) would give the opening call that
// window, and the closing call would fail Dear ImGui's check of the kind.
constexpr ImGuiWindowFlags windowKinds =
    ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal | ImGuiWindowFlags_ChildMenu;

// `kind` is the exact set of kind bits the window must have: 0 for begin(), ChildWindow for
// begin_child(), Popup and Modal together for begin_popup_modal(). A name no window has yet
// passes. Dear ImGui keeps its windows from one frame to the next, so a name used in an earlier
// frame counts as taken.
void checkedWindowKind(const char* call, const std::string& windowName, ImGuiWindowFlags kind) {
    const ImGuiWindow* existing = ImGui::FindWindowByName(windowName.c_str());
    // The comparison is for equality, not for shared bits: a plain popup has Popup without Modal
    // and is refused where a modal is expected. Masking with windowKinds leaves ordinary WINDOW_*
    // flags out, so a window may change those between frames.
    if (existing && (existing->Flags & windowKinds) != kind)
        throw std::invalid_argument(callName(call) + ": the name is taken by a window of another kind (a popup, child window or tooltip)");
}

// The name Dear ImGui gives the child window `id` of the current window (a script's child window or
// the one a scrolling table lays out in): "parent/id_IDHEX". Dear ImGui cuts it to its text buffer,
// and cut names of nested windows would be the same name: a longer one is refused.
// `number` is the child's identifier (the id's own, or that of the table instance).
std::string childWindowName(const char* call, const std::string& id, ImGuiID number) {
    ImGuiWindow* parent = ImGui::GetCurrentWindow();
    // The suffix adds 10 bytes: a slash, an underscore and eight hexadecimal digits. Parent "Main"
    // with id "log" needs 4 + 3 + 10 = 17. A sum equal to the buffer size is refused as well,
    // because the terminating NUL needs a byte of its own.
    if (std::strlen(parent->Name) + id.size() + std::strlen("/_12345678") >= sizeof(GImGui->TempBuffer))
        throw std::invalid_argument(callName(call) + ": the id and the names of the windows around it are too long (3072 bytes at most)");
    // A buffer of the same size as Dear ImGui's own but separate from it, so that building the
    // name does not overwrite text Dear ImGui keeps there.
    char name[sizeof(GImGui->TempBuffer)];
    // The format has to stay the same as the one Dear ImGui uses for child windows. If they
    // differed, lookups by this name would find no window and the checks built on them would pass
    // without testing anything. "%08X" pads to eight digits, which the length test above counts
    // on.
    ImFormatString(name, sizeof name, "%s/%s_%08X", parent->Name, id.c_str(), number);
    return name;
}

// A window begun again in the frame while it is being built is moved by a pending position, and
// Dear ImGui shifts its layout cursor with it, which breaks the layout of a table it is filling.
void checkedNotMovingATable(const char* call, const char* windowName) {
    // The flag is set by set_next_window_pos() and stays until a window consumes it. Without a
    // pending position nothing would move. The condition given with the position is not looked at:
    // a pending one is enough.
    if (!(GImGui->NextWindowData.Flags & ImGuiNextWindowDataFlags_HasPos)) return;
    const ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    // Active limits this to windows begun in the current frame, and a table index of -1 means that
    // the window is filling no table. A window that does not exist yet has nothing to disturb.
    if (window && window->Active && window->DC.CurrentTableIdx != -1)
        throw std::runtime_error(callName(call) + ": a window filling a table cannot be moved by imgui.set_next_window_pos()");
}

// A window name from a script, which must not be one that Dear ImGui gives its own tooltip, menu,
// combo and popup windows either.
void checkedWindowName(const char* call, const std::string& name, ImGuiWindowFlags kind) {
    // Comes first because the tests after it hand the name on as a C string.
    checkedLabel(call, name);
    // These are the beginnings of names Dear ImGui composes itself, so the whole family is
    // refused, whether or not such a window exists yet. checkedWindowKind() alone would catch only
    // those already created.
    for (const char* prefix : {"##Tooltip_", "##Menu_", "##Combo_", "##Popup_"}) {
        // Searching backwards from position 0 can match only at the start. "##Menu_00" is refused,
        // while "Tools##Menu_" passes because the prefix stands further in.
        if (name.rfind(prefix, 0) == 0)
            throw std::invalid_argument(callName(call) + ": names beginning with " + prefix + " belong to Dear ImGui's own windows");
    }
    // For begin() `kind` is 0, so only a plain window may already have the name; for
    // begin_popup_modal() it must be a modal popup.
    checkedWindowKind(call, name, kind);
}

// Dear ImGui's conditions are single bits; 0 means "always".
ImGuiCond checkedCond(const char* call, int cond) {
    // Comparing with each value, rather than masking bits, also refuses combinations: COND_ONCE |
    // COND_FIRST_USE_EVER is 2 | 4 = 6, which equals none of them.
    if (cond != 0 && cond != ImGuiCond_Always && cond != ImGuiCond_Once && cond != ImGuiCond_FirstUseEver &&
        cond != ImGuiCond_Appearing)
        throw std::invalid_argument(callName(call) + ": unknown condition " + std::to_string(cond));
    return cond;
}

// Converts without checking, so the value must have been checked before it gets here, as the pivot
// of set_next_window_pos() is.
ImVec2 toImVec2(glm::vec2 value) { return ImVec2(value.x, value.y); }

ImVec4 toImVec4(const Color& color) { return ImVec4(color.rf(), color.gf(), color.bf(), color.af()); }

// Turns the four channels edited by color_edit4() back into the bytes of a Color.
Color fromFloats(const float rgba[4]) {
    // Clamping comes before the cast because a number outside 0 to 255 does not survive the
    // conversion to a byte. 1.2 is clamped to 1.0 and gives 255; 0.5 gives 127.5, which lround()
    // takes to 128.
    auto byte = [](float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    return Color(byte(rgba[0]), byte(rgba[1]), byte(rgba[2]), byte(rgba[3]));
}

// Whether table calls reach the table the script opened last, and not a window opened inside it.
bool insideTable(const char* call) {
    // The context is tested before GImGui is dereferenced. CurrentTable is Dear ImGui's view and
    // UIFrame holds the script's; both have to agree that a table is being filled.
    if (!ImGui::GetCurrentContext() || !GImGui->CurrentTable || !UIFrame::innermostIs(UIScope::Table)) {
        throw std::runtime_error(callName(call) + " needs a table: call it between imgui.begin_table() and imgui.end_table()");
    }
    // The result is never false: the function either returns true or throws. The bindings
    // therefore call it as a statement and ignore what it returns.
    return true;
}

// What scripts read of Dear ImGui's input and output state.
struct IOState {
    // The fields are plain copies, so a record a script keeps does not follow later frames. Their
    // order matters to get_io(), which fills them by position.
    bool wantCaptureMouse;
    bool wantCaptureKeyboard;
    bool wantTextInput;
    glm::vec2 displaySize;
    // Dear ImGui marks a mouse whose position it does not know with -FLT_MAX on both axes, and the
    // value reaches scripts unchanged.
    glm::vec2 mousePos;
    float framerate;
    float deltaTime;
};

// Whether `window` is the child window a scrolling table lays out in.
bool isWindowOfScrollingTable(const ImGuiWindow* window) {
    // FindWindowByName() gives null for an unknown name, and its result is passed in directly.
    if (!window) return false;
    // Walks the pool of all tables Dear ImGui remembers, not only those of this frame, since a
    // window stays tied to its table after the table has ended.
    for (int n = 0; n < GImGui->Tables.GetMapSize(); ++n) {
        const ImGuiTable* table = GImGui->Tables.TryGetMapData(n);
        // A slot of the pool may be empty, hence the null test. A table without scrolling lays out
        // straight in its host, so its inner and outer windows are the same; the second comparison
        // keeps such hosts from being taken for windows made by a table.
        if (table && table->InnerWindow == window && table->OuterWindow != window) return true;
    }
    return false;
}

// What begin_child() checks before Dear ImGui sees the child window.
void checkedChild(const std::string& id, int flags) {
    // The label has to be checked before the id is hashed and put into a window name further down.
    checkedLabel("begin_child", id);
    checkedFlags("begin_child", flags, publicWindowFlags);
    // Dear ImGui moves the layout cursor of the parent to a child window placed by
    // set_next_window_pos(), which breaks the layout of a table the parent is filling.
    if (GImGui->CurrentTable && (GImGui->NextWindowData.Flags & ImGuiNextWindowDataFlags_HasPos))
        throw std::runtime_error("imgui.begin_child(): a child window inside a table cannot be placed by imgui.set_next_window_pos()");
    // GetID() mixes in the identifiers pushed at this point, as BeginChild() does for the same
    // string. The name is therefore right only while the same window is current and no push_id()
    // or pop_id() comes in between.
    const std::string name = childWindowName("begin_child", id, ImGui::GetCurrentWindow()->GetID(id.c_str()));
    // A scrolling table's window is a child window as well and passes this test, which is why it
    // needs the separate one below.
    checkedWindowKind("begin_child", name, ImGuiWindowFlags_ChildWindow);
    // The window of a scrolling table of the same id keeps that table as its own after the table
    // ends, and its widgets would lay out in the table's columns.
    if (isWindowOfScrollingTable(ImGui::FindWindowByName(name.c_str())))
        throw std::invalid_argument("imgui.begin_child(): the id is that of a scrolling table in the same window");
}

// The opening calls share one order: frame check, argument checks, the Dear ImGui call, then
// UIFrame::open(). An exception from a check thus leaves neither Dear ImGui nor UIFrame with a
// half-opened scope. Closing calls go the other way round and ask UIFrame first.
void registerWindows(py::module_& m) {
    m.def(
        "begin",
        [](const std::string& name, bool closable, int flags) {
            inFrame("begin");
            checkedWindowName("begin", name, 0);
            checkedFlags("begin", flags, publicWindowFlags);
            // A script may call begin() twice with one name in a frame to append to the window.
            // This refuses the second call when a position is pending and the window is in the
            // middle of a table.
            checkedNotMovingATable("begin", name.c_str());
            // Dear ImGui writes to this only when it gets its address. Without `closable` it gets
            // null, so the second value returned is True every time.
            bool open = true;
            const bool expanded = ImGui::Begin(name.c_str(), closable ? &open : nullptr, flags);
            // Recorded whatever Begin() returned: Dear ImGui wants an End() for a collapsed window
            // too. This differs from popups, menus, combos, tree nodes and tables, which are
            // recorded only when they are open.
            UIFrame::open(UIScope::Window);
            return std::make_tuple(expanded, open);
        },
        py::arg("name"), py::arg("closable") = false, py::arg("flags") = 0,
        "Open a window named `name` (its title; \"##\" hides what follows) and make it current; `closable`\n"
        "adds a close button, `flags` are WINDOW_* flags. Returns (expanded, opened): draw its contents when\n"
        "expanded; opened turns False when the close button is clicked. Always close it with end().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame, ValueError for an empty id (or one holding a NUL byte),\n"
        "an id too long with the names of the windows around it (3072 bytes) or that of a scrolling table\n"
        "in the same window, unknown flags or a size that is not finite or beyond 1000000 pixels, and\n"
        "RuntimeError for a child window of a table placed by set_next_window_pos().");
    m.def("end", [] {
        inFrame("end");
        // UIFrame throws here if the innermost open scope is not a window, before ImGui::End()
        // runs. With the two lines swapped, Dear ImGui would already have closed something else by
        // the time the mismatch was noticed.
        UIFrame::close(UIScope::Window, "end");
        ImGui::End();
    },
        "Close the window opened by begin().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when it does not match the last scope opened.");
    m.def(
        "begin_child",
        [](const std::string& id, glm::vec2 size, bool border, int flags) {
            inFrame("begin_child");
            checkedChild(id, flags);
            // The size is checked while the arguments are evaluated, before BeginChild() starts,
            // so a refused size opens nothing. Negative sizes are allowed and mean the remaining
            // space less that much: with 400 pixels left, -100 gives a region 300 wide.
            const bool visible = ImGui::BeginChild(id.c_str(), checkedPixels("begin_child", size, "the size"), border, flags);
            // Recorded even when the region is not visible, since EndChild() is needed either way.
            UIFrame::open(UIScope::Child);
            return visible;
        },
        py::arg("str_id"), py::arg("size") = glm::vec2(0.0f), py::arg("border") = false, py::arg("flags") = 0,
        "Open a scrolling child region of `size` pixels (Vec2; 0: fill the remaining space) inside the\n"
        "current window. Returns whether it is visible. Always close it with end_child().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame, ValueError for an empty id (or one holding a NUL byte),\n"
        "an id too long with the names of the windows around it (3072 bytes), unknown flags or a size that\n"
        "is not finite or beyond 1000000 pixels, and RuntimeError for a child window of a table placed by\n"
        "set_next_window_pos().");
    m.def("end_child", [] {
        inFrame("end_child");
        // A child has a scope kind of its own, so end() cannot close a region opened by
        // begin_child(), nor end_child() a window opened by begin().
        UIFrame::close(UIScope::Child, "end_child");
        ImGui::EndChild();
    },
        "Close the region opened by begin_child().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when it does not match the last scope opened.");
    m.def(
        "set_next_window_pos",
        [](glm::vec2 pos, int cond, glm::vec2 pivot) {
            inFrame("set_next_window_pos");
            // The position is only stored here, for the next window to consume. While it is
            // pending, begin_child() in a table, a scrolling begin_table() and a window in the
            // middle of a table refuse to open. With a pivot of (0.5, 0.5), position (400, 300)
            // puts a 200 by 100 window's top left corner at (300, 250).
            ImGui::SetNextWindowPos(checkedPixels("set_next_window_pos", pos, "the position"), checkedCond("set_next_window_pos", cond),
                                    toImVec2(imgui_limits::checkedPivot("imgui.set_next_window_pos(): the pivot", pivot)));
        },
        py::arg("pos"), py::arg("cond") = 0, py::arg("pivot") = glm::vec2(0.0f),
        "Place the next window at `pos` in window pixels (Vec2); `pivot` is the point of the window put\n"
        "there, as a fraction of its size; `cond` is a COND_* value (0: always).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for a position that is not finite or beyond\n"
        "1000000 pixels, a pivot outside 0 to 1 or an unknown condition.");
    m.def(
        "set_next_window_size",
        [](glm::vec2 size, int cond) {
            inFrame("set_next_window_size");
            // C++ does not fix which of the two checks runs first, so when both arguments are
            // wrong either error may be raised. Both run before Dear ImGui is called, so nothing
            // is stored in that case.
            ImGui::SetNextWindowSize(checkedPixels("set_next_window_size", size, "the size"), checkedCond("set_next_window_size", cond));
        },
        py::arg("size"), py::arg("cond") = 0,
        "Give the next window `size` in pixels (Vec2; 0 on an axis fits the contents); `cond` is a COND_* value.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for a size that is not finite or beyond\n"
        "1000000 pixels, or an unknown condition.");
    m.def(
        "set_next_window_collapsed",
        [](bool collapsed, int cond) {
            inFrame("set_next_window_collapsed");
            // With condition 0 a script that calls this in each frame holds the window in the
            // given state, whatever the user clicks. COND_ONCE or COND_APPEARING leaves later
            // changes to the user.
            ImGui::SetNextWindowCollapsed(collapsed, checkedCond("set_next_window_collapsed", cond));
        },
        py::arg("collapsed"), py::arg("cond") = 0,
        "Collapse (or expand) the next window; `cond` is a COND_* value.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an unknown condition.");
    m.def("set_next_window_bg_alpha", [](float alpha) {
        inFrame("set_next_window_bg_alpha");
        // checkedFloat() tests only that the number is finite; one outside 0 to 1 goes on to Dear
        // ImGui as it is.
        ImGui::SetNextWindowBgAlpha(checkedFloat("set_next_window_bg_alpha", alpha, "the alpha"));
    }, py::arg("alpha"), py::pos_only(),
        "Set the opacity of the next window's background, from 0.0 to 1.0.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for non-finite values.");
    m.def("get_window_pos", [] {
        inFrame("get_window_pos");
        // The current window is the innermost one begun: between begin_child() and end_child()
        // this is the child's position, not that of the window around it.
        const ImVec2 pos = ImGui::GetWindowPos();
        return glm::vec2(pos.x, pos.y);
    },
        "Position of the current window in window pixels (Vec2).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame.");
    m.def("get_window_size", [] {
        inFrame("get_window_size");
        const ImVec2 size = ImGui::GetWindowSize();
        return glm::vec2(size.x, size.y);
    },
        "Size of the current window in pixels (Vec2).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame.");
    m.def("is_window_hovered", [] {
        inFrame("is_window_hovered");
        // No flags are passed, so only the current window itself counts: while the mouse is over
        // one of its child windows, this is False for the parent.
        return ImGui::IsWindowHovered();
    },
        "Whether the mouse is over the current window.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame.");
}

void registerText(py::module_& m) {
    // Text goes through "%s" or the unformatted calls: a script's text is never a format string.
    m.def("text", [](const std::string& text) {
        inFrame("text");
        checkedText("text", text, "the text");
        // Both ends of the text are given, so Dear ImGui need not search for its end. "%" and "##"
        // are shown like other characters, unlike in a widget's label, where "##" hides what
        // follows.
        ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    }, py::arg("text"), py::pos_only(),
        "Show `text` as is (no formatting).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for text holding a NUL byte.");
    m.def("text_colored", [](const Color& color, const std::string& text) {
        inFrame("text_colored");
        // With "%s" as the format, a text such as "100%d" is shown literally. Used as the format
        // itself, it would make Dear ImGui read an argument that was never passed.
        ImGui::TextColored(toImVec4(color), "%s", checkedText("text_colored", text, "the text").c_str());
    }, py::arg("color"), py::arg("text"), py::pos_only(),
        "Show `text` in `color` (a Color).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for text holding a NUL byte.");
    m.def("text_disabled", [](const std::string& text) {
        inFrame("text_disabled");
        ImGui::TextDisabled("%s", checkedText("text_disabled", text, "the text").c_str());
    }, py::arg("text"), py::pos_only(),
        "Show `text` greyed out.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for text holding a NUL byte.");
    m.def("text_wrapped", [](const std::string& text) {
        inFrame("text_wrapped");
        // As with the other formatted calls, the checked reference points to the lambda's own
        // parameter, which outlives the call.
        ImGui::TextWrapped("%s", checkedText("text_wrapped", text, "the text").c_str());
    }, py::arg("text"), py::pos_only(),
        "Show `text` wrapped at the window's width.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for text holding a NUL byte.");
    m.def("bullet_text", [](const std::string& text) {
        inFrame("bullet_text");
        ImGui::BulletText("%s", checkedText("bullet_text", text, "the text").c_str());
    }, py::arg("text"), py::pos_only(),
        "Show `text` after a bullet.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for text holding a NUL byte.");
    m.def("label_text", [](const std::string& label, const std::string& text) {
        inFrame("label_text");
        // checkedText() rather than checkedLabel(): this widget only displays and needs no
        // identifier, so an empty label is allowed.
        checkedText("label_text", label, "the label");
        ImGui::LabelText(label.c_str(), "%s", checkedText("label_text", text, "the text").c_str());
    }, py::arg("label"), py::arg("text"), py::pos_only(),
        "Show `text` with `label` beside it, as value widgets do.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for a label or text holding a NUL byte.");
}

void registerLayout(py::module_& m) {
    m.def("separator", [] {
        inFrame("separator");
        ImGui::Separator();
    },
        "Draw a horizontal line.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame.");
    m.def(
        "same_line",
        [](float offset, float spacing) {
            inFrame("same_line");
            // The default spacing of -1 means the style's spacing only while the offset is 0. With
            // a nonzero offset a negative spacing counts as none, so same_line(100) places the
            // widget at 100 pixels exactly.
            ImGui::SameLine(checkedPixels("same_line", offset, "the offset"), checkedPixels("same_line", spacing, "the spacing"));
        },
        py::arg("offset_from_start_x") = 0.0f, py::arg("spacing") = -1.0f,
        "Put the next widget on the same line: at offset_from_start_x pixels from the window's left\n"
        "(0: right after the last one), `spacing` pixels after it (-1: the style's).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for values that are not finite or beyond\n"
        "1000000 pixels.");
    m.def("spacing", [] {
        inFrame("spacing");
        ImGui::Spacing();
    },
        "Add vertical space.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame.");
    m.def("new_line", [] {
        inFrame("new_line");
        ImGui::NewLine();
    },
        "Start a new line (after same_line, or an empty one).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame.");
    m.def("dummy", [](glm::vec2 size) {
        inFrame("dummy");
        // Dear ImGui counts this space as an item, so same_line() and is_item_hovered() work on it
        // as they do after a widget.
        ImGui::Dummy(checkedPixels("dummy", size, "the size"));
    }, py::arg("size"), py::pos_only(),
        "Take up `size` pixels (Vec2) without drawing.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for values that are not finite or beyond\n"
        "1000000 pixels.");
    // indent() opens no UIFrame scope, so nothing reminds a script to undo it. It has to call
    // unindent() with the same width: indent(20) is undone by unindent(20), while unindent() takes
    // back the style's width instead.
    m.def(
        "indent", [](float width) { inFrame("indent"); ImGui::Indent(checkedPixels("indent", width, "the width")); },
        py::arg("width") = 0.0f,
        "Move the next widgets `width` pixels to the right (0: the style's indent).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for values that are not finite or beyond\n"
        "1000000 pixels.");
    // Works without an earlier indent() too, and then moves the next widgets further left than
    // where they started.
    m.def(
        "unindent", [](float width) { inFrame("unindent"); ImGui::Unindent(checkedPixels("unindent", width, "the width")); },
        py::arg("width") = 0.0f,
        "Move the next widgets `width` pixels back to the left (0: the style's indent).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for values that are not finite or beyond\n"
        "1000000 pixels.");
    m.def("begin_group", [] {
        inFrame("begin_group");
        ImGui::BeginGroup();
        // Opened after BeginGroup() has run, in the same order as the other scopes, so UIFrame
        // never lists a group that Dear ImGui does not have.
        UIFrame::open(UIScope::Group);
    },
        "Start a group: the widgets until end_group() act as one item (for same_line, is_item_hovered).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame.");
    m.def("end_group", [] {
        inFrame("end_group");
        // A group has to end in the window it began in. Because scopes close in reverse order, a
        // window or child opened inside the group must be closed before this call gets through.
        UIFrame::close(UIScope::Group, "end_group");
        ImGui::EndGroup();
    },
        "Close the group opened by begin_group().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when it does not match the last scope opened.");
    m.def("push_item_width", [](float width) {
        inFrame("push_item_width");
        // A negative width is measured from the right edge: with 300 pixels left on the line, -60
        // makes widgets 240 wide and leaves 60 for their labels.
        ImGui::PushItemWidth(checkedPixels("push_item_width", width, "the width"));
        UIFrame::open(UIScope::ItemWidth);
    }, py::arg("item_width"), py::pos_only(),
        "Make the next widgets `item_width` pixels wide (negative: up to that far from the right edge)\n"
        "until pop_item_width().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for values that are not finite or beyond\n"
        "1000000 pixels.");
    m.def("pop_item_width", [] {
        inFrame("pop_item_width");
        // Widths are popped one at a time, and only when the push is the last scope still open. An
        // unclosed group or id in between makes this throw.
        UIFrame::close(UIScope::ItemWidth, "pop_item_width");
        ImGui::PopItemWidth();
    },
        "Undo the last push_item_width().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when it does not match the last scope opened.");
    m.def("push_id", [](const std::string& id) {
        inFrame("push_id");
        // Two "Delete" buttons in one window would share an identifier; between push_id("a") and
        // pop_id(), then push_id("b") and pop_id(), each gets its own. The text is not shown, and
        // an empty one is accepted.
        ImGui::PushID(checkedText("push_id", id, "the id").c_str());
        UIFrame::open(UIScope::ID);
    }, py::arg("str_id"), py::pos_only(),
        "Mix `str_id` into the identifiers of the next widgets until pop_id(), so that widgets of the\n"
        "same label can coexist.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an id holding a NUL byte.");
    m.def("pop_id", [] {
        inFrame("pop_id");
        // A tree node also pushes an identifier in Dear ImGui, but it has its own scope kind here,
        // so pop_id() cannot take away what tree_node() pushed.
        UIFrame::close(UIScope::ID, "pop_id");
        ImGui::PopID();
    },
        "Undo the last push_id().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when it does not match the last scope opened.");
    m.def("push_style_color", [](int index, const Color& color) {
        inFrame("push_style_color");
        // The index goes straight into the style's array of colours, so it has to be in range
        // before Dear ImGui sees it. pybind11 turns std::out_of_range into Python's IndexError.
        if (index < 0 || index >= ImGuiCol_COUNT) throw std::out_of_range("imgui.push_style_color(): unknown colour index " + std::to_string(index));
        ImGui::PushStyleColor(index, toImVec4(color));
        // One scope per push, which lets pop_style_color() check its count against them.
        UIFrame::open(UIScope::StyleColor);
    }, py::arg("idx"), py::arg("color"), py::pos_only(),
        "Draw the style colour `idx` (a COL_* value) in `color` (a Color) until pop_style_color().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and IndexError for an unknown colour index.");
    m.def(
        "pop_style_color",
        [](int count) {
            inFrame("pop_style_color");
            // Checks all `count` scopes before a single colour is popped. After two pushes a count
            // of 2 is accepted; after push_style_color() and then push_id() even a count of 1 is
            // refused, as the id was opened last.
            UIFrame::close(UIScope::StyleColor, count, "pop_style_color");
            ImGui::PopStyleColor(count);
        },
        py::arg("count") = 1,
        "Undo the last `count` push_style_color() calls.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame, ValueError for a negative count and RuntimeError when it does not match the last scope opened.");
}

// The value widgets keep nothing between frames. Dear ImGui edits a copy of the argument and the
// result goes back to the script, which has to pass it in again in the next frame or the edit is
// lost.
void registerWidgets(py::module_& m) {
    m.def(
        "button",
        [](const std::string& label, glm::vec2 size) {
            inFrame("button");
            // Both checks happen while the arguments are evaluated, so a refused label or size
            // adds no item to the window.
            return ImGui::Button(checkedLabel("button", label).c_str(), checkedPixels("button", size, "the size"));
        },
        py::arg("label"), py::arg("size") = glm::vec2(0.0f),
        "A button labelled `label`, of `size` pixels (Vec2; 0: fit the label). Returns whether it was\n"
        "clicked this frame.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL\n"
        "byte) or a size that is not finite or beyond 1000000 pixels.");
    m.def("small_button", [](const std::string& label) {
        inFrame("small_button");
        return ImGui::SmallButton(checkedLabel("small_button", label).c_str());
    }, py::arg("label"), py::pos_only(),
        "A button without frame padding, to sit inside text. Returns whether it was clicked this frame.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL byte).");
    m.def("checkbox", [](const std::string& label, bool value) {
        inFrame("checkbox");
        // `value` is the lambda's own copy, which Checkbox() flips on a click. The call stands in
        // a statement of its own: put inside make_tuple(), the copy might be read before the
        // widget had changed it.
        const bool changed = ImGui::Checkbox(checkedLabel("checkbox", label).c_str(), &value);
        return std::make_tuple(changed, value);
    }, py::arg("label"), py::arg("state"), py::pos_only(),
        "A checkbox showing `state`. Returns (changed, state): the new state after this frame's click.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL byte).");
    m.def("radio_button", [](const std::string& label, bool active) {
        inFrame("radio_button");
        // Changes nothing by itself. The script compares and assigns, passing mode == 2 as
        // `active` and setting mode to 2 when this returns True; that also clears the other
        // buttons of the set in the next frame.
        return ImGui::RadioButton(checkedLabel("radio_button", label).c_str(), active);
    }, py::arg("label"), py::arg("active"), py::pos_only(),
        "A radio button, filled when `active`. Returns whether it was clicked this frame.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL byte).");
    m.def("slider_float", [](const std::string& label, float value, float min, float max) {
        inFrame("slider_float");
        // Dear ImGui's sliders work on half the float range.
        for (float bound : {min, max}) {
            // Half the range on each side keeps the distance between the bounds representable:
            // FLT_MAX / 2 minus -FLT_MAX / 2 is FLT_MAX, still a finite number.
            if (!std::isfinite(bound) || std::fabs(bound) > FLT_MAX / 2.0f)
                throw std::invalid_argument("imgui.slider_float(): the bounds must be finite and within half the float range");
        }
        // The value only has to be finite. It may lie outside the bounds, which are not compared
        // with it here.
        checkedFloat("slider_float", value, "the value");
        const bool changed = ImGui::SliderFloat(checkedLabel("slider_float", label).c_str(), &value, min, max);
        return std::make_tuple(changed, value);
    }, py::arg("label"), py::arg("value"), py::arg("v_min"), py::arg("v_max"), py::pos_only(),
        "A slider of a float from v_min to v_max. Returns (changed, value).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL\n"
        "byte), a non-finite value or bounds beyond half the float range.");
    m.def("slider_int", [](const std::string& label, int value, int min, int max) {
        inFrame("slider_int");
        // Each bound is tested on its outer side. The widest span allowed is 1073741823 +
        // 1073741824 = 2147483647, which is INT_MAX, so the slider's subtraction does not
        // overflow.
        if (min < INT_MIN / 2 || max > INT_MAX / 2)
            throw std::invalid_argument("imgui.slider_int(): the bounds must be within half the integer range");
        const bool changed = ImGui::SliderInt(checkedLabel("slider_int", label).c_str(), &value, min, max);
        return std::make_tuple(changed, value);
    }, py::arg("label"), py::arg("value"), py::arg("v_min"), py::arg("v_max"), py::pos_only(),
        "A slider of an integer from v_min to v_max. Returns (changed, value).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL\n"
        "byte) or bounds beyond half the integer range.");
    m.def(
        "input_int",
        [](const std::string& label, int value, int step) {
            inFrame("input_int");
            // Dear ImGui's default fast step stays in force, so a click on a button with Ctrl held
            // moves the value by 100 whatever `step` is. A negative step shows no buttons, like 0.
            const bool changed = ImGui::InputInt(checkedLabel("input_int", label).c_str(), &value, step);
            return std::make_tuple(changed, value);
        },
        py::arg("label"), py::arg("value"), py::arg("step") = 1,
        "A field editing an integer, with - and + buttons adding `step` (0: no buttons). Returns (changed, value).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL byte).");
    m.def(
        "input_float",
        [](const std::string& label, float value, float step) {
            inFrame("input_float");
            // Only the step is tested. Unlike in slider_float(), an infinite or NaN value is
            // accepted here and shown as such.
            checkedFloat("input_float", step, "the step");
            const bool changed = ImGui::InputFloat(checkedLabel("input_float", label).c_str(), &value, step);
            return std::make_tuple(changed, value);
        },
        py::arg("label"), py::arg("value"), py::arg("step") = 0.0f,
        "A field editing a float, with - and + buttons adding `step` (0: no buttons). Returns (changed, value).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL\n"
        "byte) or a non-finite step.");
    m.def(
        "input_text",
        [](const std::string& label, const std::string& value, int bufferLength, int flags) {
            inFrame("input_text");
            // The mask is the public flags less the forbidden ones: INPUT_TEXT_READ_ONLY passes,
            // while a callback flag is reported as unknown although its bit is a public one.
            checkedFlags("input_text", flags, publicInputTextFlags & ~forbiddenInputTextFlags);
            // The lower limit leaves room for the terminating NUL. It is also tested here because
            // the cast to an unsigned size below would turn a negative length into a huge one.
            if (bufferLength < 1 || bufferLength > largestInputText)
                throw std::invalid_argument("imgui.input_text(): buffer_length must be from 1 to 1048576");
            checkedText("input_text", value, "the value");
            // The larger of the two sizes wins, so this binding never cuts a value. "abc" with the
            // default length gets 256 bytes; a value of 300 bytes gets 301, its own length and the
            // NUL, and then cannot grow further.
            std::vector<char> buffer(std::max<std::size_t>(static_cast<std::size_t>(bufferLength), value.size() + 1), '\0');
            // Copies no terminator: the buffer was filled with zeros and is at least one byte
            // longer than the value, so a NUL follows it already.
            std::copy(value.begin(), value.end(), buffer.begin());
            // Dear ImGui edits the buffer in place and stays within the size it is given. With
            // INPUT_TEXT_ENTER_RETURNS_TRUE `changed` waits for the Enter key while the text
            // already holds what was typed, so a script should keep the returned text whatever
            // `changed` says.
            const bool changed = ImGui::InputText(checkedLabel("input_text", label).c_str(), buffer.data(), buffer.size(), flags);
            // Built from the C string, so it ends at the first NUL and leaves out the unused rest
            // of the buffer.
            return std::make_tuple(changed, std::string(buffer.data()));
        },
        py::arg("label"), py::arg("value"), py::arg("buffer_length") = 256, py::arg("flags") = 0,
        "A one-line text field of buffer_length - 1 bytes (more when `value` is longer); `flags` are\n"
        "INPUT_TEXT_* flags.\n"
        "Returns (changed, text).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label, a label or value holding a\n"
        "NUL byte, a buffer_length outside 1 to 1048576, or unknown flags.");
    m.def("combo", [](const std::string& label, int current, const std::vector<std::string>& items) {
        inFrame("combo");
        // Captures nothing, so that it converts to the plain function pointer ImGui::Combo()
        // takes. The list reaches it through the untyped data pointer instead.
        auto getter = [](void* data, int index, const char** text) {
            const auto& list = *static_cast<const std::vector<std::string>*>(data);
            // Guards the vector access. A negative index is tested before the cast, which would
            // otherwise turn it into a very large position.
            if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return false;
            *text = list[static_cast<std::size_t>(index)].c_str();
            return true;
        };
        // The items are checked up front, since the getter is called from within Dear ImGui, where
        // an exception would leave a drop-down list half built.
        for (const std::string& item : items) checkedText("combo", item, "an item");
        // The callback's data pointer is not const, hence the cast. The getter puts the const back
        // and only reads, so the list is not changed.
        auto* data = const_cast<std::vector<std::string>*>(&items);
        // The pointers the getter returns point into `items`, which lives until the lambda
        // returns. A `current` outside the list is allowed and shows an empty preview; it is
        // replaced once the user picks an entry.
        const bool changed = ImGui::Combo(checkedLabel("combo", label).c_str(), &current, getter, data, static_cast<int>(items.size()));
        return std::make_tuple(changed, current);
    }, py::arg("label"), py::arg("current_item"), py::arg("items"), py::pos_only(),
        "A drop-down list of the strings `items` showing items[current_item]. Returns (changed, current_item).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label, or a label or item holding\n"
        "a NUL byte.");
    m.def("begin_combo", [](const std::string& label, const std::string& preview) {
        inFrame("begin_combo");
        // The preview is only displayed, so it may be empty; the label may not, since the list's
        // identifier comes from it.
        checkedText("begin_combo", preview, "the preview");
        const bool open = ImGui::BeginCombo(checkedLabel("begin_combo", label).c_str(), preview.c_str());
        // Dear ImGui expects EndCombo() only after BeginCombo() returned true. Recording the scope
        // for a closed list would make the script's correct code, which skips end_combo(), look
        // unbalanced.
        if (open) UIFrame::open(UIScope::Combo);
        return open;
    }, py::arg("label"), py::arg("preview_value"), py::pos_only(),
        "Open a drop-down list showing `preview_value` when closed. Returns whether it is open: then add\n"
        "selectable() items and close it with end_combo().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label, or a label or preview\n"
        "holding a NUL byte.");
    m.def("end_combo", [] {
        inFrame("end_combo");
        UIFrame::close(UIScope::Combo, "end_combo");
        ImGui::EndCombo();
    },
        "Close the list opened by begin_combo() (only when it returned True).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when it does not match the last scope opened.");
    m.def(
        "selectable",
        [](const std::string& label, bool selected) {
            inFrame("selectable");
            // A click flips the copy of `selected`: passing False and clicking gives (True, True),
            // passing True gives (True, False). Inside a combo or popup a click also closes the
            // list.
            const bool clicked = ImGui::Selectable(checkedLabel("selectable", label).c_str(), &selected);
            return std::make_tuple(clicked, selected);
        },
        py::arg("label"), py::arg("selected") = false,
        "A line that can be selected, highlighted when `selected`. Returns (clicked, selected).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL byte).");
    m.def("color_edit4", [](const std::string& label, const Color& color) {
        inFrame("color_edit4");
        float rgba[4] = {color.rf(), color.gf(), color.bf(), color.af()};
        const bool changed = ImGui::ColorEdit4(checkedLabel("color_edit4", label).c_str(), rgba);
        // An unedited colour is returned as it came in, without a trip through floats and
        // rounding, so its bytes stay exactly the same from frame to frame.
        return std::make_tuple(changed, changed ? fromFloats(rgba) : color);
    }, py::arg("label"), py::arg("color"), py::pos_only(),
        "Edit a Color with four fields and a colour picker. Returns (changed, color).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL byte).");
    m.def(
        "progress_bar",
        [](float fraction, glm::vec2 size, const std::string& overlay) {
            inFrame("progress_bar");
            // A fraction outside 0 to 1 is clamped by Dear ImGui. A null overlay asks for the
            // percentage, so an empty string is turned into null instead of showing no text. The
            // default width of -FLT_MIN counts as negative, and so fills up to the right edge, but
            // is too small to leave a margin.
            ImGui::ProgressBar(checkedFloat("progress_bar", fraction, "the fraction"), checkedPixels("progress_bar", size, "the size"),
                               overlay.empty() ? nullptr : checkedText("progress_bar", overlay, "the overlay").c_str());
        },
        py::arg("fraction"), py::arg("size") = glm::vec2(-FLT_MIN, 0.0f), py::arg("overlay") = "",
        "A bar filled to `fraction` (0.0 to 1.0), of `size` pixels (Vec2; the default fills the width),\n"
        "with the text `overlay` on it (empty: the percentage).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for a non-finite fraction, a size that is\n"
        "not finite or beyond 1000000 pixels, or an overlay holding a NUL byte.");
    m.def("is_item_hovered", [] {
        inFrame("is_item_hovered");
        // Refers to the item submitted just before, so it has to follow its widget directly. After
        // end_group() that item is the whole group.
        return ImGui::IsItemHovered();
    },
        "Whether the mouse is over the last widget.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame.");
    m.def(
        "is_item_clicked",
        [](int button) {
            inFrame("is_item_clicked");
            // Dear ImGui keeps an array entry per button and has five of them, so 3 and 4 are
            // accepted as well, though only left, right and middle have a constant here.
            if (button < 0 || button >= ImGuiMouseButton_COUNT) throw std::out_of_range("imgui.is_item_clicked(): unknown mouse button");
            // True in the frame the mouse goes down over the item, whereas button() reports the
            // click when the mouse is released.
            return ImGui::IsItemClicked(button);
        },
        py::arg("mouse_button") = 0,
        "Whether the last widget was clicked with `mouse_button` (a MOUSE_BUTTON_* value) this frame.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and IndexError for an unknown mouse button.");
}

void registerTreesMenusPopups(py::module_& m) {
    m.def(
        "collapsing_header",
        [](const std::string& label, int flags) {
            inFrame("collapsing_header");
            // The full public mask is allowed here: Dear ImGui pushes nothing for a collapsing
            // header, so there is no scope to record and no closing call to match.
            checkedFlags("collapsing_header", flags, publicTreeNodeFlags);
            return ImGui::CollapsingHeader(checkedLabel("collapsing_header", label).c_str(), flags);
        },
        py::arg("label"), py::arg("flags") = 0,
        "A header that folds what follows; `flags` are TREE_NODE_* flags. Returns whether it is open.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL\n"
        "byte) or unknown flags.");
    m.def(
        "tree_node",
        [](const std::string& label, int flags) {
            inFrame("tree_node");
            // NoTreePushOnOpen makes an open node push nothing. The scope recorded below would
            // then let tree_pop() through to Dear ImGui with nothing of its own to pop.
            checkedFlags("tree_node", flags, publicTreeNodeFlags & ~ImGuiTreeNodeFlags_NoTreePushOnOpen);
            const bool open = ImGui::TreeNodeEx(checkedLabel("tree_node", label).c_str(), flags);
            // Only an open node pushes an identifier and an indent, so only an open one has to be
            // popped.
            if (open) UIFrame::open(UIScope::TreeNode);
            return open;
        },
        py::arg("label"), py::arg("flags") = 0,
        "A tree node; `flags` are TREE_NODE_* flags. Returns whether it is open: then add its children and\n"
        "call tree_pop().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL\n"
        "byte) or unknown flags.");
    m.def("tree_pop", [] {
        inFrame("tree_pop");
        // Inner scopes must be closed first: after tree_node() and push_id(), pop_id() has to come
        // before this.
        UIFrame::close(UIScope::TreeNode, "tree_pop");
        ImGui::TreePop();
    },
        "Close the node opened by tree_node() (only when it returned True).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when it does not match the last scope opened.");
    m.def("begin_menu_bar", [] {
        inFrame("begin_menu_bar");
        // Dear ImGui asserts on a second BeginMenuBar() while the first is open. The mark belongs
        // to the window, so a child window opened inside the bar may still open a bar of its own.
        if (ImGui::GetCurrentWindow()->DC.MenuBarAppending)
            throw std::runtime_error("imgui.begin_menu_bar(): the menu bar of the current window is already open");
        // Returns False for a window begun without WINDOW_MENU_BAR. Nothing is open then and
        // end_menu_bar() must not be called.
        const bool open = ImGui::BeginMenuBar();
        if (open) UIFrame::open(UIScope::MenuBar);
        return open;
    },
        "Open the menu bar of the current window (begun with WINDOW_MENU_BAR). Returns whether it is\n"
        "open: then close it with end_menu_bar().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when that menu bar is already open.");
    m.def("end_menu_bar", [] {
        inFrame("end_menu_bar");
        UIFrame::close(UIScope::MenuBar, "end_menu_bar");
        ImGui::EndMenuBar();
    },
        "Close the bar opened by begin_menu_bar().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when it does not match the last scope opened.");
    m.def(
        "begin_menu",
        [](const std::string& label, bool enabled) {
            inFrame("begin_menu");
            // An open menu gets a window with one of the "##Menu_" names that checkedWindowName()
            // keeps scripts from using.
            const bool open = ImGui::BeginMenu(checkedLabel("begin_menu", label).c_str(), enabled);
            if (open) UIFrame::open(UIScope::Menu);
            return open;
        },
        py::arg("label"), py::arg("enabled") = true,
        "A menu of the menu bar (or a submenu), greyed out unless `enabled`. Returns whether it is open:\n"
        "then add menu_item() entries and close it with end_menu().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label (or one holding a NUL byte).");
    m.def("end_menu", [] {
        inFrame("end_menu");
        UIFrame::close(UIScope::Menu, "end_menu");
        ImGui::EndMenu();
    },
        "Close the menu opened by begin_menu().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when it does not match the last scope opened.");
    m.def(
        "menu_item",
        [](const std::string& label, const std::string& shortcut, bool selected, bool enabled) {
            inFrame("menu_item");
            // `selected` is the lambda's copy and is flipped when the entry is chosen. The
            // shortcut is only drawn: Dear ImGui does not listen for the keys, so the script has
            // to handle them itself.
            const bool clicked = ImGui::MenuItem(checkedLabel("menu_item", label).c_str(),
                                                 shortcut.empty() ? nullptr : checkedText("menu_item", shortcut, "the shortcut").c_str(),
                                                 &selected, enabled);
            return std::make_tuple(clicked, selected);
        },
        py::arg("label"), py::arg("shortcut") = "", py::arg("selected") = false, py::arg("enabled") = true,
        "A menu entry with a `shortcut` text shown beside it, checked when `selected`, greyed out unless\n"
        "`enabled`. Returns (clicked, selected).\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty label, or a label or shortcut\n"
        "holding a NUL byte.");
    m.def("begin_tooltip", [] {
        inFrame("begin_tooltip");
        // The window BeginTooltip opens, or appends to from inside it.
        char tooltipName[16];
        // Has to give the same name as Dear ImGui's own tooltip code, or the check below would
        // look at no window at all. An override count of 0 gives "##Tooltip_00", 12 characters and
        // a NUL, which fits the 16 bytes.
        ImFormatString(tooltipName, sizeof tooltipName, "##Tooltip_%02d", GImGui->TooltipOverrideCount);
        checkedNotMovingATable("begin_tooltip", tooltipName);
        ImGui::BeginTooltip();
        // Recorded unconditionally: BeginTooltip() reports no state here, and end_tooltip() is due
        // each time.
        UIFrame::open(UIScope::Tooltip);
    },
        "Open a tooltip window at the mouse; close it with end_tooltip().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame, and RuntimeError for moving (with set_next_window_pos())\n"
        "the tooltip from inside it while it is filling a table.");
    m.def("end_tooltip", [] {
        inFrame("end_tooltip");
        UIFrame::close(UIScope::Tooltip, "end_tooltip");
        ImGui::EndTooltip();
    },
        "Close the tooltip opened by begin_tooltip().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when it does not match the last scope opened.");
    m.def("set_tooltip", [](const std::string& text) {
        inFrame("set_tooltip");
        checkedText("set_tooltip", text, "the text");
        // SetTooltip replaces the tooltip of this frame by hiding its window, and a hidden window
        // skips its items: a tooltip still being built would skip them in the middle of a table.
        for (const ImGuiWindowStackData& entry : GImGui->CurrentWindowStack) {
            // Looks at the whole stack of windows being built, not only at the innermost: a child
            // window inside a tooltip does not have the tooltip flag itself, yet the tooltip
            // around it is still unfinished.
            if (entry.Window->Flags & ImGuiWindowFlags_Tooltip)
                throw std::runtime_error("imgui.set_tooltip() cannot be called while a tooltip is being built (after imgui.begin_tooltip())");
        }
        // Opens and closes its window within this one call, so no scope is recorded.
        ImGui::SetTooltip("%s", text.c_str());
    }, py::arg("text"), py::pos_only(),
        "Show `text` in a tooltip at the mouse this frame.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and while a tooltip is being built, and ValueError for text\n"
        "holding a NUL byte.");
    m.def("open_popup", [](const std::string& id) {
        inFrame("open_popup");
        // The id is combined with the identifiers pushed at this point. open_popup() and
        // begin_popup() must therefore be called at the same level: opening inside a push_id() and
        // showing outside it means two different popups.
        ImGui::OpenPopup(checkedLabel("open_popup", id).c_str());
    }, py::arg("str_id"), py::pos_only(),
        "Mark the popup `str_id` open; begin_popup() with that id then shows it.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty id (or one holding a NUL byte).");
    m.def(
        "begin_popup",
        [](const std::string& id, int flags) {
            inFrame("begin_popup");
            checkedFlags("begin_popup", flags, publicWindowFlags);
            // Dear ImGui names this window "##Popup_" followed by a number made from the id, so
            // the id cannot collide with a script's window and needs no test of the window kind,
            // unlike the name of a modal popup.
            const bool open = ImGui::BeginPopup(checkedLabel("begin_popup", id).c_str(), flags);
            if (open) UIFrame::open(UIScope::Popup);
            return open;
        },
        py::arg("str_id"), py::arg("flags") = 0,
        "Show the popup `str_id` if it is open. Returns whether it is: then close it with end_popup().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty id (or one holding a NUL byte)\n"
        "or unknown flags.");
    m.def(
        "begin_popup_modal",
        [](const std::string& name, bool closable, int flags) {
            inFrame("begin_popup_modal");
            checkedFlags("begin_popup_modal", flags, publicWindowFlags);
            // A modal popup's window carries the name as the script gives it, in the same
            // namespace as the windows of begin(). Hence the test of reserved prefixes and of the
            // kind.
            checkedWindowName("begin_popup_modal", name, ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal);
            // Stays true unless the close button is clicked. A modal that is not open at all gives
            // (False, True), so a script should look at the first value to know whether it is
            // shown.
            bool open = true;
            const bool visible = ImGui::BeginPopupModal(name.c_str(), closable ? &open : nullptr, flags);
            // Called whether or not the popup turned out to be visible; the name has passed the
            // checks by then.
            modal_popups::markShown(name.c_str());
            // When BeginPopupModal() returns false, Dear ImGui has already ended whatever window
            // it began, so an end_popup() would be one too many.
            if (visible) UIFrame::open(UIScope::Popup);
            return std::make_tuple(visible, open);
        },
        py::arg("name"), py::arg("closable") = false, py::arg("flags") = 0,
        "Show the modal popup `name` (it blocks the rest of the interface) if it is open. Returns\n"
        "(visible, opened); close it with end_popup() when visible.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and ValueError for an empty name (or one holding a NUL\n"
        "byte), a name beginning with ##Popup_, ##Menu_, ##Combo_ or ##Tooltip_ or taken by another kind of\n"
        "window, or unknown flags.");
    m.def("end_popup", [] {
        inFrame("end_popup");
        // begin_popup() and begin_popup_modal() record the same scope kind, which is why one
        // closing call serves both.
        UIFrame::close(UIScope::Popup, "end_popup");
        ImGui::EndPopup();
    },
        "Close the popup opened by begin_popup() or begin_popup_modal().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when it does not match the last scope opened.");
    m.def("close_current_popup", [] {
        inFrame("close_current_popup");
        // Asks for the innermost scope, so that the call acts on the popup the script is building
        // and not on one further out.
        if (!UIFrame::innermostIs(UIScope::Popup))
            throw std::runtime_error("imgui.close_current_popup() needs an open popup: call it between imgui.begin_popup() and imgui.end_popup()");
        // Marks the popup closed but does not end its window: the Popup scope stays open and
        // end_popup() is still due in this frame.
        ImGui::CloseCurrentPopup();
    },
        "Close the popup being built.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError outside a popup.");
}

// What begin_table() checks before Dear ImGui sees the table.
void checkedTable(const std::string& id, int columns, int flags) {
    // Checked first because the id is hashed and used in a window name below. The function only
    // reads Dear ImGui's state, so a refused table leaves nothing behind.
    checkedLabel("begin_table", id);
    checkedFlags("begin_table", flags, publicTableFlags);
    // The sizing policy is a small number inside the flags, not a set of bits.
    if ((flags & ImGuiTableFlags_SizingMask_) > ImGuiTableFlags_SizingStretchSame)
        throw std::invalid_argument("imgui.begin_table(): unknown sizing policy in the flags");
    // Dear ImGui 1.86 fails its own check of the clipping rectangle of such a table when the table
    // lies outside the visible part of its window.
    if (flags & ImGuiTableFlags_NoHostExtendY)
        throw std::invalid_argument("imgui.begin_table(): the flag NoHostExtendY (1 << 17) is not supported");
    // Both ends matter: a table needs a column, and Dear ImGui's table code is built for a fixed
    // maximum.
    if (columns < 1 || columns > IMGUI_TABLE_MAX_COLUMNS)
        throw std::invalid_argument("imgui.begin_table(): the number of columns must be from 1 to 64");
    // A table begun again in the same frame (with the same id in the same window) is another
    // instance of one table, whose columns are set up once.
    const ImGuiID tableId = ImGui::GetCurrentWindow()->GetID(id.c_str());
    // Null for a table that has never been begun. One that was begun in an earlier frame is still
    // found here.
    const ImGuiTable* same = GImGui->Tables.GetByKey(tableId);
    // Only a table already begun in this very frame counts as begun again. One last used in an
    // earlier frame may come back with another number of columns.
    const bool again = same && same->LastFrameActive == GImGui->FrameCount;
    if (again && same->ColumnsCount != columns)
        throw std::invalid_argument("imgui.begin_table(): a table begun again in the same frame keeps its number of columns");
    // A table without scrolling lays out in the current window and has no child window, so the
    // tests that follow do not concern it.
    if (!(flags & (ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY))) return;
    // A scrolling table lays out in a child window of its own, which a pending position would take
    // away from the table's place: Dear ImGui then fails its check of the visible columns. So would
    // a child window of the script that has the name of that window and was placed in this frame.
    if (GImGui->NextWindowData.Flags & ImGuiNextWindowDataFlags_HasPos)
        throw std::runtime_error("imgui.begin_table(): a scrolling table cannot be placed by imgui.set_next_window_pos()");
    // Repeats how Dear ImGui numbers instances: the first has the table's own identifier, the
    // second, begun while InstanceCurrent is 0, that plus 1, the third that plus 2. `same` is not
    // null when `again` is true.
    const ImGuiID instance = tableId + (again ? same->InstanceCurrent + 1 : 0);
    const ImGuiWindow* inner = ImGui::FindWindowByName(childWindowName("begin_table", id, instance).c_str());
    // Active means begun in this frame. A window left over from an earlier frame may be used
    // again, and earlier instances of the same table have another number in their names.
    // checkedChild() refuses the opposite order, a child window with the id of a scrolling table.
    if (inner && inner->Active)
        throw std::invalid_argument("imgui.begin_table(): a scrolling table cannot have the id of a child window begun in this frame");
}

// Dear ImGui 1.86 lays out a scrolling table whose own window skips its items in this frame (when
// that window is out of sight, or hidden for a frame) with columns it still counts as visible, and
// fails its check that skipped columns are not: nothing of the table shows in this frame, so no
// column is made to either.
void hideColumnsOfSkippedTable(ImGuiTable& table) {
    // A rectangle whose two corners coincide has no area, so the clipping of each column against
    // it comes out empty. Dear ImGui works out the visible columns when the layout is fixed at the
    // first row, so this must run after BeginTable() and before that.
    if (table.HostSkipItems) table.InnerClipRect.Max = table.InnerClipRect.Min;
}

void registerTables(py::module_& m) {
    m.def(
        "begin_table",
        [](const std::string& id, int columns, int flags, glm::vec2 outerSize) {
            inFrame("begin_table");
            checkedTable(id, columns, flags);
            // False when the table is out of sight: Dear ImGui has then begun nothing, and
            // end_table() must not be called.
            const bool open = ImGui::BeginTable(id.c_str(), columns, flags, checkedPixels("begin_table", outerSize, "the outer size"));
            if (open) {
                // BeginTable() has just made the new table current, so the pointer is set. It is
                // adjusted here, before the script gets a chance to add a row.
                hideColumnsOfSkippedTable(*GImGui->CurrentTable);
                UIFrame::open(UIScope::Table);
            }
            return open;
        },
        py::arg("str_id"), py::arg("columns"), py::arg("flags") = 0, py::arg("outer_size") = glm::vec2(0.0f),
        "Open a table of `columns` columns; `flags` are TABLE_* flags; outer_size in pixels (Vec2). Returns\n"
        "whether it is visible: then fill it and close it with end_table().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame, ValueError for an empty id (or one holding a NUL byte), 0\n"
        "or more than 64 columns, another number of columns than the same table had earlier in the frame,\n"
        "unknown flags or sizing policy, the flag NoHostExtendY (1 << 17, which Dear ImGui 1.86 cannot\n"
        "clip), an outer size that is not finite or beyond 1000000 pixels or, for a scrolling table, an id\n"
        "too long with the names of the windows around it or the id of a child window begun in this frame,\n"
        "and RuntimeError for a scrolling table placed by set_next_window_pos().");
    m.def("end_table", [] {
        inFrame("end_table");
        UIFrame::close(UIScope::Table, "end_table");
        // The table is ended through UIFrame, not by calling ImGui directly as the other closing
        // calls do. The scope is closed first, so a mismatch throws while the table is still
        // untouched.
        UIFrame::endTable();
    },
        "Close the table opened by begin_table().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError when it does not match the last scope opened.");
    m.def("table_next_row", [] {
        inFrame("table_next_row");
        // Comes after inFrame() and before the Dear ImGui call, which works on the current table
        // without being given one.
        insideTable("table_next_row");
        // The first row fixes the layout, and from then on table_setup_column() is refused.
        ImGui::TableNextRow();
    },
        "Start a new row of the current table.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError outside a table.");
    m.def("table_next_column", [] {
        inFrame("table_next_column");
        insideTable("table_next_column");
        // After the last column this goes on to a new row: in a table of 3 columns the fourth call
        // lands in the first cell of the second row. A script that fills cells in order does not
        // need table_next_row().
        return ImGui::TableNextColumn();
    },
        "Move to the next cell of the current table. Returns whether that column is visible.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError outside a table.");
    m.def("table_setup_column", [](const std::string& label) {
        inFrame("table_setup_column");
        insideTable("table_setup_column");
        ImGuiTable* table = GImGui->CurrentTable;
        // DeclColumnsCount counts the columns set up so far: with 3 columns it is 3 when a fourth
        // call arrives, which is refused. IsLayoutLocked covers a call that comes after the first
        // row.
        if (table->IsLayoutLocked || table->DeclColumnsCount >= table->ColumnsCount)
            throw std::runtime_error("imgui.table_setup_column(): columns are set up once each, before the first row");
        // An empty label is fine: a column without a name merely has a blank header.
        ImGui::TableSetupColumn(checkedText("table_setup_column", label, "the label").c_str());
    }, py::arg("label"), py::pos_only(),
        "Name the next column of the current table; call it once per column before the first row.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame, ValueError for a label holding a NUL byte and RuntimeError\n"
        "outside a table or once every column is set up.");
    m.def("table_headers_row", [] {
        inFrame("table_headers_row");
        insideTable("table_headers_row");
        // Fixes the layout like another first row, so it has to come after the last
        // table_setup_column().
        ImGui::TableHeadersRow();
    },
        "A row showing the column names given to table_setup_column().\n"
        "\n"
        "Raises RuntimeError outside a buildFrame and RuntimeError outside a table.");
}

void registerIO(py::module_& m) {
    py::class_<IOState>(m, "IO", "A copy of Dear ImGui's input and output state for one frame (see get_io).")
        .def_readonly("want_capture_mouse", &IOState::wantCaptureMouse, "Whether the interface uses the mouse this frame (the game should ignore it).")
        .def_readonly("want_capture_keyboard", &IOState::wantCaptureKeyboard, "Whether the interface uses the keyboard this frame (the game should ignore it).")
        .def_readonly("want_text_input", &IOState::wantTextInput, "Whether a text field is being edited.")
        .def_readonly("display_size", &IOState::displaySize, "Size of the window in pixels (Vec2).")
        .def_readonly("mouse_pos", &IOState::mousePos, "Mouse position in window pixels (Vec2).")
        .def_readonly("framerate", &IOState::framerate, "Frames per second, averaged by Dear ImGui over the last frames.")
        .def_readonly("delta_time", &IOState::deltaTime, "Seconds since the last frame.");
    m.def("get_io", [] {
        inFrame("get_io");
        const ImGuiIO& io = ImGui::GetIO();
        // Filled by position in the order IOState declares its fields. The first three are all
        // bools, so a changed order on one side would still compile and mix them up. The vectors
        // are converted to the type Python sees as Vec2.
        return IOState{io.WantCaptureMouse, io.WantCaptureKeyboard, io.WantTextInput, glm::vec2(io.DisplaySize.x, io.DisplaySize.y),
                       glm::vec2(io.MousePos.x, io.MousePos.y), io.Framerate, io.DeltaTime};
    },
        "What Dear ImGui knows of input and output this frame, as an IO record.\n"
        "\n"
        "Raises RuntimeError outside a buildFrame.");
}

void registerConstants(py::module_& m) {
    // The names a script sees, with Dear ImGui's numbers. Flags without an entry can still be
    // given as plain integers as long as checkedFlags() allows their bits; an entry with a bit
    // outside the matching mask would be refused when used.
    const std::pair<const char*, int> constants[] = {
        {"WINDOW_NONE", ImGuiWindowFlags_None},
        {"WINDOW_NO_TITLE_BAR", ImGuiWindowFlags_NoTitleBar},
        {"WINDOW_NO_RESIZE", ImGuiWindowFlags_NoResize},
        {"WINDOW_NO_MOVE", ImGuiWindowFlags_NoMove},
        {"WINDOW_NO_SCROLLBAR", ImGuiWindowFlags_NoScrollbar},
        {"WINDOW_NO_COLLAPSE", ImGuiWindowFlags_NoCollapse},
        {"WINDOW_ALWAYS_AUTO_RESIZE", ImGuiWindowFlags_AlwaysAutoResize},
        {"WINDOW_NO_BACKGROUND", ImGuiWindowFlags_NoBackground},
        {"WINDOW_NO_SAVED_SETTINGS", ImGuiWindowFlags_NoSavedSettings},
        {"WINDOW_NO_MOUSE_INPUTS", ImGuiWindowFlags_NoMouseInputs},
        {"WINDOW_MENU_BAR", ImGuiWindowFlags_MenuBar},
        {"WINDOW_NO_FOCUS_ON_APPEARING", ImGuiWindowFlags_NoFocusOnAppearing},
        {"WINDOW_NO_INPUTS", ImGuiWindowFlags_NoInputs},
        {"WINDOW_NO_DECORATION", ImGuiWindowFlags_NoDecoration},
        {"COND_NONE", ImGuiCond_None},
        {"COND_ALWAYS", ImGuiCond_Always},
        {"COND_ONCE", ImGuiCond_Once},
        {"COND_FIRST_USE_EVER", ImGuiCond_FirstUseEver},
        {"COND_APPEARING", ImGuiCond_Appearing},
        {"TREE_NODE_DEFAULT_OPEN", ImGuiTreeNodeFlags_DefaultOpen},
        {"TREE_NODE_FRAMED", ImGuiTreeNodeFlags_Framed},
        {"TREE_NODE_LEAF", ImGuiTreeNodeFlags_Leaf},
        {"TREE_NODE_BULLET", ImGuiTreeNodeFlags_Bullet},
        {"TABLE_BORDERS", ImGuiTableFlags_Borders},
        {"TABLE_ROW_BG", ImGuiTableFlags_RowBg},
        {"TABLE_RESIZABLE", ImGuiTableFlags_Resizable},
        {"TABLE_SIZING_FIXED_FIT", ImGuiTableFlags_SizingFixedFit},
        {"TABLE_SIZING_STRETCH_SAME", ImGuiTableFlags_SizingStretchSame},
        {"INPUT_TEXT_CHARS_DECIMAL", ImGuiInputTextFlags_CharsDecimal},
        {"INPUT_TEXT_CHARS_UPPERCASE", ImGuiInputTextFlags_CharsUppercase},
        {"INPUT_TEXT_ENTER_RETURNS_TRUE", ImGuiInputTextFlags_EnterReturnsTrue},
        {"INPUT_TEXT_READ_ONLY", ImGuiInputTextFlags_ReadOnly},
        {"INPUT_TEXT_PASSWORD", ImGuiInputTextFlags_Password},
        {"COL_TEXT", ImGuiCol_Text},
        {"COL_TEXT_DISABLED", ImGuiCol_TextDisabled},
        {"COL_WINDOW_BG", ImGuiCol_WindowBg},
        {"COL_CHILD_BG", ImGuiCol_ChildBg},
        {"COL_POPUP_BG", ImGuiCol_PopupBg},
        {"COL_BORDER", ImGuiCol_Border},
        {"COL_FRAME_BG", ImGuiCol_FrameBg},
        {"COL_TITLE_BG", ImGuiCol_TitleBg},
        {"COL_TITLE_BG_ACTIVE", ImGuiCol_TitleBgActive},
        {"COL_CHECK_MARK", ImGuiCol_CheckMark},
        {"COL_SLIDER_GRAB", ImGuiCol_SliderGrab},
        {"COL_BUTTON", ImGuiCol_Button},
        {"COL_BUTTON_HOVERED", ImGuiCol_ButtonHovered},
        {"COL_BUTTON_ACTIVE", ImGuiCol_ButtonActive},
        {"COL_HEADER", ImGuiCol_Header},
        {"COL_SEPARATOR", ImGuiCol_Separator},
        {"COL_PLOT_HISTOGRAM", ImGuiCol_PlotHistogram},
        {"MOUSE_BUTTON_LEFT", ImGuiMouseButton_Left},
        {"MOUSE_BUTTON_RIGHT", ImGuiMouseButton_Right},
        {"MOUSE_BUTTON_MIDDLE", ImGuiMouseButton_Middle},
    };
    // Each value becomes an ordinary Python integer, so scripts can combine flags with | and pass
    // them as the int arguments above.
    for (const auto& [name, value] : constants) m.attr(name) = value;
}

}  // namespace

// The one function of this code visible to other sources. The default arguments of type glm::vec2
// are converted to Python objects while the calls are being defined, so `m` must already be able
// to convert that type when this runs.
void registerImGuiBindings(py::module_& m) {
    py::module_ imgui = m.def_submodule(
        "imgui",
        "Dear ImGui widgets for the buildFrame of UI elements, in Python's usual style for them:\n"
        "snake_case names, value widgets return (changed, value), begin() returns (expanded, opened).\n\n"
        "Sizes and positions are in window pixels. Every call raises RuntimeError outside a buildFrame;\n"
        "each begin_*/push_* must be closed by its end_*/pop_* in the same buildFrame (a closing call\n"
        "that does not match raises RuntimeError before Dear ImGui sees it), and arguments Dear ImGui\n"
        "would assert on raise ValueError or IndexError instead: sizes, positions, offsets and widths\n"
        "must be finite and within 1000000 pixels of 0 (hundreds of screens; beyond, Dear ImGui's float\n"
        "layout loses the precision its checks rely on), pivots from 0 to 1, and strings cannot hold\n"
        "NUL bytes. Sequences Dear ImGui 1.86 cannot lay out raise RuntimeError: placing a child window\n"
        "inside a table or a scrolling table with set_next_window_pos(), moving a window that is filling\n"
        "a table, or set_tooltip() while a tooltip is being built.\n\n"
        "Constants: WINDOW_* (window flags), COND_* (conditions), TREE_NODE_*, TABLE_*, INPUT_TEXT_*\n"
        "(flags), COL_* (style colour indices), MOUSE_BUTTON_* (mouse buttons).");
    // The groups do not build on each other: each adds its own names to the submodule. What
    // connects them at run time is the open-scope record in UIFrame and Dear ImGui's own context.
    registerWindows(imgui);
    registerText(imgui);
    registerLayout(imgui);
    registerWidgets(imgui);
    registerTreesMenusPopups(imgui);
    registerTables(imgui);
    registerIO(imgui);
    registerConstants(imgui);
}
