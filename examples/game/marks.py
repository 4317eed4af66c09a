"""What the game draws on the island for the player: a ring under each selected soldier, the
attack reach of the first one, and a marker where a move order was given, fading as the soldiers
set off. The rings follow their soldiers by themselves; a frame timer only adds and removes them
as the selection changes."""
import omraengine as oe

from game.army import REACH

SELECTED = oe.Color(250, 230, 90, 255)
REACH_COLOUR = oe.Color(250, 230, 90, 90)
ORDER = oe.Color(120, 230, 255, 255)
ATTACK_ORDER = oe.Color(255, 90, 60, 255)
ORDER_SECONDS = 1.2


class Marks:
    def __init__(self, window: oe.Window_, terrain: oe.Heightmap, selector: oe.UnitSelector,
                 timers: oe.TimerManager) -> None:
        # Created after the units and before the interface: drawn over the one, under the other.
        self.overlay = window.create(oe.WorldOverlay, terrain)
        self.selector = selector
        self.rings: dict[oe.Unit, int] = {}
        self.reach: tuple[oe.Unit, int] | None = None
        timers.addAbsoluteTimer(self.follow_selection, 0, True)

    def __getstate__(self) -> dict[str, object]:
        # The shapes are drawing, not game state: a loaded game's marks start afresh.
        state = self.__dict__.copy()
        state["rings"], state["reach"] = {}, None
        return state

    def follow_selection(self) -> None:
        """Rings for the soldiers selected now, and none for those no longer selected."""
        selection = self.selector.selection
        chosen = set(selection)
        for unit in [u for u in self.rings if u not in chosen]:
            self.overlay.remove(self.rings.pop(unit))
        for unit in selection:
            if unit not in self.rings:
                self.rings[unit] = self.overlay.addRing(unit, 0.5, 0.7, SELECTED)
        first = selection[0] if selection else None
        if self.reach is not None and self.reach[0] is not first:
            self.overlay.remove(self.reach[1])
            self.reach = None
        if first is not None and self.reach is None:
            self.reach = (first, self.overlay.addRing(first, REACH - 0.05, REACH, REACH_COLOUR))

    def order(self, point: oe.Vec2, attack: bool = False) -> None:
        """A marker and a widening ring where the player sent the selection, red for an
        attack-move; both fade away."""
        colour = ATTACK_ORDER if attack else ORDER
        self.overlay.addMarker(point, colour, 14.0, ORDER_SECONDS)
        self.overlay.addRing(point, 0.5, 0.65, colour, ORDER_SECONDS)
