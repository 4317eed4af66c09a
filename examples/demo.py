"""omraengine demo: a generated hilly island under an orbiting light, with a terrain brush and
soldiers wandering the island under a strategy camera (its keys: see demo_units.py).

Controls
  mouse            point the brush at the terrain
  R / F            raise / lower the terrain under the brush
  P                paint the cells under the brush with the current texture
  1 2 3 4          choose the texture: grass, dirt, rock, sand
  + / -            grow / shrink the brush
  arrow keys       move the camera
  W                toggle wireframe
  Escape           quit

With --frames N the demo runs N frames by itself (brush strokes included) and closes; with
--screenshot PATH it saves its last frame there.
"""
import argparse
import functools
import math
import pathlib
from typing import Callable

import omraengine as oe

import demo_units
from checkout import use_checkout_resources

TEXTURES = ["grass", "dirt", "rock", "sand"]
BRUSH_COLOUR = oe.Color(255, 240, 120, 110)


def island_height(x: float, y: float, size: int) -> float:
    """Height of the generated island: a few smooth hills on a dome that falls into the sea."""
    cx, cy = x / size - 0.5, y / size - 0.5
    dome = max(0.0, 1.0 - 3.2 * math.sqrt(cx * cx + cy * cy))
    hills = (math.sin(x * 0.35) * math.cos(y * 0.27) + 0.6 * math.sin(x * 0.11 + y * 0.19)) * 1.6
    return max(-1.0, dome * 9.0 + hills * dome - 0.8)


def height_colour(h: float) -> oe.Color:
    if h < 0.0:
        return oe.Color("#2f5d8a")
    if h < 1.0:
        return oe.Color("#c8b27a")
    if h < 6.0:
        return oe.Color("#5c8f3a")
    return oe.Color("#9a948c")


def build_terrain(window: oe.Window_, size: int) -> tuple[oe.Heightmap, list[int]]:
    nx = ny = size + 1
    heights = [island_height(x, y, size) for x in range(nx) for y in range(ny)]
    terrain = window.create(oe.Heightmap, oe.iVec2(size, size), heights)
    textures = pathlib.Path(oe.resourceRoot()) / "res" / "textures" / "terrain"
    ids = [terrain.loadTexture(str(textures / f"{name}.png")) for name in TEXTURES]
    terrain.setColors([height_colour(h) for h in heights])
    cells: list[int] = []
    for x in range(size):
        for y in range(size):
            h = heights[x * ny + y]
            cells.append(-1 if h < 0.0 else ids[3] if h < 1.0 else ids[0] if h < 6.0 else ids[2])
    terrain.setTextureIDs(cells)
    return terrain, ids


class Brush(oe.EventListener_):
    """Keyboard control of the brush, the texture choice and the camera."""

    def __init__(self, events: oe.EventManager, demo: "Demo") -> None:
        super().__init__(events)
        self.demo = demo

    def handleEvent_(self, window: oe.Window_, event: oe.SDL_Event) -> bool:
        if event.type != oe.KEYDOWN:
            return False
        return self.demo.key(event.key)


