// Markdown layout on Dear ImGui: md4c walks the text and calls back for every block, span and
// run of text; the renderer below turns those calls into wrapped text items, indentation for
// lists and quotes, and calls of the configuration's format callback around formatted spans.
#include "ui/markdown.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <imgui.h>
#include <md4c.h>

namespace {

// Inline code and code blocks stand out in a warm colour.
const ImVec4 codeColor(0.95f, 0.75f, 0.45f, 1.0f);

// Turns one parse into Dear ImGui calls. The enter and leave handlers keep the open lists, indents
// and formats, while addText sends words to drawItem, which decides whether to stay on the line or
// wrap. Link and image text is collected first and drawn when its span closes. Whatever an enter
// handler pushes or indents, the matching leave handler must undo, or the style and indentation
// leak into the rest of the window.
class MarkdownRenderer {
public:
    // The configuration is kept by reference, so it must outlive the renderer.
    explicit MarkdownRenderer(const MarkdownConfig& config) : config(config) {}

    void render(const std::string& text) {
        MD_PARSER parser{};
        parser.abi_version = 0;
        // Raw HTML is not recognised as such and arrives as ordinary text.
        parser.flags = MD_FLAG_NOHTML;
        // Lambdas without captures convert to the plain function pointers md4c takes; the renderer
        // travels as the user data given to md_parse. Returning 0 lets parsing go on, any other
        // value aborts it.
        parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            static_cast<MarkdownRenderer*>(self)->enterBlock(type, detail);
            return 0;
        };
        parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            static_cast<MarkdownRenderer*>(self)->leaveBlock(type, detail);
            return 0;
        };
        parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
            static_cast<MarkdownRenderer*>(self)->enterSpan(type, detail);
            return 0;
        };
        parser.leave_span = [](MD_SPANTYPE type, void* detail, void* self) {
            static_cast<MarkdownRenderer*>(self)->leaveSpan(type, detail);
            return 0;
        };
        // The characters are not null-terminated, so the string is built from pointer and size.
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR* chars, MD_SIZE size, void* self) {
            static_cast<MarkdownRenderer*>(self)->addText(type, std::string(chars, size));
            return 0;
        };
        md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, this);
        endLine();
        // Spans left open by a malformed text still pop what they pushed.
        while (!openFormats.empty()) leaveFormat();
    }

