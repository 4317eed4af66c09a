"""Gesture recognition of the event manager: clicks, drags and long clicks from SDL's real queue.

SDL reads the held left button from its own mouse state, which only real input changes: scenarios
press and release the real X pointer with xdotool and push the exact motions they need.
"""
import struct

import pytest

import omraengine as oe
from input_driver import (MOUSEBUTTONDOWN, MOUSEBUTTONUP, Call, Pointer, Push, Recorder, Scenario, WaitFor, button,
                          engine_events, event_type, motion, press, push, release)
from support import run_frames

P = (100, 100)
LONG = 10000  # a timeout no scenario reaches, so that no long click starts by accident


def run_scenario(window, steps, timeout=LONG, consume=lambda data: False):
    manager = window.create(oe.EventManager)
    manager.longClickTimeout = timeout
    recorder = manager.create(Recorder, consume)
    Scenario(window, recorder, steps).run()
    return recorder.events


def pushed(type_, x, y, which_button=1):
    return Push(button(type_, x, y, which_button))


def moved(x, y, xrel=0, yrel=0):
    return Push(motion(x, y, xrel, yrel))


CASES = {
    # Pushed presses and releases: the click needs no held button.
    "click": (LONG, [pushed(MOUSEBUTTONDOWN, *P), pushed(MOUSEBUTTONUP, 103, 104)],
              [("CLICK", 103, 104)]),
    "release at 19.8 px is a click": (LONG, [pushed(MOUSEBUTTONDOWN, *P), pushed(MOUSEBUTTONUP, 114, 114)],
                                      [("CLICK", 114, 114)]),
    "release at 20 px is no click": (LONG, [pushed(MOUSEBUTTONDOWN, *P), pushed(MOUSEBUTTONUP, 112, 116)], []),
    "release without a press": (LONG, [pushed(MOUSEBUTTONUP, *P)], []),
    "a release is never sooner than a zero timeout": (0, [pushed(MOUSEBUTTONDOWN, *P), pushed(MOUSEBUTTONUP, *P)], []),
    "right button release ends nothing": (LONG, [pushed(MOUSEBUTTONDOWN, *P, 3), pushed(MOUSEBUTTONUP, *P, 3)], []),
    # Real press and release, exact pushed motions in between.
    "drag begins at 20 px with its displacement": (
        LONG, press(*P) + [moved(114, 114), moved(112, 116, 7, 9), moved(130, 140, 18, 24),
                           Pointer("move", 180, 100)] + release(),
        [("DRAG_BEGIN", 112, 116, 12, 16), ("DRAG_MOTION", 130, 140), ("DRAG_MOTION", 180, 100),
         ("DRAG_END", 180, 100)]),
    "drag motion from real input and end far away": (
        LONG, press(*P) + [moved(150, 100), Pointer("move", 170, 130)] + release(),
        [("DRAG_BEGIN", 150, 100, 50, 0), ("DRAG_MOTION", 170, 130), ("DRAG_END", 170, 130)]),
    "drag away and back releasing early": (
        LONG, press(*P) + [moved(150, 100), moved(105, 100)] + release(),
        [("DRAG_BEGIN", 150, 100, 50, 0), ("DRAG_MOTION", 105, 100), ("CLICK", *P), ("DRAG_END", *P)]),
    "long click": (
        100, press(*P) + [WaitFor(oe.EVENT_LONG_CLICK_BEGIN), moved(160, 130)] + release(),
        [("LONG_CLICK_BEGIN", *P), ("LONG_CLICK_MOTION", 160, 130), ("LONG_CLICK_END", *P)]),
    # Only real input.
    "real click": (LONG, press(*P) + release(), [("CLICK", *P)]),
    "real drag": (LONG, press(*P) + [Pointer("move", 160, 130), Pointer("move", 170, 140)] + release(),
                  [("DRAG_BEGIN", 160, 130, 60, 30), ("DRAG_MOTION", 170, 140), ("DRAG_END", 170, 140)]),
    "real long click": (100, press(*P) + [WaitFor(oe.EVENT_LONG_CLICK_BEGIN)] + release(),
                        [("LONG_CLICK_BEGIN", *P), ("LONG_CLICK_END", *P)]),
}


@pytest.mark.parametrize("name", list(CASES))
def test_gesture(window, name):
    timeout, steps, expected = CASES[name]
    assert engine_events(run_scenario(window, steps, timeout)) == expected


def test_engine_event_payloads(window):
    events = run_scenario(window, press(*P) + [moved(150, 100, 3, 4)] + release())
    begin = next(e for e in events if event_type(e) == oe.EVENT_DRAG_BEGIN)
    source = next(e for e in events if event_type(e) == 0x400 and struct.unpack_from("<i", e, 20)[0] == 150)
    # A copy of the motion with the displacement in place of the relative motion.
    assert begin[8:28] == source[8:28] and begin[36:] == source[36:]
    end = next(e for e in events if event_type(e) == oe.EVENT_DRAG_END)
    real_release = next(e for e in events if event_type(e) == MOUSEBUTTONUP)
    assert end[8:] == real_release[8:]
    click = next(e for e in events if event_type(e) == oe.EVENT_CLICK)
    assert click[8:] == real_release[8:]


