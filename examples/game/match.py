"""One match: the island, both armies, the player's fog of war, controls, the computer opponent
and the interface with its minimap, put together in the order the engine updates them (terrain,
units, fog, selector, input, timers, interface).

Run `python3 examples/game` to play. `--difficulty easy|normal|hard` sets how the computer
commands Red. `--autoplay` lets the computer command both sides (Blue's general plays normal);
with `--steps N` the match runs N simulation steps as fast as it can, the camera on the fight,
rendering a frame every `--render-every` steps (0: after the last only), saves `--screenshots`
at three moments and prints the winner and the frame figures.
"""
import argparse
import pathlib
import sys
import time
from typing import Any, Dict, Optional, Sequence

import omraengine as oe

from checkout import use_checkout_resources
from game import interface, network
from game.army import SIDES, Battle, Soldier
from game.controls import Controls
from game.island import Island
from game.marks import Marks
from game.opponent import LEVELS, Opponent
from game.sounds import Sounds

WINDOW_SIZE = oe.iVec2(960, 640)
ISLAND_CELLS = 64
SOLDIERS_PER_SIDE = 20
UNIT_SIZE = 0.07
PLAYER = 0
MINIMAP_SIZE = 160
# The player's formations, in the order G goes through them.
FORMATIONS = (("crowd", oe.FORMATION_CROWD), ("line", oe.FORMATION_LINE), ("box", oe.FORMATION_BOX))
FORMATION_SPACING = 1.6


