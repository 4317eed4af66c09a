// Dear ImGui 1.86's record of open modal popups, kept to what its own checks expect. A window that
// appears while a modal popup is open goes behind that modal, and Dear ImGui looks for the modal
// among the windows shown in the previous frame: it fails its assertion, ending the process, when
// the open modal was not shown then (it appears in this frame, or was left out of the last one).
#pragma once

namespace modal_popups {

// At the start of a frame: an open modal that was not shown in the last frame counts as opened but
// not yet begun, as before its first frame, until it is begun again.
void forgetUnshown();

// Right after the modal window `name` is begun: it counts as shown from now on.
void markShown(const char* name);

}  // namespace modal_popups
