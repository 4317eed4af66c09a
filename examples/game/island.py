"""The battlefield: a generated island in a shallow sea. Heights come from a smooth formula, the
ground is painted by height (sand on the beaches, grass, dirt on the slopes, rock on the hills),
and every cell above the shore line is navigable, so units find their way around the water."""
import math
import pathlib

import omraengine as oe

TEXTURES = ("grass", "dirt", "rock", "sand")
# Cells whose centre lies lower than this are water; units walk around them.
SHORE = 0.3
SEA_COLOUR = oe.Color("#2f5d8a")
# The ground's colours where it has a texture: unseen in the world, they paint the minimap.
GROUND_COLOURS = {"sand": oe.Color("#c8b67e"), "grass": oe.Color("#4f7f3a"), "dirt": oe.Color("#7a5f3e"),
                  "rock": oe.Color("#8a8a86")}


def resource(*parts: str) -> pathlib.Path:
    """A file of the engine's resources: under OMRA_SOURCE_PATH, else those installed with it."""
    return pathlib.Path(oe.resourceRoot(), *parts)


def island_height(x: float, y: float, size: int) -> float:
    """A long island across the map, west to east, with a bay cut into each long side and a few
    gentle hills; it falls into the sea on every side."""
    u, v = x / size - 0.5, y / size - 0.5
    dome = max(0.0, 1.0 - math.hypot(u / 0.46, v / 0.3))
    # The bays narrow the middle of the island: armies meet at its waist or walk round.
    bays = 0.55 * math.exp(-((u * 5.5) ** 2)) * (1.0 - math.exp(-((v * 2.2) ** 2)) * 0.7)
    hills = math.sin(x * 0.31) * math.cos(y * 0.23) + 0.5 * math.sin(x * 0.13 + y * 0.21)
    return max(-1.0, 7.0 * (dome - bays) + hills * dome * 1.4 - 0.6)


def cell_texture(height: float) -> str:
    if height < 0.9:
        return "sand"
    if height < 3.2:
        return "grass"
    if height < 4.6:
        return "dirt"
    return "rock"


class Island:
    """The terrain of a match and the questions the armies ask it."""

    def __init__(self, window: oe.Window_, size: int) -> None:
        self.size = size
        corners = size + 1
        # Heights are listed x-major: index x * (size + 1) + y.
        heights = [island_height(x, y, size) for x in range(corners) for y in range(corners)]
        self.terrain = window.create(oe.Heightmap, oe.iVec2(size, size), heights)
        ids = {name: self.terrain.loadTexture(str(resource("res", "textures", "terrain", f"{name}.png")))
               for name in TEXTURES}
        centres = [[self.terrain.getHeight(oe.Vec2(x + 0.5, y + 0.5)) for y in range(size)] for x in range(size)]
        self.terrain.setColors(self.corner_colours(centres))
        self.terrain.setTextureIDs([-1 if centres[x][y] < SHORE else ids[cell_texture(centres[x][y])]
                                    for x in range(size) for y in range(size)])
        self.terrain.setNavigation([centres[x][y] >= SHORE for x in range(size) for y in range(size)])

    def corner_colours(self, centres: list[list[float]]) -> list[oe.Color]:
        """Colours show only where a cell has no texture: the sea, whose corners keep the sea's
        colour. A corner all of whose cells are land takes its ground's colour, for the minimap."""
        size = self.size

        def colour(x: int, y: int) -> oe.Color:
            around = [centres[i][j] for i in (x - 1, x) for j in (y - 1, y) if 0 <= i < size and 0 <= j < size]
            if len(around) < 4 or min(around) < SHORE:
                return SEA_COLOUR
            return GROUND_COLOURS[cell_texture(sum(around) / 4)]

        return [colour(x, y) for x in range(size + 1) for y in range(size + 1)]

    def camp(self, side: int) -> oe.Vec2:
        """Where side 0 (west) or side 1 (east) starts."""
        return oe.Vec2(self.size * (0.2 if side == 0 else 0.8), self.size * 0.5)

    def nearest_land(self, point: oe.Vec2) -> oe.Vec2:
        """`point` if it is on land, else the navigable cell centre nearest to it."""
        if self.terrain.getIsNavigable(point):
            return point
        best, best_distance = oe.Vec2(self.size / 2, self.size / 2), math.inf
        for x in range(self.size):
            for y in range(self.size):
                centre = oe.Vec2(x + 0.5, y + 0.5)
                d = oe.distance(centre, point)
                if d < best_distance and self.terrain.getIsNavigable(centre):
                    best, best_distance = centre, d
        return best
