// What an event manager needs to embed snapshots in its recordings and to seek a replay: the
// input layer cannot take or restore a window's state itself (units and the script's own state
// live in the layers above), so the layer that can installs this.
#pragma once

#include <string>

class Window;

class ReplayKeyframes {
public:
    virtual ~ReplayKeyframes() = default;
    // The bytes of a snapshot of `window` as it stands now. std::invalid_argument, saying why,
    // when the state holds something that cannot be saved: the recording then goes on without
    // this keyframe. Anything else thrown ends the step it came in.
    virtual std::string take(const Window& window) = 0;
    // Puts the snapshot `bytes` back into `window` (every object made anew), then lets the game
    // put its own state back. std::invalid_argument "<errorPrefix><reason>", changing nothing,
    // for bytes that cannot be restored into this window.
    virtual void restore(Window& window, const std::string& bytes, const std::string& errorPrefix) = 0;
};
