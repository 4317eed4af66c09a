"""Engine context: initialisation hints, display queries, and overlapping Context objects."""
import ctypes
import os
import subprocess
import sys

import pytest

import omraengine as oe


def run_script(script, **env):
    environment = dict(os.environ, **env)
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True, env=environment)


HINT_SCRIPT = """
import ctypes, omraengine as oe
sdl = ctypes.CDLL("libSDL2-2.0.so.0")
sdl.SDL_GetHint.restype = ctypes.c_char_p
c = oe.Context()
print(sdl.SDL_GetHint(b"SDL_WINDOWS_DPI_AWARENESS").decode())
"""


@pytest.mark.parametrize("preset, expected", [(None, "permonitorv2"), ("unaware", "unaware"), ("system", "system")])
def test_dpi_hint_is_set_only_when_unset(preset, expected):
    env = {} if preset is None else {"SDL_WINDOWS_DPI_AWARENESS": preset}
    if preset is None:
        os.environ.pop("SDL_WINDOWS_DPI_AWARENESS", None)
    assert run_script(HINT_SCRIPT, **env).stdout.strip() == expected


def test_display_rect_of_the_desktop(context):
    rect = oe.Context.getDisplayRect()
    assert (rect.x, rect.y) == (0, 0)
    assert rect.z > 0 and rect.w > 0
    assert oe.Context.getDisplayRect(index=0) == rect


def test_display_rect_of_a_missing_display_is_refused(context):
    with pytest.raises(ValueError, match="^Invalid display index 7: "):
        oe.Context.getDisplayRect(7)


def test_overlapping_contexts_shut_the_engine_down_with_the_last():
    script = ("import omraengine as oe\n"
              "first = oe.Context()\nsecond = oe.Context()\nw = oe.Window_(oe.iVec2(64, 64))\n"
              "del first\nw.run(1)\nprint('ran', w.simulationTime)\ndel second\n")
    result = run_script(script)
    assert result.stdout.strip() == "ran 16"
    assert result.stderr.count("INFO: Initializing Omra Engine") == 2
    assert result.stderr.count("INFO: Shutting down Omra Engine") == 1


def test_destroying_the_context_of_a_window_that_never_ran_deletes_the_shared_context():
    script = ("import omraengine as oe\n"
              "c = oe.Context()\nw = oe.Window_(oe.iVec2(64, 64))\ndel c\n"
              "c = oe.Context()\nw2 = oe.Window_(oe.iVec2(64, 64))\nw2.run(1)\nprint(w2.captureFrame()[0])\n")
    assert run_script(script).stdout.strip() == "ivec2(64, 64)"


def test_many_overlapping_contexts_keep_the_engine_initialised():
    # SDL counts its initialisations in a byte: a Context that initialised SDL again while
    # another lived would wrap that count after 255 of them and leave video shut.
    script = ("import omraengine as oe\n"
              "contexts = [oe.Context() for _ in range(256)]\n"
              "w = oe.Window_(oe.iVec2(64, 64))\nw.run(1)\nprint('ran', w.simulationTime)\n"
              "del contexts[:]\n")
    result = run_script(script)
    assert result.stdout.strip() == "ran 16"
    assert result.stderr.count("INFO: Shutting down Omra Engine") == 1
