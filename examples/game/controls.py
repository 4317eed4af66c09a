"""What the player's mouse and keys do. The engine turns button presses into clicks and drags;
this listener turns those into selector calls and orders, and keys into camera moves.

  left click          select the soldier under the pointer (Shift: add it)
  left drag           select the soldiers in the rectangle (Shift: add them)
  right click         send the selection there, around the water (also on the minimap)
  A, right click      attack-move: walk there and fight every enemy met on the way
  G                   the formation of the orders: crowd, line, box
  H                   aim the camera at the selection
  F / Space           follow the first selected soldier / stop following
  arrows, screen edge pan        Q / E  rotate        Z / X, wheel  zoom
  P  pause     W  wireframe     F1  help     Escape  quit
  F5  save the game     F9  load it     R  play again, once won or lost
"""
from typing import TYPE_CHECKING, Callable, Dict, Optional, Tuple

import omraengine as oe

if TYPE_CHECKING:
    from game.match import Match

# SDL's kind of window event (the byte after the window id) for the pointer leaving the window.
SDL_WINDOWEVENT_LEAVE = 11
# Pixels from the window's border where the pointer pans the camera.
EDGE = 3
PAN_STEP = 0.6
PAN_SECONDS = 0.02
CLICK_RADIUS = 6.0

class Controls(oe.EventListener_):
    def __init__(self, events: oe.EventManager, match: "Match") -> None:
        super().__init__(events)
        self.events = events
        self.match = match
        self.drag_start: Optional[Tuple[int, int]] = None
        self.adding = False
        self.pointer: Optional[Tuple[int, int]] = None
        camera = match.camera
        self.keys: Dict[int, Callable[[], None]] = {
            oe.K_LEFT: lambda: camera.translateInCameraCoordinates(-2, 0),
            oe.K_RIGHT: lambda: camera.translateInCameraCoordinates(2, 0),
            oe.K_UP: lambda: camera.translateInCameraCoordinates(0, -2),
            oe.K_DOWN: lambda: camera.translateInCameraCoordinates(0, 2),
            oe.K_q: lambda: setattr(camera, "theta", camera.theta - 10),
            oe.K_e: lambda: setattr(camera, "theta", camera.theta + 10),
            oe.K_z: lambda: match.zoom(0.85),
            oe.K_x: lambda: match.zoom(1.15),
            oe.K_h: match.look_at_selection,
            oe.K_f: match.follow_selection,
            oe.K_SPACE: lambda: setattr(camera, "lockedOnUnit", None),
            oe.K_p: match.toggle_pause,
            oe.K_w: match.toggle_wireframe,
            oe.K_F1: match.panel.toggle_help,
            oe.K_F5: match.save_game,
            oe.K_F9: match.load_game,
            oe.K_a: match.arm_attack_move,
            oe.K_g: match.next_formation,
            oe.K_r: match.restart,
        }
        match.timers.addAbsoluteTimer(self.pan_at_edges, PAN_SECONDS, True)

    def handleEvent_(self, window: oe.Window_, event: oe.SDL_Event) -> bool:
        kind = event.type
        if kind == oe.EVENT_CLICK:
            self.click(event.pos.x, event.pos.y)
        elif kind == oe.EVENT_DRAG_BEGIN:
            press = event.pos - event.rel
            self.drag_start = (press.x, press.y)
            self.adding = self.shift_held()
            self.stretch(event.pos.x, event.pos.y)
            self.match.selector.displaySelectionRectangle = True
        elif kind == oe.EVENT_DRAG_MOTION and self.drag_start is not None:
            self.stretch(event.pos.x, event.pos.y)
        elif kind == oe.EVENT_DRAG_END and self.drag_start is not None:
            self.stretch(event.pos.x, event.pos.y)
            selector = self.match.selector
            selector.select(selector.selectionRectangle, self.adding)
            selector.displaySelectionRectangle = False
            self.drag_start = None
        elif kind == oe.MOUSEBUTTONDOWN:
            return self.button(event)
        elif kind == oe.MOUSEMOTION:
            self.pointer = (event.pos.x, event.pos.y)
            return False
        elif kind == oe.WINDOWEVENT:
            # The kind of window event has no field of its own: it is the byte after the window id.
            if bytes(memoryview(event))[12] == SDL_WINDOWEVENT_LEAVE:
                self.pointer = None
            return False
        elif kind == oe.MOUSEWHEEL:
            self.match.zoom(0.9 if event.wheel.y > 0 else 1.1)
        elif kind == oe.KEYDOWN:
            action = self.keys.get(event.key)
            if action is None:
                return False
            action()
        else:
            return False
        return True

    def shift_held(self) -> bool:
        return bool(self.events.modifiers & oe.KMOD_SHIFT)

    def click(self, x: int, y: int) -> None:
        self.match.attack_armed = False  # a left click is not the attack-move's target
        selector = self.match.selector
        unit = selector.getSelectableUnit(oe.iVec2(x, y), CLICK_RADIUS)
        if not self.shift_held():
            selector.clearSelection()
        if unit is not None and unit not in selector.selection:
            selector.addToSelection(unit)

    def button(self, event: oe.SDL_Event) -> bool:
        if event.button == oe.BUTTON_RIGHT:
            self.match.send_selection(self.match.camera.screenToWorldPos(event.pos))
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
