// The plotting library: one plot at a time is begun, its items drawn into the current window's
// draw list, clipped to the plot area, and its legend drawn when it ends.
#include "ui/plotting.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace plotting {

namespace {

// One line of the legend: plotLine adds it and drawLegend draws it when the plot ends. beginPlot
// empties the entries and their text buffer together, because the offsets below only make sense
// for the text they were taken from.
struct LegendEntry {
    ImU32 color;
    // Into the legend's text buffer: labels are copied, since callers may free theirs.
    int textBegin;
    // One past the label's last byte. Offsets are kept rather than pointers because appending a
    // later label can reallocate the buffer.
    int textEnd;
};

// Limits waiting for the next beginPlot, which copies them and clears `set`, so one call to
// setNextPlotLimits serves one plot.
struct NextLimits {
    bool set = false;
    ImGuiCond condition = ImGuiCond_Once;
    double xMin = 0.0, xMax = 1.0, yMin = 0.0, yMax = 1.0;
};

// Limits of a plot seen before, by its identifier, for limits given with ImGuiCond_Once.
struct RememberedLimits {
    ImGuiID id;
    double xMin, xMax, yMin, yMax;
};

// Everything the library keeps between calls, one instance for the process. Nothing locks it, so
// plots must be built from one thread at a time.
struct State {
    Style style;
    ImVector<Col> colorStackIndices;
    ImVector<ImVec4> colorStackValues;
    NextLimits next;
    std::vector<RememberedLimits> remembered;
    bool inPlot = false;
    PlotLayout layout;
    std::vector<LegendEntry> legend;
    ImGuiTextBuffer legendText;
    // Zero means that no line has been drawn in this plot yet. The palette's colours are all
    // opaque, so none of them can be mistaken for it.
    ImU32 lastItemColor = 0;
    // Reused by every line: a frame with many plots and points allocates nothing once it grew.
    std::vector<ImVec2> vertices;
};

State& state() {
    static State s;
    return s;
}

constexpr ImU32 palette[] = {
    IM_COL32(76, 114, 176, 255), IM_COL32(221, 132, 82, 255), IM_COL32(85, 168, 104, 255), IM_COL32(196, 78, 82, 255),
    IM_COL32(129, 114, 179, 255), IM_COL32(147, 120, 96, 255), IM_COL32(218, 139, 195, 255), IM_COL32(140, 140, 140, 255),
    IM_COL32(204, 185, 116, 255), IM_COL32(100, 181, 205, 255),
};
constexpr int paletteSize = sizeof(palette) / sizeof(palette[0]);

ImU32 styleColor(Col index) { return ImGui::ColorConvertFloat4ToU32(state().style.colors[index]); }

// Limits stay within this magnitude, so that their difference stays finite.
constexpr double largestLimit = 1e300;
// The smallest span of a range, absolute and relative to its magnitude: narrower ranges would make
// pixel scales and tick steps that doubles cannot hold or that do not advance a tick value.
constexpr double smallestSpan = 1e-300;
constexpr double smallestRelativeSpan = 1e-9;
// A bound on the ticks of one axis, whatever the limits and the style: tickStep spaces them so that
// far fewer fit any plot, and the loops drawing them stop there.
constexpr int mostTicks = 1000;
// Pixel coordinates of points far outside the plot are clamped here before they become floats: the
// clipped line keeps its direction to a fraction of a pixel.
constexpr double farthestPixel = 1e9;

float toPixel(double coordinate) { return static_cast<float>(std::clamp(coordinate, -farthestPixel, farthestPixel)); }

// A range the layout can map to pixels: NaN limits become 0, infinite or huge ones the largest
// limit, and an empty, reversed or too narrow range is widened around its centre (by 0.5 on each
// side for an empty range of ordinary magnitude, as a chart without points has).
void makeUsable(double& low, double& high) {
    auto bounded = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -largestLimit, largestLimit); };
    low = bounded(low);
    high = bounded(high);
    if (!(high > low)) {
        const double centre = low;
        low = centre - 0.5;
        high = centre + 0.5;
    }
    const double least = std::max(smallestSpan, smallestRelativeSpan * std::max(std::abs(low), std::abs(high)));
    if (high - low < least) {
        const double centre = low / 2 + high / 2;
        low = centre - least / 2;
        high = centre + least / 2;
    }
}

// Calls f(v) for every tick value v from low to high, counted rather than summed, so that a step
// too small to advance v cannot loop forever.
template <typename F>
void forEachTick(double low, double high, double step, F&& f) {
    const double first = std::ceil(low / step) * step;
    const double span = (high + step * 1e-9 - first) / step;
    if (!(span >= 0.0)) return;
    const int count = span >= mostTicks ? mostTicks : static_cast<int>(span) + 1;
    for (int i = 0; i < count; ++i) f(first + i * step);
}