def test_long_click_begin_is_zero_filled_and_after_the_timeout(window):
    events = run_scenario(window, press(*P) + [WaitFor(oe.EVENT_LONG_CLICK_BEGIN)] + release(), timeout=150)
    begin = next(e for e in events if event_type(e) == oe.EVENT_LONG_CLICK_BEGIN)
    real_press = next(e for e in events if event_type(e) == MOUSEBUTTONDOWN)
    assert begin[8:20] == bytes(12) and begin[28:] == bytes(28)
    assert struct.unpack_from("<ii", begin, 20) == P
    # SDL stamps pushed events: the begin was pushed after more than the timeout since the press.
    stamp = lambda data: struct.unpack_from("<I", data, 4)[0]  # noqa: E731
    assert stamp(begin) - stamp(real_press) > 150


# With the engine's real time set by hand, a hold lasts exactly what the test says, so the
# timeout's boundary is exact. The press comes long after the manager was made: the hold is timed
# from the press. Pushed events leave SDL's button state released, so no long click can start.
@pytest.mark.parametrize("hold, expected", [(0, [("CLICK", *P)]), (49, [("CLICK", *P)]), (50, []), (51, [])],
                         ids=["held 0 ms", "held 49 ms", "held 50 ms", "held 51 ms"])
def test_a_click_is_a_release_sooner_than_the_timeout(window, manual_clock, hold, expected):
    steps = [Call(lambda: manual_clock.advance(LONG)), pushed(MOUSEBUTTONDOWN, *P),
             Call(lambda: manual_clock.advance(hold)), pushed(MOUSEBUTTONUP, *P)]
    assert engine_events(run_scenario(window, steps, timeout=50)) == expected


# Real input holds the button. The event manager looks for a long click in the frame after the
# time moved, before the release is even sent.
@pytest.mark.parametrize("hold, expected", [(50, []), (51, [("LONG_CLICK_BEGIN", *P), ("LONG_CLICK_END", *P)])],
                         ids=["held 50 ms", "held 51 ms"])
def test_a_long_click_begins_only_once_the_hold_is_past_the_timeout(window, manual_clock, hold, expected):
    steps = press(*P) + [Call(lambda: manual_clock.advance(hold))] + release()
    assert engine_events(run_scenario(window, steps, timeout=50)) == expected


def consume_first(type_):
    consumed = []

    def consume(data):
        if event_type(data) != type_ or consumed:
            return False
        consumed.append(data)
        return True
    return consume


class TestConsumedEvents:
    def test_consumed_release_resets_the_gesture_without_end_event(self, window):
        # The real release is consumed; a second release at the press point then finds no press.
        steps = press(*P) + [moved(150, 100)] + release() + [pushed(MOUSEBUTTONUP, *P)]
        events = run_scenario(window, steps, consume=consume_first(MOUSEBUTTONUP))
        assert engine_events(events) == [("DRAG_BEGIN", 150, 100, 50, 0)]

    def test_consumed_press_is_not_recorded(self, window):
        # The button is held, but with no recorded press a far motion starts no drag.
        events = run_scenario(window, press(*P) + [moved(150, 100)] + release(),
                              consume=consume_first(MOUSEBUTTONDOWN))
        assert engine_events(events) == []


class FrameRecorder(Recorder):
    """Records, beside each event, the frame in which it was offered."""

    def __init__(self, manager):
        super().__init__(manager)
        self.frames = []
        self.scenario = None

    def handleEvent_(self, window, event):
        self.frames.append(self.scenario.frames)
        return super().handleEvent_(window, event)


def frames_of_delivery(window, steps):
    manager = window.create(oe.EventManager)
    manager.longClickTimeout = LONG
    recorder = manager.create(FrameRecorder)
    scenario = recorder.scenario = Scenario(window, recorder, steps)
    scenario.run()
    return [(frame, event_type(data)) for frame, data in zip(recorder.frames, recorder.events)]


class TestFrameOfDelivery:
    @pytest.mark.parametrize("steps, cause, gesture", [
        ([pushed(MOUSEBUTTONDOWN, *P), pushed(MOUSEBUTTONUP, *P)], MOUSEBUTTONUP, oe.EVENT_CLICK),
        (press(*P) + [moved(150, 100)] + release(), 0x400, oe.EVENT_DRAG_BEGIN),
        (press(*P) + [moved(150, 100)] + release(), MOUSEBUTTONUP, oe.EVENT_DRAG_END),
    ], ids=["click", "drag begin", "drag end"])
    def test_a_gesture_reaches_listeners_in_the_frame_of_its_cause(self, window, steps, cause, gesture):
        delivered = frames_of_delivery(window, steps)
        gesture_frame = next(frame for frame, type_ in delivered if type_ == gesture)
        cause_frames = [frame for frame, type_ in delivered if type_ == cause]
        assert gesture_frame in cause_frames, delivered

    def test_a_listener_pushing_an_event_for_every_event_cannot_spin_the_frame(self, window):
        manager = window.create(oe.EventManager)
        seen_per_frame = {}

        class Echo(Recorder):
            def handleEvent_(self, window_arg, event):
                seen_per_frame[frames[0]] = seen_per_frame.get(frames[0], 0) + 1
                # An engine event type: the same-frame drain takes those.
                echo = bytearray(memoryview(event))
                echo[0:4] = struct.pack("<I", oe.EVENT_CLICK)
                push(bytes(echo))
                return False

        manager.create(Echo)
        frames = [0]

        def each_frame(frame):
            frames[0] = frame + 1
            if frame == 1:
                push(button(MOUSEBUTTONDOWN, *P))
                push(button(MOUSEBUTTONUP, *P))

        run_frames(window, 6, each_frame)
        # Every frame ended; each echo waits for the next frame, so the chain stays level instead
        # of running away within one frame.
        counts = [seen_per_frame[frame] for frame in sorted(seen_per_frame)]
        assert len(counts) == 6 and counts[-1] == counts[-2] == counts[-3], counts
