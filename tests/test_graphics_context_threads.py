"""The OpenGL context belongs to the thread that created the window: an engine call that needs
OpenGL made from another thread raises RuntimeError, before the main loop runs and while it runs
(the loop lets the script's other threads run between frames), and the process lives on. A GL
object dropped on another thread is deleted later, on the window's thread. Each case runs in a
child process of its own: without the check, OpenGL aborts the process."""
import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

from ui_support import FONT

TIMEOUT = 60
TESTS = pathlib.Path(__file__).resolve().parent
TEXTURE = str(TESTS.parent / "res" / "textures" / "terrain" / "grass.png")

OTHER_THREAD = ("OpenGL functions can only be called from the thread that created the window and runs its main loop: "
                "this call was made from another thread")

PRELUDE = textwrap.dedent(f"""
    import ctypes, os, sys, threading
    import omraengine as oe
    from support import run_frames

    TEXTURE = {TEXTURE!r}
    FONT = {FONT!r}
    context = oe.Context()
    window = oe.Window_(oe.iVec2(320, 240))

    def on_other_thread(action):
        outcome = []

        def attempt():
            try:
                action()
                outcome.append("returned")
            except BaseException as error:
                outcome.append(f"raised {{type(error).__name__}}: {{error}}")

        thread = threading.Thread(target=attempt)
        thread.start()
        return thread, outcome
""")


def run_child(tmp_path, *parts):
    script = PRELUDE + "".join(textwrap.dedent(part) for part in parts)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [str(TESTS), os.environ.get("PYTHONPATH")])))
    return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=TIMEOUT, cwd=tmp_path, env=env)


# (what the window's thread sets up, the call made on another thread). Each needs OpenGL.
CALLS = {
    "Texture(path)": ("", "oe.Texture(TEXTURE)"),
    "Texture()": ("", "oe.Texture()"),
    "a second Window_": ("", "oe.Window_(oe.iVec2(64, 64))"),
    "run": ("", "window.run(1)"),
    "set camera": ("", "setattr(window, 'camera', oe.Camera())"),
    "set windowSize": ("", "setattr(window, 'windowSize', oe.iVec2(200, 100))"),
    "camera viewport size": ("", "setattr(window.camera, 'getViewportSize', oe.iVec2(64, 64))"),
    "screenToWorldPos": ("", "window.camera.screenToWorldPos(oe.iVec2(10, 10))"),
    "captureFrame": ("", "window.captureFrame()"),
    "saveScreenshot": ("", "window.saveScreenshot('shot.png')"),
    "create a Heightmap": ("", "window.create(oe.Heightmap, oe.iVec2(4, 4))"),
    "Heightmap.applyEdits": ("heightmap = window.create(oe.Heightmap, oe.iVec2(4, 4))\n"
                             "heightmap.setHeight(oe.iVec2(1, 1), 2.0)", "heightmap.applyEdits()"),
    "Heightmap.resize": ("heightmap = window.create(oe.Heightmap, oe.iVec2(4, 4))", "heightmap.resize(oe.iVec2(8, 8))"),
    "Heightmap.loadTexture": ("heightmap = window.create(oe.Heightmap, oe.iVec2(4, 4))", "heightmap.loadTexture(TEXTURE)"),
    "create a UnitManager": ("heightmap = window.create(oe.Heightmap, oe.iVec2(4, 4))",
                             "window.create(oe.UnitManager, heightmap)"),
    "UnitAsset.load": ("asset = oe.UnitAsset(oe.Color(255, 0, 0, 255), oe.iVec2(8, 8))", "asset.load()"),
    "Unit.screenRect": ("units = window.create(oe.UnitManager, window.create(oe.Heightmap, oe.iVec2(4, 4)))\n"
                        "unit = units.create(oe.Unit, oe.UnitAsset(oe.Color(255, 0, 0, 255), oe.iVec2(8, 8)), oe.Vec2(2, 2))",
                        "unit.screenRect"),
    "create a UIManager_": ("", "window.create(oe.UIManager_)"),
    "UIManager_.setDefaultFont": ("ui = window.create(oe.UIManager_)", "ui.setDefaultFont(FONT, 16)"),
    "UIManager_.setH1Font": ("ui = window.create(oe.UIManager_)", "ui.setH1Font(FONT, 20)"),
}
# Without a rendered frame these need no OpenGL, and screen-space answers draw what they read
# only in a fast-forward run: they are only made while the loop runs.
NEED_A_FRAME = {"captureFrame", "saveScreenshot", "Unit.screenRect"}