void drawTicksX(ImDrawList& draw, const ImRect& area, double low, double high, int flags) {
    const Style& style = state().style;
    const double step = tickStep(high - low, area.GetWidth(), style.tickSpacing);
    char text[32];
    forEachTick(low, high, step, [&](double v) {
        const float x = plotToPixels(v, 0.0).x;
        if (!(flags & AxisFlags_NoGridLines)) draw.AddLine(ImVec2(x, area.Min.y), ImVec2(x, area.Max.y), styleColor(Col_AxisGrid));
        if (!(flags & AxisFlags_NoTickMarks))
            draw.AddLine(ImVec2(x, area.Max.y), ImVec2(x, area.Max.y - style.majorTickLength), styleColor(Col_AxisText));
        if (!(flags & AxisFlags_NoTickLabels)) {
            formatTick(v, step, text, sizeof text);
            const ImVec2 size = ImGui::CalcTextSize(text);
            draw.AddText(ImVec2(x - size.x / 2, area.Max.y + style.labelPadding.y), styleColor(Col_AxisText), text);
        }
    });
}

void drawTicksY(ImDrawList& draw, const ImRect& area, double low, double high, int flags) {
    const Style& style = state().style;
    const double step = tickStep(high - low, area.GetHeight(), style.tickSpacing);
    char text[32];
    forEachTick(low, high, step, [&](double v) {
        const float y = plotToPixels(0.0, v).y;
        if (!(flags & AxisFlags_NoGridLines)) draw.AddLine(ImVec2(area.Min.x, y), ImVec2(area.Max.x, y), styleColor(Col_AxisGrid));
        if (!(flags & AxisFlags_NoTickMarks))
            draw.AddLine(ImVec2(area.Min.x, y), ImVec2(area.Min.x + style.majorTickLength, y), styleColor(Col_AxisText));
        if (!(flags & AxisFlags_NoTickLabels)) {
            formatTick(v, step, text, sizeof text);
            const ImVec2 size = ImGui::CalcTextSize(text);
            draw.AddText(ImVec2(area.Min.x - style.labelPadding.x - size.x, y - size.y / 2), styleColor(Col_AxisText), text);
        }
    });
}

// The widest tick label of the y axis, which decides how far the plot area starts from the left.
float widestTickLabel(double low, double high, float pixels) {
    const double step = tickStep(high - low, pixels, state().style.tickSpacing);
    char text[32];
    float widest = 0.0f;
    forEachTick(low, high, step, [&](double v) {
        formatTick(v, step, text, sizeof text);
        widest = std::max(widest, ImGui::CalcTextSize(text).x);
    });
    return widest;
}

void drawLegend(ImDrawList& draw) {
    State& s = state();
    const ImRect& area = s.layout.plotArea;
    const float line = ImGui::GetTextLineHeight();
    const float swatch = line * 0.6f;
    ImVec2 cursor(area.Min.x + s.style.labelPadding.x, area.Min.y + s.style.labelPadding.y);
    for (const LegendEntry& entry : s.legend) {
        const char* begin = s.legendText.begin() + entry.textBegin;
        const char* end = s.legendText.begin() + entry.textEnd;
        const float top = cursor.y + (line - swatch) / 2;
        draw.AddRectFilled(ImVec2(cursor.x, top), ImVec2(cursor.x + swatch, top + swatch), entry.color);
        draw.AddText(ImVec2(cursor.x + swatch + s.style.labelPadding.x, cursor.y), styleColor(Col_LegendText), begin, end);
        cursor.y += line;
    }
}

}  // namespace

Style::Style() {
    colors[Col_FrameBg] = ImVec4(1.0f, 1.0f, 1.0f, 0.07f);
    colors[Col_PlotBg] = ImVec4(0.0f, 0.0f, 0.0f, 0.5f);
    colors[Col_PlotBorder] = ImVec4(0.43f, 0.43f, 0.5f, 0.5f);
    colors[Col_AxisText] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
    colors[Col_AxisGrid] = ImVec4(1.0f, 1.0f, 1.0f, 0.25f);
    colors[Col_LegendText] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
}

Style& getStyle() { return state().style; }

void pushStyleColor(Col index, const ImVec4& color) {
    State& s = state();
    // The two stacks grow and shrink together: entry n of one holds the colour's index, entry n of
    // the other the value it had before this push. Pushing the same colour twice therefore unwinds
    // to the first value.
    s.colorStackIndices.push_back(index);
    s.colorStackValues.push_back(s.style.colors[index]);
    s.style.colors[index] = color;
}

