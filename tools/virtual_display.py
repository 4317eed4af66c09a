"""A private Xvfb display for tests and headless demo runs.

Used by the test runner, the pytest session and the demo command when no DISPLAY is set.
"""
import contextlib
import os
import shutil
import subprocess
import time


def _free_display_number(first=90, last=200):
    for number in range(first, last):
        if not os.path.exists(f"/tmp/.X{number}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return number
    raise RuntimeError("no free X display number between :%d and :%d" % (first, last))


def _answers(display):
    probe = shutil.which("xdpyinfo") or shutil.which("xdotool")
    if probe is None:
        return os.path.exists(f"/tmp/.X11-unix/X{display[1:]}")
    args = [probe] if probe.endswith("xdpyinfo") else [probe, "getmouselocation"]
    env = dict(os.environ, DISPLAY=display)
    return subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


@contextlib.contextmanager
def virtual_display(size="1280x1024x24", timeout=10.0):
    """Yields a DISPLAY value: the current one if set, else a fresh Xvfb stopped on exit."""
    if os.environ.get("DISPLAY"):
        yield os.environ["DISPLAY"]
        return
    number = _free_display_number()
    display = f":{number}"
    # -noreset: by default the server regenerates whenever its last client disconnects, and a
    # connection attempted meanwhile fails (SDL then falls back to an off-screen video driver).
    server = subprocess.Popen(["Xvfb", display, "-screen", "0", size, "-nolisten", "tcp", "-noreset"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + timeout
        while not _answers(display):
            if server.poll() is not None:
                raise RuntimeError(f"Xvfb {display} exited with status {server.returncode}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"Xvfb {display} did not answer within {timeout} s")
            time.sleep(0.05)
        os.environ["DISPLAY"] = display
        yield display
    finally:
        os.environ.pop("DISPLAY", None)
        server.terminate()
        try:
            server.wait(timeout=5)
        except subprocess.TimeoutExpired:
            server.kill()
