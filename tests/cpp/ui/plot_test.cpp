// Plot and DebugFPS as UI elements on a bare Dear ImGui context: the series kept by name, the
// maxima, the refusal of non-finite points, the window a chart imposes, and the frame-rate
// averages refreshed from exact frame figures.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "imgui_fixture.h"
#include "ui/debug_fps.h"
#include "ui/plot.h"
#include "ui/plotting.h"

namespace {

using PlotTest = ImGuiTest;

// The third call names "a" again, so its point joins the first series and no third series appears.
// The maxima run over both series: xMax 3 comes from the last point of "a", yMax 5 from its first.
TEST_F(PlotTest, PointsGoToTheirSeriesInCreationOrder) {
    Plot plot(nullptr, "chart");
    plot.addPoints("a", 1, 5);
    plot.addPoints("b", 2, 3);
    plot.addPoints("a", 3, 1);
    ASSERT_EQ(plot.series.size(), 2u);
    EXPECT_EQ(plot.series[0].name, "a");
    EXPECT_EQ(plot.series[0].xs, (std::vector<float>{1, 3}));
    EXPECT_EQ(plot.series[0].ys, (std::vector<float>{5, 1}));
    EXPECT_EQ(plot.series[1].name, "b");
    EXPECT_EQ(plot.series[1].xs, (std::vector<float>{2}));
    EXPECT_EQ(plot.xMax, 3.0f);
    EXPECT_EQ(plot.yMax, 5.0f);
}

TEST_F(PlotTest, MaximaStartAtZeroAndRestartAfterClear) {
    Plot plot(nullptr, "chart");
    // A point at (-4, -2) is stored but cannot pull the maxima below their starting value of 0.
    plot.addPoints("neg", -4, -2);
    EXPECT_EQ(plot.xMax, 0.0f);
    EXPECT_EQ(plot.yMax, 0.0f);
    plot.addPoints("neg", 2, 7);
    EXPECT_EQ(plot.xMax, 2.0f);
    EXPECT_EQ(plot.yMax, 7.0f);
    // Both points are kept, including the negative one that moved no maximum.
    EXPECT_EQ(plot.series[0].xs.size(), 2u);
    plot.xAxisTitle = "t";
    // Clearing drops the series and the maxima but keeps the axis title, so a chart can be
    // refilled without being set up again.
    plot.clear();
    EXPECT_TRUE(plot.series.empty());
    EXPECT_EQ(plot.xMax, 0.0f);
    EXPECT_EQ(plot.yMax, 0.0f);
    EXPECT_EQ(plot.xAxisTitle, "t");
    plot.addPoints("neg", 1, 1);
    EXPECT_EQ(plot.series[0].xs, (std::vector<float>{1}));
}

TEST_F(PlotTest, NonFinitePointsAreRefusedAndAddNothing) {
    Plot plot(nullptr, "chart");
    plot.addPoints("a", 2, 7);
    // Each coordinate is tried with NaN and with an infinity, mostly on the existing series "a".
    // The last case names a series that does not exist yet, to show that the point is checked
    // before a series is made for it.
    const struct {
        const char* name;
        float x, y;
    } cases[] = {{"a", NAN, 1}, {"a", 1, NAN}, {"a", INFINITY, 1}, {"a", 1, INFINITY}, {"a", -INFINITY, 1}, {"new", 1, -INFINITY}};
    for (const auto& c : cases) {
        try {
            plot.addPoints(c.name, c.x, c.y);
            ADD_FAILURE() << "(" << c.x << ", " << c.y << ") was taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Plot.addPoints(): x and y must be finite");
        }
    }
    // A size of 1 shows that the refused point for "new" left no empty series behind. The unequal
    // lengths of xs and ys that a half-added point would cause are ruled out by the two
    // comparisons below.
    ASSERT_EQ(plot.series.size(), 1u);
    EXPECT_EQ(plot.series[0].xs, (std::vector<float>{2}));
    EXPECT_EQ(plot.series[0].ys, (std::vector<float>{7}));
    EXPECT_EQ(plot.xMax, 2.0f);
    EXPECT_EQ(plot.yMax, 7.0f);
}

