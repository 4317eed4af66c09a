"""Step 2 of the tutorial: terrain.

A Heightmap is a grid of cells, one world unit wide, in the x-y plane with z up. Its vertices
carry heights and colours, its cells texture ids and navigation flags, all in x-major lists
(vertex (x, y) is element x * (cells + 1) + y). This step raises an island out of the sea,
textures it by height, looks at it through a HeightmapCamera and puts a HeightmapSelector
cursor on it, which follows the mouse.
"""
import argparse
import math

import omraengine as oe

import tutorial_run

CELLS = 32
SEA, SAND, GRASS, ROCK = -1, 0, 1, 2
SEA_COLOUR = oe.Color("#2f5d8a")


def island_height(x: int, y: int) -> float:
    """World units above the sea: a dome with two hills on it, falling under 0 at the shore."""
    dx, dy = x / CELLS - 0.5, y / CELLS - 0.5
    dome = 1.0 - 3.0 * math.hypot(dx, dy)
    hills = 1.5 * math.exp(-((x - 12) ** 2 + (y - 18) ** 2) / 20) + 2.5 * math.exp(-((x - 20) ** 2 + (y - 11) ** 2) / 12)
    return max(-0.6, 4.0 * dome + hills - 1.0)


def ground(height: float) -> int:
    """The texture a cell gets for its height."""
    if height < 0.0:
        return SEA
    return SAND if height < 0.5 else GRASS if height < 3.2 else ROCK


def build_island(window: oe.Window_) -> oe.Heightmap:
    side = CELLS + 1
    heights = [island_height(x, y) for x in range(side) for y in range(side)]
    terrain = window.create(oe.Heightmap, oe.iVec2(CELLS, CELLS), heights)
    # Texture ids are given in load order: sand 0, grass 1, rock 2.
    for name in ("sand", "grass", "rock"):
        terrain.loadTexture(tutorial_run.resource("res", "textures", "terrain", f"{name}.png"))
    # Cells of id -1 draw their vertex colours instead of a texture: the sea is blue. A sea cell
    # at the shore has corners on land too, so every vertex is sea blue (textured cells do not
    # show their vertices' colours); a land colour there would run into the water.
    terrain.setColors([SEA_COLOUR] * len(heights))
    cell_heights = [terrain.getHeight(oe.Vec2(x + 0.5, y + 0.5)) for x in range(CELLS) for y in range(CELLS)]
    terrain.setTextureIDs([ground(h) for h in cell_heights])
    # Units will walk on land only.
    terrain.setNavigation([h >= 0.0 for h in cell_heights])
    return terrain


def look_at_island(window: oe.Window_, terrain: oe.Heightmap) -> oe.HeightmapCamera:
    """A strategy camera orbiting the island's centre: `radius` world units away, from the
    azimuth `theta` and `phi` degrees down from straight above."""
    camera = oe.HeightmapCamera(terrain)
    camera.aim2DPosition = oe.Vec2(CELLS / 2, CELLS / 2)
    camera.radius, camera.theta, camera.phi = 30.0, -120.0, 50.0
    window.camera = camera
    return camera


def build(window: oe.Window_, options: argparse.Namespace) -> None:
    window.create(oe.EventManager)
    terrain = build_island(window)
    look_at_island(window, terrain)
    cursor = window.create(oe.HeightmapSelector, terrain, oe.iVec2(3, 3))
    cursor.color = oe.Color(255, 240, 120, 140)
    cursor.pointedPos = oe.Vec2(16, 16)


if __name__ == "__main__":
    tutorial_run.main(__doc__, build)
