// A manager and an element type with nothing of their own, so that scripts and tests can
// exercise the manager machinery without a window.
#pragma once

#include "core/manager.h"

class TestManagedElement : public ManagedElement {
public:
    using ManagedElement::ManagedElement;
};

class TestManager : public Manager<TestManagedElement> {};
