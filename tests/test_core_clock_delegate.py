"""Clock, Chrono and Delegate."""
import re

import pytest

import omraengine as oe
from support import assert_reads_sdl_ticks


class TestChrono:
    def test_zero_duration_is_over_at_once(self, context):
        chrono = oe.Chrono(0)
        assert not chrono.isStillRunning()
        assert chrono.getRemainingTime() == 0
        assert chrono.getPercentageElapsed() == 1.0

    @pytest.mark.parametrize("duration", [-5, -1, -2147483647, -2147483648])
    def test_negative_duration_is_accepted_and_never_running(self, context, duration):
        chrono = oe.Chrono(duration)
        assert chrono.getTotalTime() == duration
        assert not chrono.isStillRunning()
        assert chrono.getRemainingTime() == 0
        assert chrono.getPercentageElapsed() == 1.0

    def test_longest_duration_is_running(self, context):
        chrono = oe.Chrono(2147483647)
        assert chrono.isStillRunning()
        assert 2147483647 - 1000 < chrono.getRemainingTime() <= 2147483647
        assert 0.0 <= chrono.getPercentageElapsed() < 1e-6

    def test_running_countdown_adds_up(self, context):
        start = oe.Clock.getAbsoluteTime()
        chrono = oe.Chrono(100000)
        elapsed = chrono.getElapsedTime()
        remaining = chrono.getRemainingTime()
        spent = oe.Clock.getAbsoluteTime() - start
        assert 0 <= elapsed <= spent
        assert 100000 - spent <= remaining <= 100000
        assert chrono.isStillRunning()
        assert 0.0 <= chrono.getPercentageElapsed() < 1.0

    def test_fraction_is_capped_and_elapsed_keeps_growing(self, context):
        chrono = oe.Chrono(1)
        begin = oe.Clock.getAbsoluteTime()
        while oe.Clock.getAbsoluteTime() - begin < 3:
            pass
        assert chrono.getPercentageElapsed() == 1.0
        assert chrono.getElapsedTime() >= 2
        assert chrono.getRemainingTime() == 0 and not chrono.isStillRunning()

    def test_reset_restarts_with_the_new_duration(self, context):
        chrono = oe.Chrono(0)
        start = oe.Clock.getAbsoluteTime()
        chrono.reset(200000)
        remaining = chrono.getRemainingTime()
        spent = oe.Clock.getAbsoluteTime() - start
        assert chrono.getTotalTime() == 200000
        assert chrono.isStillRunning()
        assert 200000 - spent <= remaining <= 200000

    def test_clock_is_not_constructible_and_counts_up(self, context):
        with pytest.raises(TypeError, match=re.escape("omraengine.Clock: No constructor defined!")):
            oe.Clock()
        assert_reads_sdl_ticks(oe.Clock.getAbsoluteTime)

    def test_a_manual_time_is_what_the_clock_and_countdowns_read(self, context, manual_clock):
        assert oe.Clock.getAbsoluteTime() == manual_clock.now
        chrono = oe.Chrono(100)
        manual_clock.advance(40)
        assert (chrono.getElapsedTime(), chrono.getRemainingTime()) == (40, 60)
        assert chrono.getPercentageElapsed() == pytest.approx(0.4)
        manual_clock.advance(60)
        assert not chrono.isStillRunning() and chrono.getElapsedTime() == 100
        with pytest.raises(ValueError, match="^The manual time cannot be negative$"):
            oe.Clock._setManualTime(-1)
        assert oe.Clock.getAbsoluteTime() == manual_clock.now
        oe.Clock._setManualTime(None)
        assert_reads_sdl_ticks(oe.Clock.getAbsoluteTime)


