// The plotting library on a real Dear ImGui context: tick steps and labels, imposed limits, the
// pixel-column merging of dense lines, annotations kept inside the plot area, and the style
// colour stack.
#include <cmath>
#include <string>
#include <vector>

#include "imgui_fixture.h"
#include "ui/plotting.h"

namespace {

class PlottingTest : public ImGuiTest {
protected:
    // Opens a 300 x 200 window at the origin and a plot filling it, with the given limits.
    bool beginWindowAndPlot(double xMax, double yMax, int flags = plotting::PlotFlags_NoTitle) {
        newFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("plots", nullptr, ImGuiWindowFlags_NoTitleBar);
        plotting::setNextPlotLimits(0.0, xMax, 0.0, yMax, ImGuiCond_Always);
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
}

TEST(PlottingTicks, LabelsShowTheDecimalsTheStepNeeds) {
    char text[32];
    const struct {
        double value, step;
        const char* expected;
    } cases[] = {{20.0, 10.0, "20"}, {0.5, 0.5, "0.5"}, {-1.5, 0.5, "-1.5"}, {0.002, 0.0005, "0.0020"}, {-1e-17, 0.1, "0.0"}, {3e5, 1e5, "300000"}};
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