private:
    struct List {
        bool ordered;
        unsigned nextNumber;
    };

    void enterBlock(MD_BLOCKTYPE type, void* detail) {
        switch (type) {
        case MD_BLOCK_H:
            endLine();
            enterFormat({MarkdownFormatType::Heading, static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level)});
            break;
        case MD_BLOCK_P:
            endLine();
            // The gap goes between blocks: none before the first one, and none for paragraphs
            // inside a list, which stay close together.
            if (blocksDrawn > 0 && lists.empty()) ImGui::Spacing();
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            endLine();
            // Only nested lists indent here. leaveBlock pops the list before it makes the same
            // test, so the calls pair up: a second-level list finds one list open on entry and one
            // left after its pop.
            if (!lists.empty()) ImGui::Indent();
            // The detail is an MD_BLOCK_OL_DETAIL only for ordered lists, so it is not read for
            // the others. A list that begins with "3." counts on from 3.
            lists.push_back({type == MD_BLOCK_OL, type == MD_BLOCK_OL ? static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start : 0});
            break;
        case MD_BLOCK_LI: enterListItem(); break;
        case MD_BLOCK_QUOTE:
            endLine();
            ImGui::Indent();
            break;
        case MD_BLOCK_CODE:
            endLine();
            ImGui::Indent();
            ImGui::PushStyleColor(ImGuiCol_Text, codeColor);
            inCodeBlock = true;
            break;
        case MD_BLOCK_HR:
            endLine();
            ImGui::Separator();
            break;
        default: break;
        }
    }

    void leaveBlock(MD_BLOCKTYPE type, void*) {
        switch (type) {
        case MD_BLOCK_H:
            endLine();
            leaveFormat();
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            endLine();
            lists.pop_back();
            if (!lists.empty()) ImGui::Unindent();
            break;
        case MD_BLOCK_LI:
            endLine();
            // Unindent needs the exact width that enterListItem pushed, since markers differ in
            // width ("9." and "10.").
            if (!itemIndents.empty()) {
                ImGui::Unindent(itemIndents.back());
                itemIndents.pop_back();
            }
            leaveFormat();
            break;
        case MD_BLOCK_QUOTE:
            endLine();
            ImGui::Unindent();
            break;
        case MD_BLOCK_CODE:
            endLine();
            ImGui::PopStyleColor();
            ImGui::Unindent();
            inCodeBlock = false;
            break;
        default: endLine(); break;
        }
        // The document block encloses all the others and is not counted.
        if (type != MD_BLOCK_DOC) ++blocksDrawn;
    }

    void enterListItem() {
        endLine();
        enterFormat({MarkdownFormatType::ListItem, static_cast<int>(lists.size())});
        if (lists.empty()) return;
        // A reference, so that the increment below carries over to the list's next item.
        List& list = lists.back();
        if (list.ordered) {
            ImGui::TextUnformatted((std::to_string(list.nextNumber++) + ".").c_str());
        } else {
            ImGui::Bullet();
        }
        lineHasContent = true;
        // The gap between marker and text. With a marker 14 pixels wide and a spacing of 4, the
        // text starts at 18 and the indent below is 18 as well. drawItem uses the gap once and
        // then returns to 0, because words bring their own spaces.
        nextSpacing = ImGui::GetStyle().ItemInnerSpacing.x;
        // Wrapped lines of the item start under its text, not under its marker.
        itemIndents.push_back(ImGui::GetItemRectSize().x + nextSpacing);
        ImGui::Indent(itemIndents.back());
    }

    void enterSpan(MD_SPANTYPE type, void* detail) {
        switch (type) {
        case MD_SPAN_EM: enterFormat({MarkdownFormatType::Emphasis, 1}); break;
        case MD_SPAN_STRONG: enterFormat({MarkdownFormatType::Emphasis, 2}); break;
        case MD_SPAN_CODE: ImGui::PushStyleColor(ImGuiCol_Text, codeColor); break;
        case MD_SPAN_A:
            // Only the outermost link sets the record; the depth counter keeps inner spans from
            // overwriting it.
            if (linkDepth++ == 0) link = {"", attribute(static_cast<MD_SPAN_A_DETAIL*>(detail)->href), false};
            break;
        case MD_SPAN_IMG:
            if (imageDepth++ == 0) image = {"", attribute(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src), true};
            break;
        default: break;
        }
    }

    void leaveSpan(MD_SPANTYPE type, void*) {
        switch (type) {
        case MD_SPAN_EM:
        case MD_SPAN_STRONG: leaveFormat(); break;
        case MD_SPAN_CODE: ImGui::PopStyleColor(); break;
        case MD_SPAN_A:
            // The link is drawn once its text is complete, as a single item that can be hovered
            // and clicked as a whole. Emphasis or code colour opened inside it has been popped by
            // then.
            if (--linkDepth == 0) drawLink();
            break;
        case MD_SPAN_IMG:
            if (--imageDepth == 0) drawImage();
            break;
        default: break;
        }
    }

    void addText(MD_TEXTTYPE type, const std::string& text) {
        // Images are tested before links, so the description of an image inside a link goes to the
        // image.
        if (imageDepth > 0) {
            image.text += text;
            return;
        }
        if (linkDepth > 0) {
            // A soft break arrives as a line feed, which would split the link's item over two
            // lines.
            link.text += type == MD_TEXT_SOFTBR ? " " : text;
            return;
        }
        switch (type) {
        case MD_TEXT_NULLCHAR: break;
        case MD_TEXT_BR: endLine(); break;
        case MD_TEXT_SOFTBR: drawWords(" "); break;
        case MD_TEXT_CODE:
            // md4c uses the same text type for code blocks and inline code; only the block flag
            // tells them apart.
            if (inCodeBlock) drawCodeLines(text);
            else drawWords(text);
            break;
        default: drawWords(text); break;
        }
    }

    // Code keeps its lines and spaces: no wrapping.
    void drawCodeLines(const std::string& text) {
        // "a\n\nb" gives three items, the middle one empty. A line feed at the end of the text
        // adds no further item, since start then equals the size.
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            ImGui::TextUnformatted(text.data() + start, text.data() + end);
            start = end + 1;
        }
    }

    // Splits text into words, each with the spaces that follow it, and lays them out one by one.
    void drawWords(const std::string& text) {
        // "a  bc d" becomes "a  ", "bc " and "d". When only spaces remain, find_first_not_of finds
        // nothing and the piece runs to the end of the text.
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(' ', start);
            end = end == std::string::npos ? text.size() : text.find_first_not_of(' ', end);
            if (end == std::string::npos) end = text.size();
            drawItem(text.substr(start, end - start));
            start = end;
        }
    }

    // One text item on the current line, or at the start of the next one when it would cross the
    // right edge of the window's content region.
    void drawItem(std::string text) {
        if (lineHasContent) {
            // SameLine must come before the measurement: it moves the cursor back to the end of
            // the previous item, where this one would start. With the cursor at 180, a width of 30
            // and the edge at 200, the item moves to the next line. An item wider than a whole
            // line is still drawn and passes the edge.
            ImGui::SameLine(0.0f, nextSpacing);
            nextSpacing = 0.0f;
            const float width = ImGui::CalcTextSize(text.c_str()).x;
            const float right = ImGui::GetWindowContentRegionMax().x;
            if (ImGui::GetCursorPosX() + width > right) {
                ImGui::NewLine();
                lineHasContent = false;
            }
        }
        if (!lineHasContent) {
            // Spaces at the start of a line are dropped. An item of spaces alone disappears and
            // leaves the line empty.
            text.erase(0, text.find_first_not_of(' '));
            if (text.empty()) return;
        }
        ImGui::TextUnformatted(text.c_str());
        lineHasContent = true;
    }

    void drawLink() {
        MarkdownFormatInfo info{MarkdownFormatType::Link, 0, false, &config};
        callFormat(info, true);
        drawItem(config.linkIcon + link.text);
        // Hover and click queries refer to the last item submitted, so the format callback must
        // not submit one of its own before the click test. markdownFormatCallback only adds a line
        // to the draw list here.
        info.itemHovered = ImGui::IsItemHovered();
        callFormat(info, false);
        if (info.itemHovered && config.tooltipCallback) config.tooltipCallback(link, config.userData);
        if (ImGui::IsItemClicked() && config.linkCallback) config.linkCallback(link, config.userData);
    }

    void drawImage() {
        if (config.imageCallback && config.imageCallback(image, config.userData)) {
            lineHasContent = true;
            return;
        }
        char missing[512];
        // At most 400 bytes of the target are copied; with the 21 characters around them they fit
        // the buffer.
        std::snprintf(missing, sizeof(missing), "( Image %.*s not loaded )",
                      static_cast<int>(std::min<std::size_t>(image.target.size(), 400)), image.target.c_str());
        drawItem(missing);
    }

    // Draws nothing: Dear ImGui already moves down after an item, so it is enough not to call
    // SameLine for the next one.
    void endLine() {
        lineHasContent = false;
        nextSpacing = 0.0f;
    }

    void enterFormat(MarkdownFormatInfo info) {
        info.config = &config;
        // The record is kept so that the closing call reports the same type and level as the
        // opening one.
        openFormats.push_back(info);
        callFormat(info, true);
    }

    void leaveFormat() {
        if (openFormats.empty()) return;
        MarkdownFormatInfo info = openFormats.back();
        openFormats.pop_back();
        callFormat(info, false);
    }

    void callFormat(const MarkdownFormatInfo& info, bool start) const {
        if (config.formatCallback) config.formatCallback(info, start);
    }

    // Copies the text, because md4c's attribute lasts only for the callback while the link or
    // image is drawn in a later one.
    static std::string attribute(const MD_ATTRIBUTE& value) { return std::string(value.text, value.size); }

    const MarkdownConfig& config;
    std::vector<List> lists;
    std::vector<float> itemIndents;
    std::vector<MarkdownFormatInfo> openFormats;
    MarkdownLinkInfo link;
    MarkdownLinkInfo image;
    int linkDepth = 0;
    int imageDepth = 0;
    int blocksDrawn = 0;
    bool inCodeBlock = false;
    bool lineHasContent = false;
    float nextSpacing = 0.0f;
};

