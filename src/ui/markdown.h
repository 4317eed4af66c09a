// Markdown text drawn with Dear ImGui: md4c parses CommonMark, this renderer lays the text out
// with word wrapping at the window's width, and a configuration record chooses the fonts of
// headings and emphasis, the link style and what stands in for images.
#pragma once

#include <string>

struct ImFont;

enum class MarkdownFormatType { NormalText, Heading, Emphasis, Link, ListItem };

struct MarkdownConfig;

// What the format callback is told about the span that starts or ends.
struct MarkdownFormatInfo {
    MarkdownFormatType type = MarkdownFormatType::NormalText;
    // Heading level (1 ...) or emphasis level (1 single, 2 double).
    int level = 0;
    // For links: whether the item just drawn is hovered.
    bool itemHovered = false;
    const MarkdownConfig* config = nullptr;
};

struct MarkdownLinkInfo {
    std::string text;
    std::string target;
    bool isImage = false;
};

struct MarkdownHeadingFormat {
    ImFont* font = nullptr;
    bool separator = true;
};

struct MarkdownConfig {
    static constexpr int headingFormatCount = 3;

    // Called when a link is clicked; none means clicking does nothing.
    void (*linkCallback)(const MarkdownLinkInfo& link, void* userData) = nullptr;
    // Called while a link is hovered; none means no tooltip.
    void (*tooltipCallback)(const MarkdownLinkInfo& link, void* userData) = nullptr;
    // Draws an image link and returns true; none (or false) draws the "not loaded" text instead.
    bool (*imageCallback)(const MarkdownLinkInfo& link, void* userData) = nullptr;
    std::string linkIcon;
    MarkdownHeadingFormat headingFormats[headingFormatCount];
    void* userData = nullptr;
    // Called at the start and the end of every formatted span.
    void (*formatCallback)(const MarkdownFormatInfo& info, bool start) = nullptr;
};

// The settings used by UIManager_.markdown, and the emphasis fonts, for the whole process.
inline MarkdownConfig markdownConfig;
inline ImFont* italicFont = nullptr;
inline ImFont* boldFont = nullptr;

// The engine's format callback: heading fonts and separators, emphasis fonts, link colour and
// underline.
void markdownFormatCallback(const MarkdownFormatInfo& info, bool start);

// Back to no fonts and the engine's format callback: the handles of a previous font atlas must
// never be pushed.
void resetMarkdownSettings();

// Draws `text` into the current Dear ImGui window with `config`.
void renderMarkdown(const std::string& text, const MarkdownConfig& config);
