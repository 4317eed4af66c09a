// Plot: the series kept by name and drawn each frame in a window of imposed size.
#include "ui/plot.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <cstdint>

#include <imgui.h>

#include "ui/plotting.h"
#include "base/saturated.h"

namespace {

// Flags beyond these bits are Dear ImGui's internal ones.
constexpr int publicWindowFlags = (1 << 22) - 1;

}  // namespace

Plot::Plot(std::shared_ptr<UIManager> manager, std::string plotTitle, int windowFlags) : UIElement(std::move(manager)) {
    setTitle(std::move(plotTitle));
    setFlags(windowFlags);
    plotting::Style& style = plotting::getStyle();
    style.colors[plotting::Col_FrameBg].w = 0.3f;
    style.colors[plotting::Col_PlotBg].w = 0.5f;
}

void Plot::setTitle(std::string newTitle) {
    if (newTitle.empty()) throw std::invalid_argument("Plot.title cannot be empty");
    title = std::move(newTitle);
}

void Plot::setFlags(int newFlags) {
    if ((newFlags & ~publicWindowFlags) != 0) throw std::invalid_argument("Plot.flags: unknown flags " + std::to_string(newFlags & ~publicWindowFlags));
    flags = newFlags;
}

void Plot::addPoints(const std::string& name, float x, float y) {
    // The axes end at the largest values fed: an infinite one leaves the axes no scale, and a NaN
    // has no place on them.
    if (!std::isfinite(x) || !std::isfinite(y)) throw std::invalid_argument("Plot.addPoints(): x and y must be finite");
    bool found = false;
    for (PlotSeries& s : series) {
        if (s.name != name) continue;
        s.xs.push_back(x);
        s.ys.push_back(y);
        found = true;
    }
    if (!found) series.push_back(PlotSeries{name, {x}, {y}});
    if (x > xMax) xMax = x;
    if (y > yMax) yMax = y;
}

void Plot::clear() {
    series.clear();
    xMax = 0.0f;
    yMax = 0.0f;
}

std::string Plot::lastValueLabel(float y) { return std::to_string(saturated::toInt32(static_cast<double>(y))); }

void Plot::buildFrame() {
    // size aliases a script-visible vector: whatever was written there, Dear ImGui gets a size it
    // can lay out (0 fits the contents on that axis).
    auto usable = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 100000.0f) : 0.0f; };
    ImGui::SetNextWindowSize(ImVec2(usable(size.x), usable(size.y)), 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(3.0f, 3.0f));
    ImGui::Begin(title.c_str(), nullptr, flags);
    plotting::pushStyleColor(plotting::Col_FrameBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    plotting::pushStyleColor(plotting::Col_PlotBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    plotting::setNextPlotLimits(0.0, xMax, 0.0, yMax, ImGuiCond_Always);
    const char* xLabel = xAxisTitle.empty() ? nullptr : xAxisTitle.c_str();
    const char* yLabel = yAxisTitle.empty() ? nullptr : yAxisTitle.c_str();
    if (plotting::beginPlot(title.c_str(), xLabel, yLabel, ImVec2(-1.0f, -1.0f), plotting::PlotFlags_NoTitle)) {
        for (const PlotSeries& s : series) {
            const int count = static_cast<int>(std::min<std::size_t>(s.xs.size(), INT32_MAX));
            plotting::plotLine(s.name.c_str(), s.xs.data(), s.ys.data(), count);
            if (annotateLastValue && !s.ys.empty())
                plotting::annotateClamped(s.xs.back(), s.ys.back(), ImVec2(-1.0f, 0.0f), lastValueLabel(s.ys.back()).c_str());
        }
        plotting::endPlot();
    }
    plotting::popStyleColor(2);
    ImGui::End();
    ImGui::PopStyleVar();
}
