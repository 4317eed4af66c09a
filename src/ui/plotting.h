// A small plotting library drawn on Dear ImGui's draw list: line charts with fixed axis limits,
// axis labels and ticks, a legend and clamped annotations. Its calls follow the shape of the
// common immediate-mode plotting API (begin a plot, plot items, end it), so that the engine's
// charts could move to a fuller library without changing their callers.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace plotting {

// Colours of the process-wide style.
enum Col {
    Col_FrameBg,    // behind the whole plot, axis labels included
    Col_PlotBg,     // behind the plot area
    Col_PlotBorder,
    Col_AxisText,
    Col_AxisGrid,
    Col_LegendText,
    Col_COUNT
};

// Plot flags.
enum PlotFlags_ {
    PlotFlags_None = 0,
    PlotFlags_NoTitle = 1 << 0,
    PlotFlags_NoLegend = 1 << 1,
};

// Axis flags.
enum AxisFlags_ {
    AxisFlags_None = 0,
    AxisFlags_NoLabel = 1 << 0,
    AxisFlags_NoGridLines = 1 << 1,
    AxisFlags_NoTickMarks = 1 << 2,
    AxisFlags_NoTickLabels = 1 << 3,
};

struct Style {
    ImVec4 colors[Col_COUNT];
    float lineWeight = 1.0f;
    // Between the plot frame's edge and what it holds, and between labels and the plot area.
    ImVec2 plotPadding{10.0f, 10.0f};
    ImVec2 labelPadding{5.0f, 5.0f};
    float majorTickLength = 10.0f;
    // Wanted spacing between ticks, in pixels: the tick step is the round number closest to it.
    float tickSpacing = 60.0f;

    Style();
};

// The process-wide style, which every plot reads when it begins.
Style& getStyle();
void pushStyleColor(Col index, const ImVec4& color);
void popStyleColor(int count = 1);
// The colour of series number i of a plot, from a fixed palette that repeats.
ImVec4 seriesColor(int index);

// The limits of the next plot; ImGuiCond_Always imposes them every frame. Limits given with
// other conditions apply to a plot seen for the first time. Any limits lay out: NaN counts as 0,
// infinite and huge limits as +-1e300, and an empty, reversed or too narrow range is widened.
void setNextPlotLimits(double xMin, double xMax, double yMin, double yMax, ImGuiCond condition = ImGuiCond_Once);

// size (-1, -1) fills the window's remaining content region; a label of nullptr or "" shows no
// axis label. Returns false when the plot is not visible; endPlot is then not to be called.
bool beginPlot(const char* title, const char* xLabel, const char* yLabel, const ImVec2& size = ImVec2(-1, 0),
               int flags = PlotFlags_None, int xFlags = AxisFlags_None, int yFlags = AxisFlags_None);
// A line through (xs[i], ys[i]) for i from 0 to count - 1, starting at offset and `stride` bytes
// apart; non-finite points break the line. Points that fall in the same pixel column as the
// point before them are merged into one vertical stroke, so a dense series costs at most a few
// vertices per column of the plot.
void plotLine(const char* label, const float* xs, const float* ys, int count, int offset = 0, int stride = sizeof(float));
// A label on a background of the last series' colour, pixelOffset away from the plot point
// (x, y), moved inside the plot area when it would leave it.
void annotateClamped(double x, double y, const ImVec2& pixelOffset, const char* text);
void endPlot();

// --- What the current or last plot measured, for callers and tests ---
struct PlotLayout {
    ImRect frame;
    ImRect plotArea;
    double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
    int nbSeries = 0;
    // Vertices of the last line, after merging points that share a pixel column.
    int lastLineVertices = 0;
};
const PlotLayout& lastPlotLayout();
// The pixel of a plot point in the current (or last) plot.
ImVec2 plotToPixels(double x, double y);

// The round tick step for a range seen over `pixels`, spaced about `spacing` pixels apart:
// 1, 2 or 5 times a power of ten, and never so small that a thousand ticks would fit. A range
// too small to round is one step; a range that is not positive and finite has the step 1.
double tickStep(double range, float pixels, float spacing);
// A tick value written with as many decimals as the step needs ("0.5", "20", "-1.25").
void formatTick(double value, double step, char* buffer, int size);

}  // namespace plotting
