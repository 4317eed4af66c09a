// The plotting library on a real Dear ImGui context: tick steps and labels, imposed limits and
// absurd ones, the pixel-column merging of dense lines, annotations kept inside the plot area,
// and the style colour stack.
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "imgui_fixture.h"
#include "ui/plotting.h"

namespace {

class PlottingTest : public ImGuiTest {
protected:
    // Opens a 300 x 200 window at the origin and a plot filling it, with the given limits.
    bool beginWindowAndPlot(double xMax, double yMax, int flags = plotting::PlotFlags_NoTitle) {
        return beginWindowAndPlot(0.0, xMax, 0.0, yMax, flags);
    }

    bool beginWindowAndPlot(double xMin, double xMax, double yMin, double yMax, int flags = plotting::PlotFlags_NoTitle) {
        newFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("plots", nullptr, ImGuiWindowFlags_NoTitleBar);
        plotting::setNextPlotLimits(xMin, xMax, yMin, yMax, ImGuiCond_Always);
        return plotting::beginPlot("chart", "time", "value", ImVec2(-1, -1), flags);
    }

    void endWindow() {
        ImGui::End();
        endFrame();
    }

    static std::vector<ImVec2> verticesSince(int first) {
        const ImDrawList& list = *ImGui::GetWindowDrawList();
        std::vector<ImVec2> positions;
        for (int i = first; i < list.VtxBuffer.Size; ++i) positions.push_back(list.VtxBuffer[i].pos);
        return positions;
    }
};

TEST(PlottingTicks, StepsAreRoundNumbers) {
    struct Case {
        double range;
        float pixels;
        double expected;
    };
    // 60 pixels between ticks wanted.
    for (const Case& c : {Case{3.0, 460.0f, 0.5}, Case{5.0, 180.0f, 2.0}, Case{100.0, 600.0f, 10.0}, Case{1.0, 60.0f, 1.0},
                          Case{0.003, 300.0f, 0.0005}, Case{45000.0, 300.0f, 10000.0}})
        EXPECT_DOUBLE_EQ(plotting::tickStep(c.range, c.pixels, 60.0f), c.expected) << c.range << " over " << c.pixels;
    EXPECT_EQ(plotting::tickStep(0.0, 100.0f, 60.0f), 1.0);
    EXPECT_EQ(plotting::tickStep(NAN, 100.0f, 60.0f), 1.0);
    EXPECT_EQ(plotting::tickStep(INFINITY, 100.0f, 60.0f), 1.0);
    // A range too small to round is one step; a plot far wider than any screen keeps its ticks
    // below a thousand (500 here); an infinitely wide plot gets one step for the range, and NaN
    // sizes count as one pixel.
    EXPECT_EQ(plotting::tickStep(5e-324, 100.0f, 60.0f), 5e-324);
    EXPECT_DOUBLE_EQ(plotting::tickStep(1.0, 1e9f, 60.0f), 0.002);
    EXPECT_EQ(plotting::tickStep(1.0, INFINITY, 60.0f), 1.0);
    EXPECT_EQ(plotting::tickStep(3.0, NAN, NAN), 2.0);
}

TEST(PlottingTicks, LabelsShowTheDecimalsTheStepNeeds) {
    char text[32];
    const struct {
        double value, step;
        const char* expected;
    } cases[] = {{20.0, 10.0, "20"}, {0.5, 0.5, "0.5"}, {-1.5, 0.5, "-1.5"}, {0.002, 0.0005, "0.0020"}, {-1e-17, 0.1, "0.0"}, {3e5, 1e5, "300000"},
                 {1.0, 0.0, "1"}, {2.0, NAN, "2"}, {1e-20, 1e-30, "0.000000000000000"}, {1e40, 1e39, "1000000000000000030378602842700"}};
    for (const auto& c : cases) {
        plotting::formatTick(c.value, c.step, text, sizeof text);
        EXPECT_STREQ(text, c.expected);
    }
}

TEST_F(PlottingTest, LimitsAreImposedAndAnEmptyRangeIsWidened) {
    ASSERT_TRUE(beginWindowAndPlot(3.0, 5.0));
    const plotting::PlotLayout& layout = plotting::lastPlotLayout();
    EXPECT_EQ(layout.xMax, 3.0);
    EXPECT_EQ(layout.yMax, 5.0);
    // (0, 0) at the bottom-left corner of the plot area, (3, 5) at its top-right.
    const ImVec2 origin = plotting::plotToPixels(0, 0), corner = plotting::plotToPixels(3, 5);
    EXPECT_FLOAT_EQ(origin.x, layout.plotArea.Min.x);
    EXPECT_FLOAT_EQ(origin.y, layout.plotArea.Max.y);
    EXPECT_FLOAT_EQ(corner.x, layout.plotArea.Max.x);
    EXPECT_FLOAT_EQ(corner.y, layout.plotArea.Min.y);
    // The plot area lies inside the window, with room left of it and under it for the axes.
    EXPECT_GT(layout.plotArea.Min.x, layout.frame.Min.x + 10.0f);
    EXPECT_LT(layout.plotArea.Max.y, layout.frame.Max.y - 20.0f);
    plotting::endPlot();
    endWindow();

    // Limits of 0 to 0, as a chart without points has: every point still maps to a finite pixel.
    ASSERT_TRUE(beginWindowAndPlot(0.0, 0.0));
    const ImVec2 p = plotting::plotToPixels(0, 0);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_TRUE(plotting::lastPlotLayout().plotArea.Contains(p));
    plotting::endPlot();
    endWindow();
}

// Limits that are infinite, NaN, huge, or too close together for their magnitude. A tick loop that
// added steps up to an infinite limit never ended (and a step too small to change the value would
// not either): each case first runs in a child process that an alarm ends, so that a hang fails
// the test, then here, where the layout is checked.
TEST_F(PlottingTest, AbsurdLimitsStillLayOutAFewTicks) {
    const double inf = INFINITY;
    const struct {
        double xMin, xMax, yMin, yMax;
    } cases[] = {{0, inf, 0, 1},       {0, 1, 0, inf},
                 {-inf, inf, NAN, NAN}, {NAN, 5, 0, 1},
                 {1e300, 1e300, 0, 1},  {-DBL_MAX, DBL_MAX, 0, FLT_MAX},
                 {0, 5e-324, 1e15, 1e15 + 0.125}, {3, 2, 1e-300, 2e-300}};
    for (const auto& c : cases) {
        auto draw = [&] {
            ASSERT_TRUE(beginWindowAndPlot(c.xMin, c.xMax, c.yMin, c.yMax));
            const float xs[] = {0.0f, 1.0f, -3e38f, 3e38f}, ys[] = {0.0f, 1.0f, 3e38f, -3e38f};
            plotting::plotLine("line", xs, ys, 4);
            plotting::annotateClamped(1e300, -1e300, ImVec2(-1, 0), "41");
            plotting::endPlot();
            endWindow();
        };
        ASSERT_EXIT((alarm(10), draw(), std::exit(0)), ::testing::ExitedWithCode(0), "")
            << c.xMin << " " << c.xMax << " " << c.yMin << " " << c.yMax;
        draw();
        const plotting::PlotLayout& layout = plotting::lastPlotLayout();
        EXPECT_TRUE(std::isfinite(layout.xMin) && std::isfinite(layout.xMax) && layout.xMax > layout.xMin);
        EXPECT_TRUE(std::isfinite(layout.yMin) && std::isfinite(layout.yMax) && layout.yMax > layout.yMin);
        // Four or five ticks an axis, a few glyphs each, for this 300 x 200 window.
        EXPECT_LT(ImGui::FindWindowByName("plots")->DrawList->VtxBuffer.Size, 3000);
        for (const ImDrawVert& v : ImGui::FindWindowByName("plots")->DrawList->VtxBuffer)
            ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
    }
}

TEST_F(PlottingTest, DenseLinesKeepAFewVerticesPerPixelColumn) {
    ASSERT_TRUE(beginWindowAndPlot(50000.0, 1.0));
    std::vector<float> xs(50000), ys(50000);
    for (int i = 0; i < 50000; ++i) {
        xs[static_cast<std::size_t>(i)] = static_cast<float>(i);
        ys[static_cast<std::size_t>(i)] = static_cast<float>(0.5 + 0.5 * std::sin(i * 0.01));
    }
    const float width = plotting::lastPlotLayout().plotArea.GetWidth();
    plotting::plotLine("dense", xs.data(), ys.data(), 50000);
    const int dense = plotting::lastPlotLayout().lastLineVertices;
    EXPECT_LE(dense, static_cast<int>(4 * (width + 1)));
    EXPECT_GE(dense, static_cast<int>(width));

    // Sparse points are all kept, and a NaN breaks the line without being drawn.
    const float sx[] = {0.0f, 10000.0f, NAN, 30000.0f, 40000.0f}, sy[] = {0.0f, 1.0f, 0.5f, 0.0f, 1.0f};
    plotting::plotLine("sparse", sx, sy, 5);
    EXPECT_EQ(plotting::lastPlotLayout().lastLineVertices, 4);
    EXPECT_EQ(plotting::lastPlotLayout().nbSeries, 2);
    plotting::endPlot();
    endWindow();
}

TEST_F(PlottingTest, AnnotationsStayInsideThePlotArea) {
    ASSERT_TRUE(beginWindowAndPlot(3.0, 5.0));
    const ImRect area = plotting::lastPlotLayout().plotArea;
    const float x[] = {1.0f, 3.0f}, y[] = {5.0f, 1.0f};
    plotting::plotLine("a", x, y, 2);
    // Points on the corners, and one far outside the limits.
    for (ImVec2 point : {ImVec2(3.0f, 5.0f), ImVec2(0.0f, 0.0f), ImVec2(-100.0f, 1e6f)}) {
        const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        plotting::annotateClamped(point.x, point.y, ImVec2(-1, 0), "41");
        const auto vertices = verticesSince(before);
        ASSERT_GE(vertices.size(), 4u);
        for (const ImVec2& v : vertices) {
            EXPECT_GE(v.x, area.Min.x - 0.01f);
            EXPECT_LE(v.x, area.Max.x + 0.01f);
            EXPECT_GE(v.y, area.Min.y - 0.01f);
            EXPECT_LE(v.y, area.Max.y + 0.01f);
        }
    }
    // Inside the area, the label's box is centred on the point moved one pixel left.
    const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    plotting::annotateClamped(1.5, 2.5, ImVec2(-1, 0), "41");
    const auto box = verticesSince(before);
    const ImVec2 centre((box[0].x + box[2].x) / 2, (box[0].y + box[2].y) / 2);
    const ImVec2 point = plotting::plotToPixels(1.5, 2.5);
    EXPECT_NEAR(centre.x, point.x - 1.0f, 0.01f);
    EXPECT_NEAR(centre.y, point.y, 0.01f);
    plotting::endPlot();
    endWindow();
}

TEST_F(PlottingTest, StyleColoursArePushedAndPopped) {
    plotting::Style& style = plotting::getStyle();
    const ImVec4 frame = style.colors[plotting::Col_FrameBg];
    plotting::pushStyleColor(plotting::Col_FrameBg, ImVec4(0, 0, 0, 0));
    plotting::pushStyleColor(plotting::Col_FrameBg, ImVec4(1, 0, 0, 1));
    EXPECT_EQ(style.colors[plotting::Col_FrameBg].x, 1.0f);
    plotting::popStyleColor(2);
    EXPECT_EQ(style.colors[plotting::Col_FrameBg].x, frame.x);
    EXPECT_EQ(style.colors[plotting::Col_FrameBg].w, frame.w);
}

TEST_F(PlottingTest, LegendAndLinesAreClippedToThePlot) {
    ASSERT_TRUE(beginWindowAndPlot(1.0, 1.0));
    const float x[] = {0.0f, 1.0f}, y[] = {0.0f, 1.0f};
    plotting::plotLine("line", x, y, 2);
    const ImVec4 clip = ImGui::GetWindowDrawList()->GetClipRectMax().x > 0 ? ImGui::GetWindowDrawList()->_ClipRectStack.back()
                                                                           : ImVec4();
    const ImRect area = plotting::lastPlotLayout().plotArea;
    EXPECT_FLOAT_EQ(clip.x, area.Min.x);
    EXPECT_FLOAT_EQ(clip.w, area.Max.y);
    const int clipDepth = ImGui::GetWindowDrawList()->_ClipRectStack.Size;
    plotting::endPlot();
    EXPECT_EQ(ImGui::GetWindowDrawList()->_ClipRectStack.Size, clipDepth - 1);
    endWindow();
}

}  // namespace
