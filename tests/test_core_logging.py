"""The engine's log: every line goes through one handler with a level, so that a game can raise
the threshold, silence the engine or send its lines to Python's logging, with the same texts."""
import logging
import subprocess
import sys
import textwrap

import pytest

import omraengine as oe

INFO = logging.INFO


@pytest.fixture
def lines():
    """Records what reaches a script handler; the default output and level come back after."""
    received = []
    oe.setLogHandler(lambda level, text: received.append((level, text)))
    yield received
    oe.setLogHandler(None)
    oe.setLogLevel(INFO)


def run_script(body):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(body)], capture_output=True, text=True,
                          timeout=120, check=True)


def test_a_handler_receives_each_line_with_its_level(lines):
    from support import SMALL, run_frames

    context = oe.Context()
    run_frames(oe.Window_(SMALL), 1)
    assert lines == [(INFO, "Initializing Omra Engine"), (INFO, "Creating window"), (INFO, "Running"),
                     (INFO, "Requested close"), (INFO, "Closing window")]
    del context


@pytest.mark.parametrize("threshold, expected", [
    (logging.DEBUG, ["Initializing Omra Engine"]),
    (INFO, ["Initializing Omra Engine"]),
    (logging.WARNING, []),
    (logging.CRITICAL + 1, []),
])
def test_lines_below_the_level_are_dropped(lines, threshold, expected):
    oe.setLogLevel(threshold)
    assert oe.getLogLevel() == threshold
    context = oe.Context()
    assert [text for _, text in lines] == expected
    del context


def test_the_default_output_keeps_the_engine_texts():
    result = run_script("""
        import omraengine as oe
        context = oe.Context()
        del context
        """)
    assert result.stderr.splitlines() == ["INFO: Initializing Omra Engine", "INFO: Shutting down Omra Engine"]


def test_a_game_can_silence_the_engine():
    result = run_script("""
        import logging
        import omraengine as oe
        oe.setLogLevel(logging.CRITICAL + 1)
        context = oe.Context()
        del context
        """)
    assert result.stderr == ""


def test_lines_reach_python_logging():
    result = run_script("""
        import logging
        import omraengine as oe
        logging.basicConfig(level=logging.INFO, format="%(name)s %(levelname)s %(message)s")
        oe.setLogHandler(logging.getLogger("omraengine").log)
        context = oe.Context()
        del context
        """)
    assert result.stderr.splitlines() == ["omraengine INFO Initializing Omra Engine",
                                          "omraengine INFO Shutting down Omra Engine"]


def test_none_gives_the_default_output_back():
    result = run_script("""
        import omraengine as oe
        oe.setLogHandler(lambda level, text: None)
        oe.Context()
        oe.setLogHandler(None)
        oe.Context()
        """)
    assert result.stderr.splitlines() == ["INFO: Initializing Omra Engine", "INFO: Shutting down Omra Engine"]


def test_a_failing_handler_is_reported_and_the_engine_goes_on():
    result = run_script("""
        import omraengine as oe
        def broken(level, text):
            raise ValueError("handler failed on " + text)
        oe.setLogHandler(broken)
        context = oe.Context()
        print("still running")
        """)
    assert result.stdout == "still running\n"
    assert "Exception ignored in: 'omraengine log handler'" in result.stderr
    assert "ValueError: handler failed on Initializing Omra Engine" in result.stderr


def test_a_line_logged_inside_the_handler_goes_to_the_default_output():
    # The handler makes a context, which logs: that line must not call the handler again.
    result = run_script("""
        import omraengine as oe
        got = []
        def nested(level, text):
            got.append(text)
            if len(got) == 1:
                oe.Context()
        oe.setLogHandler(nested)
        context = oe.Context()
        print(got)
        """)
    assert result.stdout == "['Initializing Omra Engine']\n"
    assert result.stderr.splitlines()[0] == "INFO: Initializing Omra Engine"


def test_a_handler_that_replaces_itself_while_it_runs():
    result = run_script("""
        import omraengine as oe
        got = []
        def once(level, text):
            oe.setLogHandler(lambda level, text: got.append("second: " + text))
            got.append("first: " + text)
        oe.setLogHandler(once)
        first = oe.Context()
        second = oe.Context()
        print(got)
        """)
    assert result.stdout == "['first: Initializing Omra Engine', 'second: Initializing Omra Engine']\n"


def test_a_handler_still_set_at_exit_does_not_outlive_the_interpreter():
    # The last context closes after the interpreter has begun to shut down: its line falls back
    # to the default output instead of calling into a finalised interpreter.
    result = run_script("""
        import omraengine as oe
        got = []
        oe.setLogHandler(lambda level, text: got.append(text))
        context = oe.Context()
        """)
    assert result.stderr.splitlines() == ["INFO: Shutting down Omra Engine"]
