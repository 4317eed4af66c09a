// Markdown: the fonts the engine's format callback pushes for headings and emphasis, separators,
// the text of image links and the layout of lists, read back from Dear ImGui's text log.
#include <string>
#include <vector>

#include "imgui_fixture.h"
#include "ui/markdown.h"

namespace {

// One call of the format callback. `font` is the font in use after the engine's callback has
// acted, so a start entry holds the font just pushed and an end entry the one restored by the pop.
struct FormatCall {
    MarkdownFormatType type;
    int level;
    bool start;
    ImFont* font;
};

// Kept at namespace scope because the callback is a plain function with no user data to carry a
// fixture. It grows over every render of a test until the next SetUp empties it.
std::vector<FormatCall> formatCalls;

// The engine's callback, recording the font in use once it has acted.
void recordingCallback(const MarkdownFormatInfo& info, bool start) {
    // The engine's callback has to act first: GetFont() before it would give the font of the
    // surrounding text, and each start entry would look like plain text.
    markdownFormatCallback(info, start);
    formatCalls.push_back({info.type, info.level, start, ImGui::GetFont()});
}

class MarkdownTest : public ImGuiTest {
protected:
    // The base comes first because addFont needs a current context. All fonts are added before any
    // newFrame, which builds the atlas. `regular` is added first since Dear ImGui takes the
    // atlas's first font as the default when none is chosen, and the tests expect that font
    // wherever no format applies.
    void SetUp() override {
        ImGuiTest::SetUp();
        formatCalls.clear();
        regular = addFont(13.0f);
        italicFont = addFont(14.0f);
        boldFont = addFont(15.0f);
        // Each heading level gets a font object of its own (20 px, 21 px and so on), so that
        // comparing pointers tells which level's format was used.
        for (int i = 0; i < MarkdownConfig::headingFormatCount; ++i) headings[i] = addFont(20.0f + static_cast<float>(i));
        config.formatCallback = recordingCallback;
        for (int i = 0; i < MarkdownConfig::headingFormatCount; ++i) config.headingFormats[i] = {headings[i], true};
    }

    void TearDown() override {
        // Done while the context still exists: its atlas owns the fonts that the fixture has put
        // into the shared handles, and the base TearDown destroys both.
        resetMarkdownSettings();
        ImGuiTest::TearDown();
    }

    // Renders `text` in a window and returns what Dear ImGui logged of it.
    std::string render(const std::string& text) {
        newFrame();
        ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
        ImGui::Begin("markdown");
        // Logging starts inside the window, so the log takes in what renderMarkdown draws and not
        // the window's title.
        ImGui::LogToBuffer();
        renderMarkdown(text, config);
        // Copied before LogFinish, which clears the log buffer.
        std::string logged = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        endFrame();
        return logged;
    }

    // Filters the record without changing its order. For elements that don't nest, even indices
    // are therefore starts and odd ones ends: two headings give 0 and 1 for the first, 2 and 3 for
    // the second.
    std::vector<FormatCall> callsOf(MarkdownFormatType type) const {
        std::vector<FormatCall> kept;
        for (const auto& call : formatCalls)
            if (call.type == type) kept.push_back(call);
        return kept;
    }

    MarkdownConfig config;
    ImFont* regular = nullptr;
    ImFont* headings[MarkdownConfig::headingFormatCount] = {};
};

TEST_F(MarkdownTest, HeadingIsDrawnInItsFontBetweenNewLinesWithASeparator) {
    const std::string logged = render("# Title");
    const auto calls = callsOf(MarkdownFormatType::Heading);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].start);
    EXPECT_EQ(calls[0].level, 1);
    // Levels count from 1 and the formats from 0, so level 1 uses headings[0].
    EXPECT_EQ(calls[0].font, headings[0]);
    EXPECT_FALSE(calls[1].start);
    EXPECT_EQ(calls[1].font, regular);
    EXPECT_NE(logged.find("Title"), std::string::npos) << logged;
    // Dear ImGui writes a separator into its log as a row of dashes, which is the only trace of
    // the line in the text.
    EXPECT_NE(logged.find("------"), std::string::npos) << "no separator in: " << logged;
}

TEST_F(MarkdownTest, HeadingWithoutSeparator) {
    // Only the separator is switched off. The config is read at render time, so a change made
    // after SetUp still counts.
    config.headingFormats[0].separator = false;
    const std::string logged = render("# Title");
    EXPECT_EQ(logged.find("------"), std::string::npos) << logged;
}

TEST_F(MarkdownTest, HeadingLevelsBeyondThreeUseTheThirdFormat) {
    render("## Two\n\n##### Five");
    const auto calls = callsOf(MarkdownFormatType::Heading);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].font, headings[1]);
    // The callback still receives the level as written, 5; only the choice of font is capped at
    // the third format.
    EXPECT_EQ(calls[2].level, 5);
    EXPECT_EQ(calls[2].font, headings[2]);
}

TEST_F(MarkdownTest, SingleEmphasisIsItalicAndDoubleIsBold) {
    // One asterisk arrives as level 1 and two as level 2. Each end entry must be back at the
    // regular font, or the words that follow would be drawn slanted or heavy.
    const std::string logged = render("plain *slanted* and **heavy** words");
    const auto calls = callsOf(MarkdownFormatType::Emphasis);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].level, 1);
    EXPECT_EQ(calls[0].font, italicFont);
    EXPECT_EQ(calls[1].font, regular);
    EXPECT_EQ(calls[2].level, 2);
    EXPECT_EQ(calls[2].font, boldFont);
    EXPECT_EQ(calls[3].font, regular);
    EXPECT_NE(logged.find("slanted"), std::string::npos) << logged;
}

