"""Event listeners: dispatch order and consumption, activation, deletion, the SDL_Event buffer."""
import gc
import re
import struct
import weakref

import pytest

import omraengine as oe
from input_driver import ESCAPE, KEYDOWN, SDL, Call, Push, Recorder, Scenario, _event, deliver, event_type, key_down
from support import run_frames

# An SDL user event of the tests' own, which the engine's own handling ignores.
MARK = SDL.SDL_RegisterEvents(1)
CLOSED = "This window is closed: its main loop has ended and its SDL window no longer exists"


def mark(number):
    return _event(MARK, [("i", 20, number)])


def number(data):
    return struct.unpack_from("<i", data, 20)[0]


class Named(oe.EventListener_):
    """Logs its name for every marked event and answers `result`."""

    def __init__(self, manager, name, log, result=False):
        super().__init__(manager)
        self.name, self.log, self.result = name, log, result

    def handleEvent_(self, window, event):
        data = bytes(memoryview(event))
        if event_type(data) == MARK:
            self.log.append((self.name, number(data)))
        return self.result


class Silent(oe.EventListener_):
    pass


def setup(window, *results):
    """An event manager with one Named listener per result ("A" oldest), and the newest recorder."""
    manager = window.create(oe.EventManager)
    log = []
    listeners = [manager.create(Named, chr(ord("A") + i), log, result) for i, result in enumerate(results)]
    return manager, listeners, log, manager.create(Recorder)


class TestModuleSurface:
    def test_engine_event_types_are_seven_consecutive_sdl_user_events(self):
        values = [oe.EVENT_CLICK, oe.EVENT_LONG_CLICK_BEGIN, oe.EVENT_LONG_CLICK_MOTION, oe.EVENT_LONG_CLICK_END,
                  oe.EVENT_DRAG_BEGIN, oe.EVENT_DRAG_MOTION, oe.EVENT_DRAG_END]
        assert values == list(range(0x8000, 0x8007))
        assert MARK > oe.EVENT_DRAG_END

    def test_class_hierarchy(self):
        assert issubclass(oe.EventListener_, oe.ManagedElement)
        assert issubclass(oe.EventManager, oe.Component) and issubclass(oe.EventManager, oe.Manager)

    def test_sdl_event_has_no_constructor(self):
        with pytest.raises(TypeError, match="^omraengine.SDL_Event: No constructor defined!$"):
            oe.SDL_Event()


