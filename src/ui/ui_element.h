// UI elements: the pieces of the user interface the UI manager asks to build their widgets once
// per frame. A script subclass defines buildFrame through the script layer's trampoline.
#pragma once

#include <limits>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "core/managed_element.h"

class UIManager;

class UIElement : public ManagedElement {
public:
    // The position of an element that Dear ImGui places itself.
    static constexpr float unsetCoordinate = std::numeric_limits<float>::lowest();

    explicit UIElement(std::shared_ptr<UIManager> manager);

    // Builds this element's widgets in the current Dear ImGui frame; the default builds nothing.
    virtual void buildFrame();

    bool hasPosition() const { return position.x != unsetCoordinate || position.y != unsetCoordinate; }

    std::string id;
    bool enabled = true;
    glm::vec2 position{unsetCoordinate, unsetCoordinate};
    glm::vec2 pivot{0.0f, 0.0f};

private:
    // Identifiers are never reused in a process, whatever the class or manager of the element.
    static inline unsigned long long nextId = 0;
};