class Match:
    def __init__(self, window: oe.Window_, per_side: int = SOLDIERS_PER_SIDE, computer_sides: Sequence[int] = (1,),
                 show_help: bool = True, save_path: pathlib.Path = pathlib.Path("island-skirmish.save"),
                 difficulty: str = "normal", fog: bool = True, sounds: bool = True,
                 network_side: Optional[int] = None) -> None:
        self.window = window
        # Over a network: the session first, so that orders run before the steps they change.
        self.net = network.open_session(window) if network_side is not None else None
        self.save_path = save_path
        self.island = Island(window, ISLAND_CELLS)
        self.units = window.create(oe.UnitManager, self.island.terrain)
        self.units.baseUnitSizeFactor = UNIT_SIZE
        # What Blue's soldiers see; the rest of the island stays dark until they have been there.
        self.fog = window.create(oe.FogOfWar, self.units, [PLAYER]) if fog else None
        self.selector = window.create(oe.UnitSelector, self.units)
        self.selector.gaugeSize = oe.iVec2(28, 4)
        # Every soldier's health over its head, enemies' included; the selected stand in rings (Marks).
        self.selector.displayAllGauges = True
        self.events = window.create(oe.EventManager)
        self.timers = window.create(oe.TimerManager)
        self.marks = Marks(window, self.island.terrain, self.selector, self.timers)
        self.ui = window.create(oe.UIManager_)
        self.camera = oe.HeightmapCamera(self.island.terrain)
        self.camera.followTerrainHeight = True
        self.camera.radius, self.camera.phi, self.camera.theta = 30.0, 58.0, -90.0
        window.camera = self.camera

        self.battle = Battle(window, self.units, self.timers, PLAYER if network_side is None else network_side)
        self.battle.fog = self.fog
        for side in SIDES:
            self.battle.enlist(side, per_side, self.island.camp(side.index))
        self.starting_strength = [self.battle.strength(side.index) for side in SIDES]
        self.battle.on_fall.append(self.check_end)
        self.winner: Optional[int] = None
        self.difficulty = difficulty
        # The computer's level is Red's; a computer commanding Blue (autoplay) plays normal.
        self.opponents = [Opponent(self.battle, side, self.timers, difficulty if side != PLAYER else "normal")
                          for side in computer_sides]
        self.sounds = Sounds() if sounds else None
        self.battle.sounds = self.sounds
        # The player's order mode: the next right click attack-moves (A), and the formation (G).
        self.attack_armed = False
        self.formation = 0
        self.player_paused = False

        self.panel = interface.build(self)
        # At the right: the player's army, on the left, stays in sight.
        # Left of the minimap and right of the panel, when the window leaves room for both.
        help_x = max(interface.PANEL_WIDTH + 10, window.windowSize.x - interface.HELP_SIZE.x - MINIMAP_SIZE - 20)
        self.help = self.ui.create(interface.HelpWindow, oe.Vec2(help_x, 10))
        self.help.enabled = show_help
        self.panel.help = self.help
        self.banner = self.ui.create(interface.Banner, self.timers)
        self.minimap = self.add_minimap() if fog else None
        self.controls = self.events.create(Controls, self)
        self.look_at(self.island.camp(PLAYER) + oe.Vec2(6, 0))
        if self.net is not None:
            self.orders = network.Orders(self)
            self.send_selection = self.orders.send_move  # type: ignore[method-assign]
        # The opening, for a new match, taken as the first frame starts: after whatever else the
        # caller adds to the window, since a snapshot restores onto the same components.
        self.opening: Optional[bytes] = None
        self.opening_error = "the match has not started"
        window.callBetweenFrames(self.keep_opening)

    def keep_opening(self) -> None:
        """As bytes, which bring their own copies of the game's objects: an in-memory snapshot
        keeps them by reference, and they change as the match plays."""
        try:
            self.opening = self.window.snapshot(self.game_state()).toBytes()
        except ValueError as error:
            # Something added to the window cannot be saved (a lambda in a timer): no new match.
            self.opening_error = str(error)

    def add_minimap(self) -> oe.Minimap:
        """The island from above in the top right corner, under the fog, both armies' dots; a left
        click aims the camera, a right click gives the selection the player's order there."""
        minimap = self.ui.create(oe.Minimap)
        minimap.unitManager = self.units
        minimap.size = oe.iVec2(MINIMAP_SIZE, MINIMAP_SIZE)
        minimap.corner = "topRight"
        minimap.unitColors = {side.index: side.colour for side in SIDES}
        minimap.onRightClick = self.send_selection
        return minimap

    # --- Orders ---

    def send_selection(self, point: oe.Vec2) -> None:
        """The player's order: the selected soldiers walk there as one group in the chosen
        formation, on an attack-move (A before the click) fighting what they meet."""
        attack, self.attack_armed = self.attack_armed, False
        soldiers = self.battle.commanded(self.selector.selection)
        if not soldiers:
            return
        for soldier in soldiers:
            soldier.order_to(point, attack)
        self.units.moveUnitsTo([s.unit for s in soldiers], point, formation=FORMATIONS[self.formation][1],
                               spacing=FORMATION_SPACING)
        self.marks.order(point, attack)
        self.battle.hear("step", soldiers[0].unit)

    def arm_attack_move(self) -> None:
        self.attack_armed = True

    def formation_name(self) -> str:
        return FORMATIONS[self.formation][0]

    def next_formation(self) -> None:
        self.formation = (self.formation + 1) % len(FORMATIONS)
        self.banner.show(f"Formation: {self.formation_name()}")

    def check_end(self, fallen: Soldier) -> None:
        if self.winner is not None:
            return
        armies = self.battle.armies
        if not armies[1 - PLAYER]:
            self.winner, self.banner.message = PLAYER, interface.ENDINGS[0]
        elif not armies[PLAYER]:
            self.winner, self.banner.message = 1 - PLAYER, interface.ENDINGS[1]

    # --- Camera and game state ---

    def look_at(self, point: oe.Vec2) -> None:
        self.camera.lockedOnUnit = None
        self.camera.aim2DPosition = point

    def watch_the_fight(self) -> None:
        """Frames every living soldier, in the part of the window the side panel leaves free."""
        middle = self.battle.centre()
        soldiers = self.battle.armies[0] + self.battle.armies[1]
        spread = max((oe.distance(s.unit.position, middle) for s in soldiers), default=0.0)
        self.camera.radius = max(18.0, min(60.0, 2.2 * spread))
        self.look_at(middle)
        # Moves the aim left, so the fight shows right of the panel.
        self.camera.translateInCameraCoordinates(-0.12 * self.camera.radius, 0)

    def look_at_selection(self) -> None:
        self.camera.lockedOnUnit = None
        self.selector.goBackToSelection(self.camera)

    def follow_selection(self) -> None:
        selection = self.selector.selection
        if selection:
            self.camera.lockedOnUnit = selection[0]

    def zoom(self, factor: float) -> None:
        self.camera.radius = max(8.0, min(90.0, self.camera.radius * factor))

    # --- Saved games ---

    def game_state(self) -> Dict[str, Any]:
        """What a saved game holds besides the engine's state: the game's own objects (the
        soldiers with their health and foes, the computer's generals, the marks). Everything
        else of the match is set-up, made again by a match started the same way."""
        return {"battle": self.battle, "opponents": self.opponents, "marks": self.marks, "winner": self.winner}

    def save_game(self) -> None:
        try:
            self.window.saveGame(self.save_path, self.game_state())
        except (OSError, RuntimeError, ValueError) as error:
            self.banner.show(f"Not saved: {error}")
            return
        self.banner.show("Game saved")

    def load_game(self) -> None:
        """Loads between two frames: a restore cannot happen while the engine steps the units."""
        self.window.callBetweenFrames(self.load_now)

    def load_now(self) -> None:
        try:
            state = self.window.loadGame(self.save_path)
        except ValueError as error:
            self.banner.show(str(error))
            return
        self.adopt(state)
        self.banner.show("Game loaded")

    def adopt(self, state: Dict[str, Any]) -> None:
        """Plays on with the game's objects of a loaded or restored state."""
        self.battle, self.opponents, self.marks, self.winner = state["battle"], state["opponents"], state["marks"], state["winner"]
        self.battle.on_fall.append(self.check_end)
        self.battle.sounds = self.sounds
        self.marks.overlay.clear()

    def restart(self) -> None:
        """A new match from the opening, once this one is won or lost; between two frames, as a load."""
        if self.winner is None:
            return
        if self.opening is None:
            self.banner.show(f"No new match: {self.opening_error}", 5.0)
        else:
            self.window.callBetweenFrames(self.restart_now)

    def restart_now(self) -> None:
        assert self.opening is not None
        self.selector.clearSelection()
        self.adopt(self.window.restore(oe.Snapshot.fromBytes(self.opening)))
        self.banner.message = ""
        self.attack_armed = False
        self.look_at(self.island.camp(PLAYER) + oe.Vec2(6, 0))
        self.banner.show("A new match")

    def toggle_pause(self) -> None:
        self.player_paused = not self.player_paused
        self.sync_pause()

    def sync_pause(self) -> None:
        """The game stands still while the player paused it or reads the help."""
        self.window.paused = self.player_paused or self.help.enabled

    def toggle_wireframe(self) -> None:
        self.island.terrain.wireframe = not self.island.terrain.wireframe

    def winner_name(self) -> str:
        if self.winner is not None:
            return SIDES[self.winner].name
        strengths = [self.battle.strength(side.index) for side in SIDES]
        if strengths[0] == strengths[1]:
            return "nobody (a draw)"
        return SIDES[strengths.index(max(strengths))].name + " (on strength)"