TEST_F(PlotTest, LastValuesAreLabelledByTheirTruncatedIntegerPart) {
    EXPECT_EQ(Plot::lastValueLabel(41.9f), "41");
    // Truncation goes towards zero and through an integer, so -0.5 gives "0" rather than "-0", and
    // -7.9 gives "-7" where a floor would give "-8".
    EXPECT_EQ(Plot::lastValueLabel(-0.5f), "0");
    EXPECT_EQ(Plot::lastValueLabel(-7.9f), "-7");
    EXPECT_EQ(Plot::lastValueLabel(NAN), "0");
    // A value beyond the int range saturates at the largest int instead of overflowing in the
    // conversion.
    EXPECT_EQ(Plot::lastValueLabel(1e20f), "2147483647");
}

TEST_F(PlotTest, ConstructionMakesThePlotBackgroundsTranslucent) {
    plotting::Style& style = plotting::getStyle();
    // Both alphas are set to opaque first, so the values checked below must come from the
    // constructor. It changes alpha alone: the blue of 0.3 is still there afterwards.
    style.colors[plotting::Col_FrameBg] = ImVec4(0.1f, 0.2f, 0.3f, 1.0f);
    style.colors[plotting::Col_PlotBg].w = 1.0f;
    Plot plot(nullptr, "chart");
    EXPECT_FLOAT_EQ(style.colors[plotting::Col_FrameBg].w, 0.3f);
    EXPECT_FLOAT_EQ(style.colors[plotting::Col_FrameBg].z, 0.3f);
    EXPECT_FLOAT_EQ(style.colors[plotting::Col_PlotBg].w, 0.5f);
}

TEST_F(PlotTest, TheWindowTakesTheImposedSizeAndFlagsAndLimits) {
    // The 1 is the value of ImGuiWindowFlags_NoTitleBar, which is looked for in the window's flags
    // below.
    Plot plot(nullptr, "Speeds", 1);
    plot.addPoints("a", 1, 5);
    plot.addPoints("b", 2, 3);
    plot.annotateLastValue = true;
    // Read after the constructor has made the background translucent, so this is the colour that
    // must be back once the frames are done.
    const ImVec4 frameColour = plotting::getStyle().colors[plotting::Col_FrameBg];
    for (int frame = 0; frame < 2; ++frame) {
        // The size changes between the frames: a window that took it at its first appearance alone
        // would still be 350 wide at the end.
        plot.size = glm::vec2(frame == 0 ? 350.0f : 500.0f, 250.0f);
        newFrame();
        plot.buildFrame();
        // Checked before the frame is closed, so a style variable pushed by buildFrame() and not
        // popped shows here.
        EXPECT_EQ(GImGui->StyleVarStack.Size, 0);
        endFrame();
    }
    ImGuiWindow* window = ImGui::FindWindowByName("Speeds");
    ASSERT_NE(window, nullptr);
    EXPECT_FLOAT_EQ(window->Size.x, 500.0f);
    EXPECT_FLOAT_EQ(window->Size.y, 250.0f);
    EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoTitleBar);
    EXPECT_FLOAT_EQ(window->WindowPadding.x, 3.0f);
    const plotting::PlotLayout& layout = plotting::lastPlotLayout();
    // The limits imposed on the plot are the maxima over both series: x from "b" (2), y from "a"
    // (5).
    EXPECT_EQ(layout.xMax, 2.0);
    EXPECT_EQ(layout.yMax, 5.0);
    EXPECT_EQ(layout.nbSeries, 2);
    // The plot fills the window's content region; the transparent colours were popped again.
    EXPECT_NEAR(layout.frame.GetWidth(), 500.0f - 6.0f, 1.0f);
    EXPECT_FLOAT_EQ(plotting::getStyle().colors[plotting::Col_FrameBg].w, frameColour.w);
}

class DebugFPSTest : public ImGuiTest {
protected:
    // One frame of 16 ms with one 16 ms step, speed factor 1 and 8 ms of render time.
    void frame(DebugFPS& fps, int index, int frameTime = 16) {
        // Refreshing measures text, which needs the current font that an open frame provides.
        newFrame();
        // The second argument is a running total of simulated time, 16 ms more for each index, so
        // the steps run since the last sample follow from its growth.
        fps.sample(frameTime, 16 * (index + 1), 16, 1.0f, 8);
        fps.refreshIfDue();
        endFrame();
    }
};

