// The UI frame being built: whether Dear ImGui may be called from scripts right now, and the
// scopes a script opened (windows, trees, tables, pushed colours ...). Dear ImGui answers an
// unbalanced or misplaced call with an assertion that ends the process; the script binding
// checks every call against this record instead, and the UI manager closes what a script
// left open.
#pragma once

#include <string>
#include <vector>

enum class UIScope { Window, Child, Group, MenuBar, Menu, Combo, TreeNode, Tooltip, Popup, Table, StyleColor, ID, ItemWidth };

class UIFrame {
public:
    // Set by the UI manager between Dear ImGui's NewFrame and Render.
    static bool isBuilding() { return building; }
    static void setBuilding(bool value) { building = value; }

    // Throws the engine's error for a widget call made outside a UI frame; `call` is the
    // script-visible name, such as "imgui.button()".
    static void requireBuilding(const std::string& call);

    static void open(UIScope scope) { scopes.push_back(scope); }
    // Refuses (runtime_error) a closing call that does not match the newest open scope, before
    // Dear ImGui sees it.
    static void close(UIScope scope, const char* call);
    // The same for `count` scopes of one kind, such as pop_style_color(count).
    static void close(UIScope scope, int count, const char* call);
    // Whether the newest open scope is `scope`.
    static bool innermostIs(UIScope scope) { return !scopes.empty() && scopes.back() == scope; }

    // Closes every scope still open, newest first, with the call Dear ImGui expects; returns the
    // opening calls that were left unclosed, oldest first (empty when everything was balanced).
    static std::vector<std::string> unwind();

    // Dear ImGui's EndTable, leaving the current window with the table it had before (if any).
    static void endTable();

    // "begin", "tree_node" ...: the script-visible call that opens `scope`, and the one that closes it.
    static const char* openingCall(UIScope scope);
    static const char* closingCall(UIScope scope);

private:
    static inline bool building = false;
    static inline std::vector<UIScope> scopes;
};
