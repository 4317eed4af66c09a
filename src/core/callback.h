// A callable the engine calls back at a moment of its own choosing: a timer's expiry, the end of
// an animation's cycle. The engine knows it only through this interface; the script layer
// implements it over a script callable.
#pragma once

class Callback {
public:
    Callback() = default;
    virtual ~Callback() = default;

    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;

    // Whatever the callable throws reaches the caller unchanged.
    virtual void call() = 0;
};