def parse(argv: Optional[Sequence[str]]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(prog="game", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--autoplay", action="store_true", help="the computer commands both sides")
    parser.add_argument("--steps", type=int, default=0, help="run this many simulation steps as fast as possible, then stop")
    parser.add_argument("--render-every", type=int, default=3, help="with --steps: render a frame every N steps (0: after the last only)")
    parser.add_argument("--screenshots", type=pathlib.Path, help="with --steps: save screenshots into this folder")
    parser.add_argument("--soldiers", type=int, default=SOLDIERS_PER_SIDE, help="soldiers per side")
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--difficulty", choices=LEVELS, default="normal", help="how the computer commands Red")
    parser.add_argument("--host", type=int, metavar="PORT", help="host a match of two players over the network (Blue)")
    parser.add_argument("--join", metavar="ADDRESS:PORT", help="join the match hosted there (Red)")
    parser.add_argument("--save-file", type=pathlib.Path, default=pathlib.Path("island-skirmish.save"),
                        help="where F5 saves the game and F9 loads it from")
    return parser.parse_args(argv)


def play_scripted(window: oe.Window_, match: Match, steps: int, render_every: int,
                  folder: Optional[pathlib.Path]) -> None:
    """A fixed number of steps, fast-forward, with screenshots at a few moments."""
    # The armies meet about 12 simulated seconds in; a match of 20 a side is over by 30.
    shots = {max(1, steps // 8): "start", max(2, steps * 9 // 20): "battle", steps: "end"}
    count = [0]
    # A few soldiers selected, to show their gauges and labels.
    match.selector.clearSelection()
    for soldier in match.battle.armies[PLAYER][:: max(1, len(match.battle.armies[PLAYER]) // 4)]:
        match.selector.addToSelection(soldier.unit)
    match.camera.theta = -45.0
    match.timers.addTimer(match.watch_the_fight, 0.5, True)
    match.watch_the_fight()

    def after_step() -> None:
        count[0] += 1
        name = shots.get(count[0])
        # Mid-run shots need a frame drawn before them; the last one is saved after the run.
        if name is not None and folder is not None and count[0] < steps and 0 < render_every <= count[0]:
            window.saveScreenshot(str(folder / f"game-{name}.png"))

    # A timer created last sees each step after the soldiers have moved and thought.
    window.create(oe.TimerManager).addTimer(after_step, 0, True)
    started = time.perf_counter()
    window.run(steps, render_every)
    seconds = time.perf_counter() - started
    if folder is not None:
        window.saveScreenshot(str(folder / f"game-{shots[steps]}.png"))
    frames = steps // render_every + (1 if steps % render_every else 0) if render_every else 1
    left = [len(match.battle.armies[side.index]) for side in SIDES]
    print(f"Winner: {match.winner_name()}; soldiers left: Blue {left[0]}, Red {left[1]}")
    print(f"{steps} steps, {frames} frames of {WINDOW_SIZE.x}x{WINDOW_SIZE.y} in {seconds:.1f} s: "
          f"{1000 * seconds / max(frames, 1):.1f} ms per frame (steps included)")


def main(argv: Optional[Sequence[str]] = None) -> int:
    args = parse(argv)
    use_checkout_resources()
    context = oe.Context(args.seed)
    window = oe.Window_(WINDOW_SIZE)
    side = network.side_of(args.host, args.join)
    computer = (0, 1) if args.autoplay else (1,) if side is None else ()
    # Over a network both machines must simulate the same world: no fog, which follows one side.
    match = Match(window, args.soldiers, computer, show_help=args.steps == 0, save_path=args.save_file,
                  difficulty=args.difficulty, fog=side is None, sounds=args.steps == 0, network_side=side)
    if match.net is not None:
        network.connect(match, args.host, args.join)
        if args.steps > 0:
            network.script_orders(match)
    if args.steps > 0:
        if args.screenshots is not None:
            args.screenshots.mkdir(parents=True, exist_ok=True)
        play_scripted(window, match, args.steps, max(0, args.render_every), args.screenshots)
        if match.net is not None:
            print(f"Network: step {window.simulationStep} hash {window.stateHash()} commands sent by both", flush=True)
    else:
        print(sys.modules["game.controls"].__doc__)
        window.run()
    match.ui.delete()
    del context
    return 0