# After the refused call the window's thread still draws, at the window's unchanged size.
STILL_DRAWS = """
    print("size after:", window.captureFrame()[0], flush=True)
"""


def check_refused(child):
    assert child.returncode == 0, child.stderr
    assert child.stdout.splitlines() == [f"raised RuntimeError: {OTHER_THREAD}", "size after: ivec2(320, 240)"]


@pytest.mark.parametrize("name", sorted(set(CALLS) - NEED_A_FRAME))
def test_a_call_from_another_thread_before_the_loop_is_refused(name, tmp_path):
    setup, call = CALLS[name]
    child = run_child(tmp_path, f"""
        {textwrap.indent(setup, "        ").strip()}
        thread, outcome = on_other_thread(lambda: {call})
        thread.join()
        print(*outcome, flush=True)
        window.run(2, 1)
    """, STILL_DRAWS)
    check_refused(child)


@pytest.mark.parametrize("name", sorted(CALLS))
def test_a_call_from_another_thread_while_the_loop_runs_is_refused(name, tmp_path):
    # The thread starts in the second frame, after one was rendered, and runs while the loop lets
    # it, between frames; the loop, fast-forwarding, renders a frame per step until the thread is
    # done. The bound on the steps is far beyond what the timeout allows.
    setup, call = CALLS[name]
    child = run_child(tmp_path, f"""
        {textwrap.indent(setup, "        ").strip()}
        attempts = []
        frames = [0]

        def each_frame():
            frames[0] += 1
            if frames[0] == 2:
                attempts.append(on_other_thread(lambda: {call}))
            elif attempts and not attempts[0][0].is_alive():
                window.close()

        window.create(oe.TimerManager).addAbsoluteTimer(each_frame, 0, True)
        window.run(1_000_000, 1)
        print(*attempts[0][1], flush=True)
    """, STILL_DRAWS)
    check_refused(child)


# What the other thread does before it drops the last reference to a texture: nothing, a GL
# call the engine refuses, or make the context current on itself through SDL as a script may.
BEFORE_THE_DROP = {
    "nothing": "pass",
    "a refused GL call": "try:\n    window.windowSize = oe.iVec2(200, 100)\nexcept RuntimeError:\n    pass",
    "made the context current through SDL": "sdl.SDL_GL_MakeCurrent(sdl_window, gl_context)",
}


@pytest.mark.parametrize("name", sorted(BEFORE_THE_DROP))
def test_a_texture_dropped_on_another_thread_is_deleted_on_the_windows_thread(name, tmp_path):
    # Texture names are found by asking OpenGL which names are textures. The context is handed
    # over and back, since it may be current on one thread at a time: the window's thread lets
    # it go while the other thread runs, and takes it back through SDL, without the engine.
    child = run_child(tmp_path, f"""
        gl = ctypes.CDLL("libGL.so.1")
        gl.glIsTexture.restype = ctypes.c_ubyte
        sdl = ctypes.CDLL("libSDL2-2.0.so.0")
        sdl.SDL_GL_GetCurrentContext.restype = ctypes.c_void_p
        sdl.SDL_GL_MakeCurrent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        sdl_window = window.getSDLWindow()
        gl_context = sdl.SDL_GL_GetCurrentContext()

        def textures():
            return {{name for name in range(1, 256) if gl.glIsTexture(name)}}

        before = textures()
        held = [oe.Texture(TEXTURE)]
        (name,) = textures() - before

        def drop():
            {textwrap.indent(BEFORE_THE_DROP[name], "            ").strip()}
            held.clear()
            sdl.SDL_GL_MakeCurrent(sdl_window, None)

        sdl.SDL_GL_MakeCurrent(sdl_window, None)
        thread, outcome = on_other_thread(drop)
        thread.join()
        sdl.SDL_GL_MakeCurrent(sdl_window, gl_context)
        print(*outcome, "- still a texture after the drop:", bool(gl.glIsTexture(name)), flush=True)
        run_frames(window, 1, lambda index: print("in the next frame:", bool(gl.glIsTexture(name)), flush=True))
    """)
    assert child.returncode == 0, child.stderr
    assert child.stdout.splitlines() == ["returned - still a texture after the drop: True", "in the next frame: False"]
