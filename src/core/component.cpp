// Default per-frame operations of components: components override only what they need.
#include "core/component.h"

void Component::updateSimulation(int) {}
void Component::update(int, Camera*) {}
void Component::render(Camera*) {}