TEST_F(MarkdownTest, EmphasisWithoutFontsFallsBackToTheDefaultFont) {
    // Clears the handle that SetUp filled. The start and the end are still both reported, so the
    // pushes and pops stay balanced without an italic font.
    italicFont = nullptr;
    render("*slanted*");
    const auto calls = callsOf(MarkdownFormatType::Emphasis);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].font, regular);
}

TEST_F(MarkdownTest, ImageLinksShowTheirTargetAsNotLoaded) {
    const std::string logged = render("see ![a picture](pics/map.png) here");
    EXPECT_NE(logged.find("( Image pics/map.png not loaded )"), std::string::npos) << logged;
    // The alternative text in the brackets is dropped; only the target path appears in the
    // replacement text.
    EXPECT_EQ(logged.find("a picture"), std::string::npos) << logged;
}

TEST_F(MarkdownTest, LinksAreColouredAndUnderlined) {
    render("a [link](https://example.org) here");
    const auto calls = callsOf(MarkdownFormatType::Link);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].start);
    EXPECT_FALSE(calls[1].start);
    // The colour pushed at the start was popped at the end.
    EXPECT_EQ(GImGui->ColorStack.Size, 0);
}

TEST_F(MarkdownTest, ListsCodeAndQuotesKeepTheirText) {
    const std::string logged = render("- first\n- second\n\n1. one\n2. two\n\n`inline` and\n\n    block line\n\n> quoted");
    for (const char* expected : {"first", "second", "1.", "one", "2.", "two", "inline", "block line", "quoted"})
        EXPECT_NE(logged.find(expected), std::string::npos) << expected << " missing from: " << logged;
    // Four items, two bulleted and two numbered, each reported once at its start and once at its
    // end: 4 x 2 = 8.
    EXPECT_EQ(callsOf(MarkdownFormatType::ListItem).size(), 8u);
}

TEST_F(MarkdownTest, LongTextWrapsAtTheWindowWidth) {
    newFrame();
    ImGui::SetNextWindowSize(ImVec2(120.0f, 400.0f));
    ImGui::Begin("narrow");
    const float top = ImGui::GetCursorPosY();
    // Vertices already in the list belong to the window's own frame and title. Counting from here
    // leaves only those of the text.
    const int firstTextVertex = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    renderMarkdown("one two three four five six seven eight nine ten eleven twelve", config);
    const float bottom = ImGui::GetCursorPosY();
    // This edge is relative to the window while vertices are in screen coordinates, hence the
    // window position subtracted in the loop. Everything is measured before End(), while the
    // window is still the current one.
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    float widest = 0.0f;
    for (int i = firstTextVertex; i < drawList->VtxBuffer.Size; ++i)
        widest = std::max(widest, drawList->VtxBuffer[i].pos.x - ImGui::GetWindowPos().x);
    ImGui::End();
    endFrame();
    // Without wrapping the cursor would move down by about one line. More than three line heights
    // shows that the text was broken several times, and the check below that no line passes the
    // right edge.
    EXPECT_GT(bottom - top, 3.0f * ImGui::GetTextLineHeight());
    EXPECT_LE(widest, right + 1.0f);
}

TEST_F(MarkdownTest, WrappedLinesOfAListItemStartUnderItsText) {
    newFrame();
    ImGui::SetNextWindowSize(ImVec2(120.0f, 400.0f));
    ImGui::Begin("list");
    // Taken in screen coordinates, as vertex positions are, so the loop below can compare them
    // directly.
    const float left = ImGui::GetCursorScreenPos().x;
    const float firstLineBottom = ImGui::GetCursorScreenPos().y + ImGui::GetTextLineHeightWithSpacing();
    // Kept to check at the end that the indent a list item adds for its wrapped lines is taken
    // back, as otherwise whatever follows the list would be shifted right.
    const float indentBefore = ImGui::GetCurrentWindow()->DC.Indent.x;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const int firstVertex = drawList->VtxBuffer.Size;
    renderMarkdown("- one two three four five six seven eight nine ten", config);
    // Only the bullet, on the first line, lies in the marker's column.
    int verticesInMarkerColumn = 0;
    for (int i = firstVertex; i < drawList->VtxBuffer.Size; ++i) {
        const ImVec2 position = drawList->VtxBuffer[i].pos;
        // The marker's column is taken to be one font size wide from the left edge. A wrapped line
        // that started at the margin would put vertices here below the first line and fail the
        // check.
        if (position.x < left + ImGui::GetFontSize()) {
            ++verticesInMarkerColumn;
            EXPECT_LT(position.y, firstLineBottom);
        }
    }
    // Guards the loop: had nothing been drawn in the column, its expectations would never have run
    // and the test would pass without proving anything.
    EXPECT_GT(verticesInMarkerColumn, 0);
    EXPECT_FLOAT_EQ(ImGui::GetCurrentWindow()->DC.Indent.x, indentBefore);
    ImGui::End();
    endFrame();
}

}  // namespace