class TestDelegate:
    def test_broadcast_after_unbind_all_calls_nothing_whatever_the_arguments(self):
        calls = []
        d = oe.Delegate()
        d.bind(lambda *a: calls.append(a))
        d.unbindAll()
        d.broadcast(1, "two", None)
        assert calls == []
        d.bind(lambda *a: calls.append(a))
        d.broadcast(3)
        assert calls == [(3,)]

    def test_broadcast_calls_in_binding_order_with_the_arguments(self):
        calls = []
        d = oe.Delegate()
        d.bind(lambda *a: calls.append(("first", a)))
        d.bind(lambda *a: calls.append(("second", a)))
        d.broadcast(1, "x")
        assert calls == [("first", (1, "x")), ("second", (1, "x"))]

    def test_bound_twice_runs_twice_and_one_unbind_removes_both(self):
        calls = []
        f = lambda: calls.append(1)  # noqa: E731
        g = lambda: calls.append(2)  # noqa: E731
        d = oe.Delegate()
        d.bind(f)
        d.bind(g)
        d.bind(f)
        d.broadcast()
        assert calls == [1, 2, 1]
        d.unbind(f)
        calls.clear()
        d.broadcast()
        assert calls == [2]

    def test_unbind_uses_equality_of_bound_methods(self):
        class Listener:
            def __init__(self):
                self.count = 0

            def on(self):
                self.count += 1

        listener = Listener()
        d = oe.Delegate()
        d.bind(listener.on)
        d.unbind(listener.on)
        d.broadcast()
        assert listener.count == 0

    def test_type_error_names_the_callable(self):
        def needs_one(x):
            pass

        d = oe.Delegate()
        d.bind(needs_one)
        with pytest.raises(TypeError) as caught:
            d.broadcast()
        message = str(caught.value)
        assert message.startswith("Invalid broadcast arguments when calling callback " + str(needs_one) + "\n")
        assert "missing 1 required positional argument" in message

    def test_other_exceptions_propagate_unchanged_and_stop_the_broadcast(self):
        calls = []

        def fail():
            raise KeyError("k")

        d = oe.Delegate()
        d.bind(fail)
        d.bind(lambda: calls.append(1))
        with pytest.raises(KeyError, match="^'k'$"):
            d.broadcast()
        assert calls == []

    def test_callable_bound_during_broadcast_runs_in_the_same_broadcast(self):
        calls = []
        d = oe.Delegate()

        def binder():
            calls.append("binder")
            d.bind(lambda: calls.append("late"))

        d.bind(binder)
        d.broadcast()
        assert calls == ["binder", "late"]

    def test_unbind_all_during_broadcast_ends_it(self):
        calls = []
        d = oe.Delegate()
        d.bind(lambda: (calls.append(1), d.unbindAll()))
        d.bind(lambda: calls.append(2))
        d.broadcast()
        assert calls == [1]
        d.broadcast()
        assert calls == [1]

    def test_unbinding_an_earlier_entry_skips_the_next_one(self):
        calls = []
        d = oe.Delegate()
        first = lambda: calls.append("first")  # noqa: E731

        def second():
            calls.append("second")
            d.unbind(first)

        d.bind(first)
        d.bind(second)
        d.bind(lambda: calls.append("third"))
        d.broadcast()
        assert calls == ["first", "second"]

    @pytest.mark.parametrize("value", [None, 3, "text"])
    def test_bind_refuses_non_callables(self, value):
        with pytest.raises(TypeError, match=re.escape("bind(): incompatible function arguments.")):
            oe.Delegate().bind(value)


class Key:
    """A callable whose equality, which unbind calls, first acts on the delegate being walked."""

    def __init__(self, target, side_effect):
        self.target, self.side_effect = target, side_effect

    def __call__(self):
        pass

    def __eq__(self, other):
        effect, self.side_effect = self.side_effect, None
        if effect is not None:
            effect()
        return other is self.target

    __hash__ = object.__hash__


@pytest.mark.parametrize("side_effect, expected", [
    # Twenty bindings grow the list past its capacity while unbind compares.
    (lambda d, fns: [d.bind(fns["late"]) for _ in range(20)], ["a", "b"] + ["late"] * 20),
    (lambda d, fns: d.unbind(fns["b"]), ["a"]),
    (lambda d, fns: d.unbindAll(), []),
], ids=["binds", "unbinds another", "unbinds all"])
def test_unbind_survives_equality_that_changes_the_delegate(side_effect, expected):
    calls = []
    fns = {name: (lambda name=name: calls.append(name)) for name in ("a", "target", "b", "late")}
    d = oe.Delegate()
    for name in ("a", "target", "b"):
        d.bind(fns[name])
    d.unbind(Key(fns["target"], lambda: side_effect(d, fns)))
    d.broadcast()
    assert calls == expected