void popStyleColor(int count) {
    State& s = state();
    IM_ASSERT(count <= s.colorStackIndices.Size && "popping more plot style colours than were pushed");
    // The emptiness test still ends the loop where IM_ASSERT is compiled out and count is too
    // large.
    for (; count > 0 && !s.colorStackIndices.empty(); --count) {
        s.style.colors[s.colorStackIndices.back()] = s.colorStackValues.back();
        s.colorStackIndices.pop_back();
        s.colorStackValues.pop_back();
    }
}

// The remainder is taken twice because % keeps the sign in C++: -1 gives -1, then 9, the last of
// ten colours, while 12 gives 2.
ImVec4 seriesColor(int index) { return ImGui::ColorConvertU32ToFloat4(palette[((index % paletteSize) + paletteSize) % paletteSize]); }

void setNextPlotLimits(double xMin, double xMax, double yMin, double yMax, ImGuiCond condition) {
    state().next = NextLimits{true, condition, xMin, xMax, yMin, yMax};
}

double tickStep(double range, float pixels, float spacing) {
    if (!(range > 0.0) || !std::isfinite(range)) return 1.0;
    const double width = std::max(1.0, static_cast<double>(pixels));
    // At most mostTicks / 2 ticks to a plot, so that rounding the step down keeps them below mostTicks.
    const double gap = std::max({1.0, static_cast<double>(spacing), width / (mostTicks / 2)});
    const double wanted = range * gap / width;
    // Too small or too large to round: one step spans the range.
    if (!(wanted >= DBL_MIN) || !std::isfinite(wanted)) return range;
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    const double fraction = wanted / power;
    const double nice = fraction < 1.5 ? 1.0 : fraction < 3.5 ? 2.0 : fraction < 7.5 ? 5.0 : 10.0;
    const double step = nice * power;
    return step > 0.0 && std::isfinite(step) ? step : range;
}

void formatTick(double value, double step, char* buffer, int size) {
    // Exactly zero rather than a rounding residue such as -1e-17.
    if (std::abs(value) < step * 1e-6) value = 0.0;
    // As many decimals as a step below 1 needs, up to 15; none for other steps (and for no step).
    const double needed = step > 0.0 && step < 1.0 ? std::ceil(-std::log10(step) - 1e-9) : 0.0;
    const int decimals = needed >= 15.0 ? 15 : static_cast<int>(needed);
    std::snprintf(buffer, static_cast<std::size_t>(size), "%.*f", decimals, value);
}

