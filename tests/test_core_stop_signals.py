"""The process stays stoppable: SIGTERM and Ctrl+C (SIGINT) end a running main loop as a quit
request, a second one while the first waits for the frame to end does what the signal does
outside the loop, and outside the loop they do what they do in any Python program (SIGTERM ends
the process, SIGINT raises KeyboardInterrupt). Each case runs in a child process of its own."""
import os
import pathlib
import signal
import subprocess
import sys
import textwrap

import pytest

TIMEOUT = 60

PRELUDE = textwrap.dedent("""
    import os, signal, sys
    import omraengine as oe
    from support import run_frames
    context = oe.Context()
""")


def default_interrupt_handling():
    # A shell starts background jobs with SIGINT ignored, and Python keeps an ignored SIGINT
    # ignored: give each child the disposition of a program started from a terminal.
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def run_child(body):
    return subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(body)], capture_output=True, text=True,
                          timeout=TIMEOUT, preexec_fn=default_interrupt_handling)


@pytest.fixture(autouse=True)
def support_on_path(monkeypatch):
    tests = str(pathlib.Path(__file__).resolve().parent)
    monkeypatch.setenv("PYTHONPATH", os.pathsep.join(filter(None, [tests, os.environ.get("PYTHONPATH")])))


def test_sigterm_outside_the_loop_ends_the_process():
    child = run_child("""
        os.kill(os.getpid(), signal.SIGTERM)
        print("still alive", flush=True)
    """)
    assert child.returncode == -signal.SIGTERM
    assert "still alive" not in child.stdout


def test_sigint_outside_the_loop_raises_keyboard_interrupt():
    child = run_child("""
        try:
            os.kill(os.getpid(), signal.SIGINT)
            print("no interrupt", flush=True)
        except KeyboardInterrupt:
            print("interrupted", flush=True)
    """)
    assert child.stdout.split() == ["interrupted"]


@pytest.mark.parametrize("name", ["SIGTERM", "SIGINT"])
def test_a_signal_ends_the_running_loop_as_a_quit_request(name):
    # Sent in frame 2, it ends the loop before frame 3 begins; without it the loop would run
    # its 30 frames. Afterwards the previous handling is back: SIGTERM ends the process.
    child = run_child(f"""
        window = oe.Window_(oe.iVec2(320, 240))
        frames = []

        def each_frame(index):
            frames.append(index)
            if index == 2:
                os.kill(os.getpid(), signal.{name})

        try:
            run_frames(window, 30, each_frame)
            print("returned after", len(frames), "frames", flush=True)
        except BaseException as error:
            print("raised", type(error).__name__, flush=True)
        os.kill(os.getpid(), signal.SIGTERM)
        print("still alive", flush=True)
    """)
    assert child.stdout.splitlines() == ["returned after 3 frames"]
    assert "Requested close" in child.stderr
    assert child.returncode == -signal.SIGTERM


def test_sigint_from_another_thread_ends_a_loop_that_calls_no_script_code():
    # No callback runs Python in this loop, so the timer's thread only runs when the loop lets
    # it; it sends SIGINT once the loop has stepped. The bound on the steps is far beyond what
    # the outer timeout allows, so a loop that never notices the signal fails the test.
    child = run_child("""
        import threading, time
        window = oe.Window_(oe.iVec2(320, 240))

        def interrupt_once_running():
            while window.simulationStep == 0:
                time.sleep(0.01)
            os.kill(os.getpid(), signal.SIGINT)

        threading.Timer(0.05, interrupt_once_running).start()
        bound = 1_000_000
        window.run(bound)
        print("returned before the bound:", window.simulationStep < bound, flush=True)
    """)
    assert child.stdout.splitlines() == ["returned before the bound: True"]
    assert "Requested close" in child.stderr


# (signal, what the script set before the loop, expected stdout, expected return code). The
# second signal does what the signal did before the loop: Python's handling of SIGINT raises
# KeyboardInterrupt where the main thread is stuck, and the loop ends by that exception; the
# default actions end the process.
SECOND_SIGNAL = {
    "SIGINT, Python's handler": ("SIGINT", "", ["first noted", "KeyboardInterrupt",
                                               "SIGINT afterwards: default_int_handler"], 0),
    "SIGINT, default action": ("SIGINT", "signal.signal(signal.SIGINT, signal.SIG_DFL)", ["first noted"],
                               -signal.SIGINT),
    "SIGTERM, default action": ("SIGTERM", "", ["first noted"], -signal.SIGTERM),
}


@pytest.mark.parametrize("case", sorted(SECOND_SIGNAL))
def test_a_second_signal_ends_a_frame_that_never_ends(case):
    # The second frame never ends: its callback waits for ever. Another thread sends the signal
    # to itself, where it is handled before the call returns, so the first has certainly been
    # noted when the second comes; the loop only ever sees the first at the end of a frame.
    name, before, stdout, returncode = SECOND_SIGNAL[case]
    child = run_child(f"""
        import threading, time
        {before}
        window = oe.Window_(oe.iVec2(320, 240))

        def send_twice():
            signal.pthread_kill(threading.get_ident(), signal.{name})
            print("first noted", flush=True)
            signal.pthread_kill(threading.get_ident(), signal.{name})

        def each_frame(index):
            if index == 1:
                threading.Thread(target=send_twice).start()
                while True:
                    time.sleep(0.01)

        try:
            run_frames(window, 30, each_frame)
            print("returned", flush=True)
        except KeyboardInterrupt:
            print("KeyboardInterrupt", flush=True)
        print("SIGINT afterwards:", signal.getsignal(signal.SIGINT).__name__, flush=True)
    """)
    assert child.stdout.splitlines() == stdout
    assert child.returncode == returncode
    if returncode == 0:
        assert "Closing window" in child.stderr
