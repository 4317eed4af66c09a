"""The event manager's own handling: its properties, closing on quit and Escape, resizing, touch."""
import re

import pytest

import omraengine as oe
from input_driver import (ESCAPE, FINGERDOWN, KEYDOWN, QUIT, TOUCH_MOUSE_ID, Call, Push, Recorder, Scenario, deliver,
                          event_type, finger_down, key_down, motion, quit_request, resized, window_id)
from support import SMALL


def with_recorder(window, consume=lambda data: False):
    """An event manager with an older listener that consumes what `consume` accepts, and the newest
    listener that records everything and consumes nothing."""
    manager = window.create(oe.EventManager)

    class Consumer(oe.EventListener_):
        def handleEvent_(self, window_arg, event):
            return consume(bytes(memoryview(event)))

    manager.create(Consumer)
    return manager, manager.create(Recorder)


class TestProperties:
    def test_defaults(self, window):
        manager = window.create(oe.EventManager)
        assert (manager.maxDistanceForClick, manager.longClickTimeout) == (20.0, 500)
        assert (manager.lastMotionWasTouch, manager.lastTouchID) == (False, 0)
        assert manager.window is window and window.getElements() == [manager]
        window.run(0)

    def test_assignment_and_argument_types(self, window):
        manager = window.create(oe.EventManager)
        manager.maxDistanceForClick = 25
        manager.longClickTimeout = 50
        manager.lastMotionWasTouch = True
        manager.lastTouchID = -(2 ** 63)
        assert (manager.maxDistanceForClick, manager.longClickTimeout) == (25.0, 50)
        assert (manager.lastMotionWasTouch, manager.lastTouchID) == (True, -(2 ** 63))
        for name, value in (("longClickTimeout", 2.5), ("lastTouchID", 2 ** 63), ("maxDistanceForClick", "20")):
            with pytest.raises(TypeError, match=re.escape("(): incompatible function arguments.")):
                setattr(manager, name, value)
        window.run(0)


class TestClosing:
    @pytest.mark.parametrize("event, consumed, closes", [
        (key_down(ESCAPE), False, True),
        (key_down(ESCAPE), True, False),
        (key_down(ord("a")), False, False),
        (quit_request(), False, True),
        (quit_request(), True, True),
    ], ids=["escape", "consumed escape", "other key", "quit", "consumed quit"])
    def test_quit_always_closes_and_escape_only_when_not_consumed(self, window, event, consumed, closes):
        manager, recorder = with_recorder(window, lambda data: consumed and event_type(data) in (KEYDOWN, QUIT))
        scenario = deliver(window, recorder, [event])
        assert scenario.finished is not closes


class TestResize:
    def test_resize_of_this_window_resizes_window_and_scene(self, window):
        manager, recorder = with_recorder(window, lambda data: True)
        seen = {}

        def snapshot():
            seen["size"] = window.windowSize
            seen["scene"] = window.captureFrame()[0]

        Scenario(window, recorder, [Push(resized(window_id(window), 200, 150)), Call(lambda: None),
                                    Call(snapshot)]).run()
        assert seen == {"size": oe.iVec2(200, 150), "scene": oe.iVec2(200, 150)}

    def test_resize_beyond_what_opengl_draws_into_clamps_the_scene_and_the_loop_goes_on(self, window):
        manager, recorder = with_recorder(window)
        seen = {}

        def snapshot():
            seen["size"] = window.windowSize
            seen["scene"] = window.captureFrame()[0]
            # The widest scene is the limit a script's resize is checked against.
            with pytest.raises(ValueError) as refused:
                window.windowSize = oe.iVec2(seen["scene"].x + 1, 10)
            seen["limit"] = str(refused.value)

        scenario = Scenario(window, recorder, [Push(resized(window_id(window), 20000, 10)), Call(lambda: None),
                                               Call(snapshot)])
        scenario.run()
        assert scenario.finished
        # The SDL window keeps a size OpenGL can draw into; the scene is as wide as OpenGL allows.
        assert seen["size"] == SMALL
        assert seen["scene"].y == 10 and 1 <= seen["scene"].x < 20000
        assert seen["limit"].startswith(f"Window size {seen['scene'].x + 1}x10 is outside 1..{seen['scene'].x},")

    def test_resize_of_another_window_is_ignored(self, window):
        manager, recorder = with_recorder(window)
        seen = []
        Scenario(window, recorder, [Push(resized(window_id(window) + 1000, 200, 150)),
                                    Call(lambda: seen.append(window.windowSize))]).run()
        assert seen == [SMALL]


class TestTouch:
    def test_finger_press_records_its_device_even_when_consumed(self, window):
        manager, recorder = with_recorder(window, lambda data: event_type(data) == FINGERDOWN)
        deliver(window, recorder, [finger_down(-5)])
        assert manager.lastTouchID == -5

    def test_motion_tells_whether_it_came_from_touch(self, window):
        manager, recorder = with_recorder(window)
        seen = []
        Scenario(window, recorder, [Push(motion(10, 10, which=TOUCH_MOUSE_ID)),
                                    Call(lambda: seen.append(manager.lastMotionWasTouch)),
                                    Push(motion(11, 10)), Call(lambda: seen.append(manager.lastMotionWasTouch))]).run()
        assert seen == [True, False]
