"""What the player's mouse and keys do. The engine turns button presses into clicks and drags;
this listener turns those into selector calls and orders, and keys into camera moves.

  left click          select the soldier under the pointer (Shift: add it)
  left drag           select the soldiers in the rectangle (Shift: add them)
  right click         send the selection there, around the water
  H                   aim the camera at the selection
  F / Space           follow the first selected soldier / stop following
  arrows, screen edge pan        Q / E  rotate        Z / X, wheel  zoom
  P  pause     W  wireframe     F1  help     Escape  quit
"""
import ctypes
import struct
from typing import TYPE_CHECKING, Callable, Dict, Optional, Tuple

import omraengine as oe

if TYPE_CHECKING:
    from game.match import Match

SDL_KEYDOWN = 0x300
SDL_MOUSEMOTION = 0x400
SDL_MOUSEBUTTONDOWN = 0x401
SDL_MOUSEWHEEL = 0x403
SDL_WINDOWEVENT = 0x200
SDL_WINDOWEVENT_ENTER, SDL_WINDOWEVENT_LEAVE = 10, 11
BUTTON_RIGHT = 3
KMOD_SHIFT = 0x0003
KEY_LEFT, KEY_RIGHT, KEY_DOWN, KEY_UP, KEY_F1 = 0x40000050, 0x4000004F, 0x40000051, 0x40000052, 0x4000003A
# Pixels from the window's border where the pointer pans the camera.
EDGE = 3
PAN_STEP = 0.6
PAN_SECONDS = 0.02
CLICK_RADIUS = 6.0

_SDL = ctypes.CDLL("libSDL2-2.0.so.0")


def shift_held() -> bool:
    """SDL's modifier state, read from the SDL library the engine uses."""
    return bool(_SDL.SDL_GetModState() & KMOD_SHIFT)


def field(raw: bytes, offset: int) -> int:
    value: int = struct.unpack_from("<i", raw, offset)[0]
    return value


class Controls(oe.EventListener_):
    def __init__(self, events: oe.EventManager, match: "Match") -> None:
        super().__init__(events)
        self.match = match
        self.drag_start: Optional[Tuple[int, int]] = None
        self.adding = False
        self.pointer: Optional[Tuple[int, int]] = None
        camera = match.camera
        self.keys: Dict[int, Callable[[], None]] = {
            KEY_LEFT: lambda: camera.translateInCameraCoordinates(-2, 0),
            KEY_RIGHT: lambda: camera.translateInCameraCoordinates(2, 0),
            KEY_UP: lambda: camera.translateInCameraCoordinates(0, -2),
            KEY_DOWN: lambda: camera.translateInCameraCoordinates(0, 2),
            ord("q"): lambda: setattr(camera, "theta", camera.theta - 10),
            ord("e"): lambda: setattr(camera, "theta", camera.theta + 10),
            ord("z"): lambda: match.zoom(0.85),
            ord("x"): lambda: match.zoom(1.15),
            ord("h"): match.look_at_selection,
            ord("f"): match.follow_selection,
            ord(" "): lambda: setattr(camera, "lockedOnUnit", None),
            ord("p"): match.toggle_pause,
            ord("w"): match.toggle_wireframe,
            KEY_F1: match.panel.toggle_help,
        }
        match.timers.addAbsoluteTimer(self.pan_at_edges, PAN_SECONDS, True)

    def handleEvent_(self, window: oe.Window_, event: oe.SDL_Event) -> bool:
        raw = bytes(memoryview(event))
        kind = field(raw, 0)
        if kind == oe.EVENT_CLICK:
            self.click(field(raw, 20), field(raw, 24))
        elif kind == oe.EVENT_DRAG_BEGIN:
            x, y = field(raw, 20), field(raw, 24)
            self.drag_start = (x - field(raw, 28), y - field(raw, 32))
            self.adding = shift_held()
            self.stretch(x, y)
            self.match.selector.displaySelectionRectangle = True
        elif kind == oe.EVENT_DRAG_MOTION and self.drag_start is not None:
            self.stretch(field(raw, 20), field(raw, 24))
        elif kind == oe.EVENT_DRAG_END and self.drag_start is not None:
            self.stretch(field(raw, 20), field(raw, 24))
            selector = self.match.selector
            selector.select(selector.selectionRectangle, self.adding)
            selector.displaySelectionRectangle = False
            self.drag_start = None
        elif kind == SDL_MOUSEBUTTONDOWN:
            return self.button(raw)
        elif kind == SDL_MOUSEMOTION:
            self.pointer = (field(raw, 20), field(raw, 24))
            return False
        elif kind == SDL_WINDOWEVENT:
            if raw[12] == SDL_WINDOWEVENT_LEAVE:
                self.pointer = None
            return False
        elif kind == SDL_MOUSEWHEEL:
            self.match.zoom(0.9 if field(raw, 20) > 0 else 1.1)
        elif kind == SDL_KEYDOWN:
            action = self.keys.get(field(raw, 20))
            if action is None:
                return False
            action()
        else:
            return False
        return True

    def click(self, x: int, y: int) -> None:
        selector = self.match.selector
        unit = selector.getSelectableUnit(oe.iVec2(x, y), CLICK_RADIUS)
        if not shift_held():
            selector.clearSelection()
        if unit is not None and unit not in selector.selection:
            selector.addToSelection(unit)

    def button(self, raw: bytes) -> bool:
        if raw[16] == BUTTON_RIGHT:
            pixel = oe.iVec2(field(raw, 20), field(raw, 24))
            self.match.send_selection(self.match.camera.screenToWorldPos(pixel))
            return True
        # The engine recognises clicks and drags from this press: leave it to the gestures.
        return False

    def stretch(self, x: int, y: int) -> None:
        assert self.drag_start is not None
        sx, sy = self.drag_start
        self.match.selector.selectionRectangle = oe.iVec4(sx, sy, x - sx, y - sy)

    def pan_at_edges(self) -> None:
        """Pans while the pointer rests at the window's border (real time: it works when paused)."""
        if self.pointer is None or self.drag_start is not None:
            return
        x, y = self.pointer
        size = self.match.window.windowSize
        dx = -PAN_STEP if x < EDGE else PAN_STEP if x >= size.x - EDGE else 0.0
        dy = -PAN_STEP if y < EDGE else PAN_STEP if y >= size.y - EDGE else 0.0
        if dx or dy:
            self.match.camera.translateInCameraCoordinates(dx, dy)
