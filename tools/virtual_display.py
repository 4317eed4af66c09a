"""A private Xvfb display for tests and headless demo runs.

Used by the test runner, the pytest session and the demo command when no DISPLAY is set.
"""
import contextlib
import ctypes
import os
import select
import signal
import subprocess
import time
from typing import Callable, Iterator

_PR_SET_PDEATHSIG = 1


def _die_with_parent() -> None:
    # Runs in the child before Xvfb starts: the kernel sends SIGTERM to the server when the
    # process that started it ends, which happens after that process's connections are closed.
    ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def _read_display_number(server: "subprocess.Popen[bytes]", read_end: int, timeout: float) -> int:
    """The number Xvfb writes to its -displayfd pipe once it accepts connections."""
    deadline = time.monotonic() + timeout
    text = b""
    while not text.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise RuntimeError(f"Xvfb did not report a display within {timeout} s")
        ready, _, _ = select.select([read_end], [], [], remaining)
        if not ready:
            continue
        chunk = os.read(read_end, 64)
        if not chunk:
            server.wait()
            raise RuntimeError(f"Xvfb exited with status {server.returncode} before reporting a display")
        text += chunk
    return int(text)


class VirtualDisplay:
    """A running Xvfb server; `name` is its DISPLAY value."""

    def __init__(self, size: str = "1280x1024x24", timeout: float = 10.0) -> None:
        read_end, write_end = os.pipe()
        try:
            # -displayfd: the server picks a free display number itself and reports it, so two
            # sessions starting at once never race for the same number.
            # -noreset: by default the server regenerates whenever its last client disconnects,
            # and a connection attempted meanwhile fails.
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=_die_with_parent)
        finally:
            os.close(write_end)
        try:
            self.name = f":{_read_display_number(self.server, read_end, timeout)}"
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)

    def stop(self) -> None:
        if self.server.poll() is not None:
            return
        self.server.terminate()
        try:
            self.server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()


@contextlib.contextmanager
def virtual_display(size: str = "1280x1024x24", timeout: float = 10.0,
                    still_in_use: Callable[[], bool] = lambda: False) -> Iterator[str]:
    """Yields a DISPLAY value: the current one if set, else a fresh Xvfb.

    The fresh server is stopped on exit, unless `still_in_use()` says a connection of this
    process is still open: stopping it then would end the process with an X I/O error at the
    connection's next use (its close, at the latest). Such a server stops when this process ends.
    """
    if os.environ.get("DISPLAY"):
        yield os.environ["DISPLAY"]
        return
    display = VirtualDisplay(size, timeout)
    os.environ["DISPLAY"] = display.name
    try:
        yield display.name
    finally:
        os.environ.pop("DISPLAY", None)
        if not still_in_use():
            display.stop()