bool beginPlot(const char* title, const char* xLabel, const char* yLabel, const ImVec2& size, int flags, int xFlags, int yFlags) {
    State& s = state();
    IM_ASSERT(!s.inPlot && "beginPlot called while a plot is open");
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const NextLimits next = s.next;
    s.next.set = false;
    if (window->SkipItems) return false;

    const ImGuiID id = window->GetID(title);
    auto remembered = std::find_if(s.remembered.begin(), s.remembered.end(), [id](const RememberedLimits& r) { return r.id == id; });
    if (remembered == s.remembered.end()) {
        s.remembered.push_back({id, 0.0, 1.0, 0.0, 1.0});
        remembered = s.remembered.end() - 1;
        if (next.set) *remembered = {id, next.xMin, next.xMax, next.yMin, next.yMax};
    } else if (next.set && next.condition == ImGuiCond_Always) {
        *remembered = {id, next.xMin, next.xMax, next.yMin, next.yMax};
    }

    const ImVec2 frameSize = ImGui::CalcItemSize(size, 400.0f, 300.0f);
    const ImRect frame(window->DC.CursorPos, ImVec2(window->DC.CursorPos.x + frameSize.x, window->DC.CursorPos.y + frameSize.y));
    ImGui::ItemSize(frame);
    if (!ImGui::ItemAdd(frame, id)) return false;

    PlotLayout layout;
    layout.frame = frame;
    layout.xMin = remembered->xMin, layout.xMax = remembered->xMax;
    layout.yMin = remembered->yMin, layout.yMax = remembered->yMax;
    makeUsable(layout.xMin, layout.xMax);
    makeUsable(layout.yMin, layout.yMax);

    const Style& style = s.style;
    const float line = ImGui::GetTextLineHeight();
    const bool showTitle = !(flags & PlotFlags_NoTitle) && title[0] != '\0' && ImGui::FindRenderedTextEnd(title) != title;
    const bool showX = xLabel && xLabel[0] != '\0' && !(xFlags & AxisFlags_NoLabel);
    const bool showY = yLabel && yLabel[0] != '\0' && !(yFlags & AxisFlags_NoLabel);
    ImRect area(frame.Min.x + style.plotPadding.x, frame.Min.y + style.plotPadding.y, frame.Max.x - style.plotPadding.x,
                frame.Max.y - style.plotPadding.y);
    if (showTitle) area.Min.y += line + style.labelPadding.y;
    if (!(xFlags & AxisFlags_NoTickLabels)) area.Max.y -= line + style.labelPadding.y;
    if (showX) area.Max.y -= line + style.labelPadding.y;
    if (!(yFlags & AxisFlags_NoTickLabels))
        area.Min.x += widestTickLabel(layout.yMin, layout.yMax, std::max(1.0f, area.GetHeight())) + style.labelPadding.x;
    if (showY) area.Min.x += line + style.labelPadding.x;
    // A frame too small for its labels keeps a plot area of at least one pixel.
    area.Max.x = std::max(area.Max.x, area.Min.x + 1.0f);
    area.Max.y = std::max(area.Max.y, area.Min.y + 1.0f);
    layout.plotArea = area;
    s.layout = layout;
    s.legend.clear();
    s.legendText.clear();
    s.inPlot = true;

    ImDrawList& draw = *window->DrawList;
    draw.AddRectFilled(frame.Min, frame.Max, styleColor(Col_FrameBg), ImGui::GetStyle().FrameRounding);
    draw.AddRectFilled(area.Min, area.Max, styleColor(Col_PlotBg));
    if (showTitle) {
        const ImVec2 titleSize = ImGui::CalcTextSize(title, nullptr, true);
        draw.AddText(ImVec2(frame.GetCenter().x - titleSize.x / 2, frame.Min.y + style.plotPadding.y), styleColor(Col_AxisText), title,
                     ImGui::FindRenderedTextEnd(title));
    }
    if (showX) {
        const ImVec2 labelSize = ImGui::CalcTextSize(xLabel);
        draw.AddText(ImVec2(area.GetCenter().x - labelSize.x / 2, frame.Max.y - style.plotPadding.y - line), styleColor(Col_AxisText), xLabel);
    }
    if (showY) {
        // Written downward beside the axis: Dear ImGui draws no rotated text, so one glyph a line
        // would be unreadable; the label stands upright, centred on the axis.
        const ImVec2 labelSize = ImGui::CalcTextSize(yLabel);
        draw.AddText(ImVec2(frame.Min.x + style.plotPadding.x, area.GetCenter().y - labelSize.y / 2), styleColor(Col_AxisText), yLabel);
    }
    draw.PushClipRect(frame.Min, frame.Max, true);
    drawTicksX(draw, area, layout.xMin, layout.xMax, xFlags);
    drawTicksY(draw, area, layout.yMin, layout.yMax, yFlags);
    draw.PopClipRect();
    draw.AddRect(area.Min, area.Max, styleColor(Col_PlotBorder));
    draw.PushClipRect(area.Min, area.Max, true);
    return true;
}

ImVec2 plotToPixels(double x, double y) {
    const PlotLayout& l = state().layout;
    const double u = (x - l.xMin) / (l.xMax - l.xMin);
    const double v = (y - l.yMin) / (l.yMax - l.yMin);
    return ImVec2(toPixel(l.plotArea.Min.x + u * l.plotArea.GetWidth()), toPixel(l.plotArea.Max.y - v * l.plotArea.GetHeight()));
}