class TestDispatch:
    def test_newest_listener_first(self, window):
        manager, _, log, recorder = setup(window, False, False)
        deliver(window, recorder, [mark(1), mark(2)])
        assert log == [("B", 1), ("A", 1), ("B", 2), ("A", 2)]

    @pytest.mark.parametrize("result, consumed", [
        (True, True), (1, True), (2.5, True), (False, False), (None, False), (0, False),
    ])
    def test_result_of_handle_event_decides_consumption(self, window, result, consumed):
        manager, _, log, recorder = setup(window, False, result)
        deliver(window, recorder, [mark(1)])
        assert log == ([("B", 1)] if consumed else [("B", 1), ("A", 1)])

    def test_result_without_numeric_truth_value_ends_run(self, window):
        # A string has no numeric truth value, so the binding layer cannot make it a bool.
        manager, _, log, recorder = setup(window, "yes")
        with pytest.raises(RuntimeError, match=re.escape("Unable to cast Python instance of type <class 'str'> to C++ type 'bool'") + "$"):
            deliver(window, recorder, [mark(1)])
        with pytest.raises(RuntimeError, match=re.escape(CLOSED)):
            window.getSDLWindow()

    def test_inactive_listener_is_skipped_until_reactivated(self, window):
        manager, (a, b), log, recorder = setup(window, False, True)
        b.active = False
        Scenario(window, recorder, [Push(mark(1)), Call(lambda: setattr(b, "active", True)), Push(mark(2))]).run()
        assert log == [("A", 1), ("B", 2)]

    def test_listener_without_handle_event_consumes_nothing(self, window):
        manager = window.create(oe.EventManager)
        log = []
        manager.create(Named, "A", log)
        manager.create(Silent)
        manager.create(oe.EventListener_)
        recorder = manager.create(Recorder)
        scenario = deliver(window, recorder, [mark(1), key_down(ESCAPE)])
        assert log == [("A", 1)]
        assert not scenario.finished  # Escape reached the engine and closed the window

    def test_listener_gets_the_window_and_a_writable_copy_of_the_event(self, window):
        manager = window.create(oe.EventManager)
        received = []

        class Inspector(oe.EventListener_):
            def handleEvent_(self, window_arg, event):
                view = memoryview(event)
                received.append((window_arg, type(event), view.nbytes, view.format, view.itemsize, view.ndim,
                                 view.shape, view.strides, view.readonly, bytes(view)))
                view[0:4] = bytes(4)  # only this copy changes
                return False

        older = manager.create(Recorder)
        manager.create(Inspector)
        scenario = deliver(window, manager.create(Recorder), [key_down(ESCAPE)])
        key = next(entry for entry in received if entry[9] == key_down(ESCAPE)[:4] + entry[9][4:8] + key_down(ESCAPE)[8:])
        assert key[0] is window and key[1] is oe.SDL_Event
        assert key[2:9] == (56, "B", 1, 1, (56,), (1,), False)
        assert struct.unpack_from("<I", key[9], 0)[0] == KEYDOWN
        # The older listener and the engine still saw a key press: Escape closed the window.
        assert key[9] in older.events
        assert not scenario.finished

    def test_listener_created_during_dispatch_receives_from_the_next_event(self, window):
        manager, _, log, recorder = setup(window)

        class Spawner(oe.EventListener_):
            def handleEvent_(self, window_arg, event):
                if event_type(bytes(memoryview(event))) == MARK and not manager_has_late[0]:
                    manager_has_late[0] = True
                    manager.createAt(Named, 0, "late", log)
                return False

        manager_has_late = [False]
        manager.create(Spawner)
        deliver(window, manager.create(Recorder), [mark(1), mark(2)])
        assert log == [("late", 2)]

    def test_listener_deleted_during_dispatch_receives_nothing_more(self, window):
        manager, (a,), log, _ = setup(window, False)

        class Deleter(oe.EventListener_):
            def handleEvent_(self, window_arg, event):
                if event_type(bytes(memoryview(event))) == MARK:
                    a.delete()
                return False

        manager.create(Deleter)
        deliver(window, manager.create(Recorder), [mark(1)])
        assert log == [] and a.isDeleted()

    def test_listener_constructed_directly_receives_nothing(self, window):
        manager, _, log, recorder = setup(window)
        stray = Named(manager, "stray", log)
        deliver(window, recorder, [mark(1)])
        assert log == [] and stray.manager is manager

    def test_exception_in_handle_event_ends_run(self, window):
        manager = window.create(oe.EventManager)

        class Failing(oe.EventListener_):
            def handleEvent_(self, window_arg, event):
                if event_type(bytes(memoryview(event))) == MARK:
                    raise ValueError("listener failed")
                return False

        manager.create(Failing)
        with pytest.raises(ValueError, match="^listener failed$"):
            deliver(window, manager.create(Recorder), [mark(1)])
        with pytest.raises(RuntimeError, match=re.escape(CLOSED)):
            window.getSDLWindow()


@pytest.fixture
def listener(window):
    manager = window.create(oe.EventManager)
    yield manager.create(Silent)
    # Ending the window through its loop hands the shared GL context on cleanly to the next test.
    window.run(0)


class TestActivation:
    def test_every_assignment_broadcasts_on_set_active(self, listener):
        seen = []
        listener.onSetActive.bind(lambda: seen.append(listener.active))
        for value in (True, True, False, False, True):
            listener.active = value
        assert seen == [True, True, False, False, True]

    def test_delegate_is_the_listeners_own_and_keeps_it_alive(self, listener):
        own = listener.manager.create(Silent)
        delegate = own.onSetActive
        seen = []
        delegate.bind(lambda: seen.append(1))
        own.active = False
        assert seen == [1]
        alive = weakref.ref(own)
        own.delete()
        del own
        gc.collect()
        assert alive() is not None
        del delegate
        gc.collect()
        assert alive() is None

    def test_delete_releases_callbacks_and_refuses_new_ones(self, listener):
        manager = listener.manager

        class Callback:
            calls = 0

            def __call__(self):
                Callback.calls += 1

        callback = Callback()
        released = weakref.ref(callback)
        listener.onSetActive.bind(callback)
        del callback
        listener.delete()
        gc.collect()
        assert released() is None
        listener.onSetActive.bind(Callback())
        listener.active = False
        assert Callback.calls == 0
        assert listener.isDeleted() and manager.getElements() == []

    def test_callback_whose_release_deletes_the_listener(self, listener):
        manager = listener.manager

        class DeletesOnRelease:
            def __init__(self, owner):
                self.owner = owner

            def __call__(self):
                pass

            def __del__(self):
                self.owner.delete()

        listener.onSetActive.bind(DeletesOnRelease(listener))
        listener.delete()
        assert listener.isDeleted() and manager.getElements() == []


def test_listener_window_and_manager(window):
    manager = window.create(oe.EventManager)
    listener = manager.create(Silent)
    assert listener.manager is manager and listener.window is window and manager.window is window
    run_frames(window, 1)
