// Plot: a UI element showing a line chart of named series that scripts feed point by point, with
// axes from 0 to the largest values fed so far.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "ui/ui_element.h"

struct PlotSeries {
    std::string name;
    std::vector<float> xs;
    std::vector<float> ys;
};

class Plot : public UIElement {
public:
    // Makes the frame and plot backgrounds of the process-wide plot style translucent, as every
    // chart of the engine wants them behind a game scene.
    Plot(std::shared_ptr<UIManager> manager, std::string title, int flags = 0);

    // std::invalid_argument for an empty title (Dear ImGui names the window after it) or flags
    // beyond Dear ImGui's public window flags, which it asserts on.
    void setTitle(std::string newTitle);
    void setFlags(int newFlags);

    // std::invalid_argument for a non-finite x or y, and then nothing is added.
    void addPoints(const std::string& name, float x, float y);
    void clear();
    void buildFrame() override;

    // The label of a series' last value: its integer part, truncated toward zero.
    static std::string lastValueLabel(float y);

    std::vector<PlotSeries> series;
    float xMax = 0.0f;
    float yMax = 0.0f;
    std::string title;
    int flags = 0;
    glm::vec2 size{350.0f, 250.0f};
    std::string xAxisTitle;
    std::string yAxisTitle;
    bool annotateLastValue = false;
};