TEST_F(DebugFPSTest, RefreshesAfterTwoHundredMillisecondsWithTheAverages) {
    DebugFPS fps(nullptr);
    fps.screenPosition = glm::ivec2(1240, 240);
    // Twelve frames of 16 ms make 192 ms, just short of the 200 ms refresh; the thirteenth brings
    // 208 ms and triggers it.
    for (int i = 0; i < 12; ++i) frame(fps, i);
    EXPECT_TRUE(fps.texts.empty());
    EXPECT_EQ(fps.elapsedSinceRefresh, 192);
    frame(fps, 12);
    ASSERT_EQ(fps.texts.size(), 5u);
    // 1000 / 16 gives 62.50 for both rates, and 8 ms of rendering in a 16 ms frame gives 50.00
    // percent. The leading line feeds move each value down to its own row, since all the entries
    // share y = 240.
    const char* values[] = {"62.50", "\n62.50", "\n\n50.00", "\n\n\n1.00"};
    newFrame();
    for (int i = 0; i < 4; ++i) {
        const TextEntry& entry = fps.texts[static_cast<std::size_t>(i)];
        EXPECT_EQ(entry.text, values[i]);
        // With a pivot of zero the position is the left edge, so subtracting the width aligns the
        // values on their right at x = 1240.
        const int width = static_cast<int>(ImGui::CalcTextSize(values[i]).x);
        EXPECT_EQ(entry.screenPosition, glm::ivec2(1240 - width, 240));
        EXPECT_EQ(entry.pivot, glm::vec2(0.0f));
    }
    const std::string captions = "FPS\nSim FPS\nRender time %\nSim speed factor\n";
    EXPECT_EQ(fps.texts[4].text, captions);
    EXPECT_EQ(fps.texts[4].screenPosition, glm::ivec2(1240 - static_cast<int>(ImGui::CalcTextSize(captions.c_str()).x + 80.0f), 240));
    endFrame();
    EXPECT_EQ(fps.elapsedSinceRefresh, 0);
    EXPECT_EQ(fps.nbFramesSinceRefresh, 0);
    EXPECT_EQ(fps.fpsSum, 0.0f);
}

TEST_F(DebugFPSTest, ATickRateOfZeroRefreshesEveryFrame) {
    DebugFPS fps(nullptr);
    fps.tickRate = 0.0f;
    // Each refresh covers its own frame alone: 1000 / 20 is 50.00, then 1000 / 25 is 40.00, with
    // nothing carried over from the frame before.
    frame(fps, 0, 20);
    ASSERT_EQ(fps.texts.size(), 5u);
    EXPECT_EQ(fps.texts[0].text, "50.00");
    frame(fps, 1, 25);
    EXPECT_EQ(fps.texts[0].text, "40.00");
}

TEST_F(DebugFPSTest, AFrameOfZeroMillisecondsIsSkipped) {
    DebugFPS fps(nullptr);
    fps.tickRate = 0.0f;
    // A frame time of 0 has no frame rate, so even with a refresh due at every frame no text
    // appears and the frame is not counted.
    frame(fps, 0, 0);
    EXPECT_TRUE(fps.texts.empty());
    EXPECT_EQ(fps.nbFramesSinceRefresh, 0);
    frame(fps, 1, 16);
    ASSERT_EQ(fps.texts.size(), 5u);
    EXPECT_EQ(fps.texts[0].text, "62.50");
    // The step of the skipped frame is not lost: two steps ran since the last sample.
    EXPECT_EQ(fps.texts[1].text, "\n125.00");
}

TEST_F(DebugFPSTest, AbsurdTickRatesNeverRefreshOrSaturate) {
    DebugFPS fps(nullptr);
    fps.tickRate = NAN;
    frame(fps, 0);
    // NaN saturates to 0 milliseconds: every frame refreshes.
    EXPECT_EQ(fps.texts.size(), 5u);
    DebugFPS slow(nullptr);
    slow.tickRate = 1e30f;
    // Three frames, 48 ms in all, stay far below such a rate.
    for (int i = 0; i < 3; ++i) frame(slow, i);
    EXPECT_TRUE(slow.texts.empty());
}

}  // namespace