ImFont* headingFont(const MarkdownConfig& config, int level, bool* separator) {
    // Levels beyond the last format share it: level 5 is clamped to 3 and uses index 2.
    const int index = std::clamp(level, 1, MarkdownConfig::headingFormatCount) - 1;
    *separator = config.headingFormats[index].separator;
    return config.headingFormats[index].font;
}

}  // namespace

void markdownFormatCallback(const MarkdownFormatInfo& info, bool start) {
    switch (info.type) {
    case MarkdownFormatType::Heading: {
        bool separator = true;
        ImFont* font = headingFont(*info.config, info.level, &separator);
        if (start) {
            ImGui::NewLine();
            // A null font pushes Dear ImGui's default one, so the pop at the end is needed in that
            // case too.
            ImGui::PushFont(font);
        } else {
            if (separator) ImGui::Separator();
            ImGui::PopFont();
            ImGui::NewLine();
        }
        break;
    }
    case MarkdownFormatType::Emphasis:
        if (start) ImGui::PushFont(info.level == 1 ? italicFont : boldFont);
        else ImGui::PopFont();
        break;
    case MarkdownFormatType::Link:
        if (start) {
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_ButtonHovered]);
        } else {
            ImGui::PopStyleColor();
            // The link is still the last item, so this rectangle is its own; the underline follows
            // the bottom edge.
            const ImVec2 min = ImGui::GetItemRectMin();
            const ImVec2 max = ImGui::GetItemRectMax();
            const ImGuiCol underline = info.itemHovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button;
            ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y), max, ImGui::GetColorU32(underline), 1.0f);
        }
        break;
    default: break;
    }
}

void resetMarkdownSettings() {
    // Replaces the whole record, so the link, tooltip and image callbacks, the icon and the user
    // data are cleared too.
    markdownConfig = MarkdownConfig();
    markdownConfig.formatCallback = markdownFormatCallback;
    italicFont = nullptr;
    boldFont = nullptr;
}

void renderMarkdown(const std::string& text, const MarkdownConfig& config) { MarkdownRenderer(config).render(text); }
