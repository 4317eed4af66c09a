// The installed input capture, if any.
#include "input/input_capture.h"

namespace {

// Keeps the one installed hook as a borrowed pointer, and answers both questions with false while
// it is null.
const InputCapture* installed = nullptr;

}  // namespace

void installInputCapture(const InputCapture* capture) { installed = capture; }

bool interfaceCapturesEvent(const SDL_Event& event) { return installed && installed->capturesEvent(event); }

bool interfaceWantsMouse() { return installed && installed->wantsMouse(); }
