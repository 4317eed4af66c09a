"""The pytest session's private display: run without DISPLAY, it starts one only for tests that
need it and stops it only after the engine has let go of its connection."""
import os
import pathlib
import re
import subprocess
import sys
import time

import pytest

# Each case runs its own pytest session without DISPLAY; this one needs none itself.
pytestmark = pytest.mark.no_display

ROOT = pathlib.Path(__file__).resolve().parent.parent

# The engine keeps its X connection for as long as a Context lives: here until the interpreter
# ends, after the session is over.
KEEPS_THE_ENGINE_OPEN = """
import os
import pathlib

import omraengine as oe

kept = []

def test_a_window_draws(context):
    window = oe.Window_(oe.iVec2(64, 48))
    window.run(1)
    kept.extend([context, window])
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            name, fields = stat.read_text().rsplit(")", 1)
        except OSError:
            continue
        if name.endswith("(Xvfb") and int(fields.split()[1]) == os.getpid():
            print("server", stat.parent.name)
"""

NEEDS_NO_DISPLAY = """
import os
import pytest

pytestmark = pytest.mark.no_display

def test_no_server_was_started():
    assert "DISPLAY" not in os.environ
"""


def process_exists(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def run_session(tmp_path, source):
    (tmp_path / "test_case.py").write_text(source)
    env = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
    env["PYTHONPATH"] = os.pathsep.join([str(ROOT / "tests"), *sys.path])
    # The repository's conftest comes in as a plugin: the case file lives outside tests/.
    return subprocess.run([sys.executable, "-m", "pytest", "-q", "-s", "-p", "conftest", "-p", "no:cacheprovider",
                           "--rootdir", str(tmp_path), str(tmp_path / "test_case.py")],
                          capture_output=True, text=True, env=env, cwd=tmp_path)


def test_session_ends_cleanly_while_the_engine_still_holds_the_display(tmp_path):
    result = run_session(tmp_path, KEEPS_THE_ENGINE_OPEN)
    output = result.stdout + result.stderr
    assert result.returncode == 0, output
    assert "XIO" not in output
    # The server did not outlive the session (it is signalled when the session's process has
    # ended, so it may take a moment).
    server = int(re.search(r"server (\d+)", output).group(1))
    for _ in range(200):
        if not process_exists(server):
            break
        time.sleep(0.05)
    assert not process_exists(server)


def test_tests_that_need_no_display_start_none(tmp_path):
    result = run_session(tmp_path, NEEDS_NO_DISPLAY)
    assert result.returncode == 0, result.stdout + result.stderr