void plotLine(const char* label, const float* xs, const float* ys, int count, int offset, int stride) {
    State& s = state();
    IM_ASSERT(s.inPlot && "plotLine called outside a plot");
    const ImU32 color = ImGui::ColorConvertFloat4ToU32(seriesColor(s.layout.nbSeries));
    ++s.layout.nbSeries;
    s.lastItemColor = color;
    const int textBegin = s.legendText.size();
    s.legendText.append(label, ImGui::FindRenderedTextEnd(label));
    s.legend.push_back({color, textBegin, s.legendText.size()});

    ImDrawList& draw = *ImGui::GetWindowDrawList();
    const float weight = s.style.lineWeight;
    std::vector<ImVec2>& path = s.vertices;
    path.clear();
    int drawn = 0;
    auto flush = [&]() {
        if (path.size() >= 2) draw.AddPolyline(path.data(), static_cast<int>(path.size()), color, ImDrawFlags_None, weight);
        drawn += static_cast<int>(path.size());
        path.clear();
    };
    // Within one pixel column, the run's first point, lowest, highest and last point are all that
    // show: the points between them are skipped. The stroke stays on the first point's x.
    float runColumn = 0.0f, runX = 0.0f, runLow = 0.0f, runHigh = 0.0f, runLast = 0.0f;
    bool runHasMore = false;
    auto closeRun = [&]() {
        if (!runHasMore) return;
        for (float y : {runLow, runHigh, runLast})
            if (y != path.back().y) path.emplace_back(runX, y);
        runHasMore = false;
    };
    // plotToPixels as one multiply-add per coordinate, the scales computed once per line.
    const PlotLayout& l = s.layout;
    const double scaleX = l.plotArea.GetWidth() / (l.xMax - l.xMin), scaleY = -l.plotArea.GetHeight() / (l.yMax - l.yMin);
    const double originX = l.plotArea.Min.x - l.xMin * scaleX, originY = l.plotArea.Max.y - l.yMin * scaleY;
    const char* xBytes = reinterpret_cast<const char*>(xs);
    const char* yBytes = reinterpret_cast<const char*>(ys);
    if (count <= 0) count = 0;
    std::int64_t i = count > 0 ? (std::int64_t(offset) % count + count) % count : 0;
    for (int k = 0; k < count; ++k, i = i + 1 == count ? 0 : i + 1) {
        float x, y;
        std::memcpy(&x, xBytes + i * stride, sizeof x);
        std::memcpy(&y, yBytes + i * stride, sizeof y);
        if (!std::isfinite(x) || !std::isfinite(y)) {
            closeRun();
            flush();
            continue;
        }
        const ImVec2 p(toPixel(originX + x * scaleX), toPixel(originY + y * scaleY));
        if (!path.empty() && std::floor(p.x) == runColumn) {
            runLow = std::min(runLow, p.y);
            runHigh = std::max(runHigh, p.y);
            runLast = p.y;
            runHasMore = true;
            continue;
        }
        closeRun();
        path.push_back(p);
        runColumn = std::floor(p.x);
        runX = p.x;
        runLow = runHigh = runLast = p.y;
    }
    closeRun();
    flush();
    s.layout.lastLineVertices = drawn;
}

void annotateClamped(double x, double y, const ImVec2& pixelOffset, const char* text) {
    State& s = state();
    IM_ASSERT(s.inPlot && "annotateClamped called outside a plot");
    const ImRect& area = s.layout.plotArea;
    const ImVec2 textSize = ImGui::CalcTextSize(text);
    const ImVec2 padding(2.0f, 1.0f);
    const ImVec2 boxSize(textSize.x + 2 * padding.x, textSize.y + 2 * padding.y);
    const ImVec2 point = plotToPixels(x, y);
    // The label's box is centred on the point moved by the offset, then kept inside the area.
    ImVec2 min(point.x + pixelOffset.x - boxSize.x / 2, point.y + pixelOffset.y - boxSize.y / 2);
    // A non-finite point cannot be ordered by the clamping below, so its label goes to the area's
    // left or top edge.
    if (!std::isfinite(min.x)) min.x = area.Min.x;
    if (!std::isfinite(min.y)) min.y = area.Min.y;
    // With an area from 100 to 300 and a box 50 wide, 280 becomes 250. The outer max wins for a
    // box larger than the area, which keeps the start of the text visible.
    min.x = std::max(area.Min.x, std::min(min.x, area.Max.x - boxSize.x));
    min.y = std::max(area.Min.y, std::min(min.y, area.Max.y - boxSize.y));
    const ImU32 background = s.lastItemColor ? s.lastItemColor : styleColor(Col_PlotBorder);
    // The weighted sum below approximates perceived brightness: the palette's first blue gives
    // about 0.43 and gets white text, its orange about 0.60 and gets black.
    const ImVec4 b = ImGui::ColorConvertU32ToFloat4(background);
    // Dark text on light colours, light text on dark ones.
    const ImU32 foreground = 0.299f * b.x + 0.587f * b.y + 0.114f * b.z > 0.5f ? IM_COL32_BLACK : IM_COL32_WHITE;
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    draw.AddRectFilled(min, ImVec2(min.x + boxSize.x, min.y + boxSize.y), background);
    draw.AddText(ImVec2(min.x + padding.x, min.y + padding.y), foreground, text);
}

void endPlot() {
    State& s = state();
    IM_ASSERT(s.inPlot && "endPlot called without a plot");
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    // Matches the clip rectangle beginPlot left open. The legend follows, so it lies over the
    // lines.
    draw.PopClipRect();
    drawLegend(draw);
    s.inPlot = false;
    s.lastItemColor = 0;
}

// A reference to live state: the next visible plot overwrites it, so copy what must outlast that.
const PlotLayout& lastPlotLayout() { return state().layout; }

}  // namespace plotting