class Demo:
    def __init__(self, window: oe.Window_, size: int) -> None:
        self.window = window
        self.size = size
        self.terrain, self.texture_ids = build_terrain(window, size)
        self.selector = window.create(oe.HeightmapSelector, self.terrain)
        self.set_brush_size(3)
        self.current_texture = 1
        self.aim = oe.Vec3(size / 2, size / 2, 0)
        self.distance = size * 0.75
        self.angle = -2.3
        self.place_camera()

    def place_camera(self) -> None:
        camera = self.window.camera
        eye = self.aim + oe.Vec3(math.cos(self.angle) * self.distance, math.sin(self.angle) * self.distance,
                                 self.distance * 0.8)
        camera.targetPosition = eye
        camera.targetDirection = self.aim - eye

    def raise_under_brush(self, amount: float) -> None:
        self.selector.setHeights([h + amount for h in self.selector.getHeights()])

    def cells_under_brush(self) -> list[oe.iVec2]:
        """The cells the selector covers: `size` cells from the corner at pointedPos - size // 2."""
        centre, brush = self.selector.pointedPos, self.selector.size
        corner_x, corner_y = int(centre.x) - brush.x // 2, int(centre.y) - brush.y // 2
        return [oe.iVec2(corner_x + dx, corner_y + dy) for dx in range(brush.x) for dy in range(brush.y)]

    def paint_under_brush(self) -> None:
        # Textures only: a cell's colour shows only where it has no texture (the sea).
        texture = self.texture_ids[self.current_texture]
        for cell in self.cells_under_brush():
            self.terrain.setTextureID(cell, texture)

    def key(self, key: int) -> bool:
        keys: dict[int, Callable[[], object]] = {
            oe.K_r: lambda: self.raise_under_brush(0.5),
            oe.K_f: lambda: self.raise_under_brush(-0.5),
            oe.K_p: self.paint_under_brush,
            oe.K_w: lambda: setattr(self.terrain, "wireframe", not self.terrain.wireframe),
            ord("+"): lambda: self.resize_brush(1), ord("="): lambda: self.resize_brush(1),
            ord("-"): lambda: self.resize_brush(-1),
            oe.K_LEFT: lambda: self.turn(-0.1), oe.K_RIGHT: lambda: self.turn(0.1),
            oe.K_UP: lambda: self.zoom(0.9), oe.K_DOWN: lambda: self.zoom(1.1),
        }
        for index in range(len(TEXTURES)):
            keys[oe.K_1 + index] = functools.partial(setattr, self, "current_texture", index)
        action = keys.get(key)
        if action is None:
            return False
        action()
        return True

    def resize_brush(self, delta: int) -> None:
        self.set_brush_size(max(1, min(12, self.selector.size.x + delta)))

    def set_brush_size(self, side: int) -> None:
        # A resized selector takes its default colour again: give it the brush colour back.
        self.selector.size = oe.iVec2(side, side)
        self.selector.color = BRUSH_COLOUR

    def turn(self, delta: float) -> None:
        self.angle += delta
        self.place_camera()

    def zoom(self, factor: float) -> None:
        self.distance = max(8.0, min(self.size * 2.0, self.distance * factor))
        self.place_camera()

    def scripted_stroke(self, frame: int, frames: int) -> None:
        """What a player might do, for unattended runs: sculpt a hill and paint a dirt road."""
        self.selector.autoUpdatePointedPos = False
        t = frame / max(1, frames - 1)
        if frame < frames // 3:
            self.set_brush_size(5)
            self.selector.pointedPos = oe.Vec2(self.size * 0.42, self.size * 0.55)
            self.raise_under_brush(0.08)
        else:
            self.current_texture = 1
            self.set_brush_size(3)
            self.selector.pointedPos = oe.Vec2(self.size * (0.3 + 0.4 * t), self.size * (0.35 + 0.1 * math.sin(6 * t)))
            self.paint_under_brush()
        self.turn(0.004)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--frames", type=int, default=0, help="run this many frames unattended, then close")
    parser.add_argument("--screenshot", help="save the last frame to this PNG file")
    parser.add_argument("--size", type=int, default=64, help="terrain size in cells")
    args = parser.parse_args()

    use_checkout_resources()
    context = oe.Context()
    window = oe.Window_(oe.iVec2(960, 640))
    events = window.create(oe.EventManager)
    demo = Demo(window, args.size)
    events.create(Brush, demo)
    timers = window.create(oe.TimerManager)
    demo_units.attach(window, demo.terrain, events, timers)

    if args.frames > 0:
        frame = [0]

        def unattended() -> None:
            demo.scripted_stroke(frame[0], args.frames)
            frame[0] += 1
            if frame[0] >= args.frames:
                window.close()

        timers.addAbsoluteTimer(unattended, 0, True)
    else:
        print(__doc__)
    window.run()
    if args.screenshot:
        window.saveScreenshot(args.screenshot)
    del context


if __name__ == "__main__":
    main()
