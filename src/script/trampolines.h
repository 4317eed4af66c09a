// The classes pybind11 instantiates for script subclasses of engine elements: their virtual
// methods look for the script's override and call it, with the GIL held.
#pragma once

#include <pybind11/pybind11.h>

#include "input/event_listener.h"
#include "ui/ui_element.h"

namespace py = pybind11;

class PyEventListener : public EventListener {
public:
    using EventListener::EventListener;

    // Calls the script's handleEvent_(window, event) when the script subclass defines one, with a
    // copy of the event the script may keep.
    bool handleEvent(std::shared_ptr<Window> window, SDL_Event& event) override;
};

class PyUIElement : public UIElement {
public:
    using UIElement::UIElement;

    // Calls the script class's buildFrame when it defines one.
    void buildFrame() override;
};
