"""The demo game end to end: a real window under the harness's X server, real pointer and keys
through xdotool. A drag selects exactly the soldiers under its rectangle, a right click sends
them and they arrive, then fight an enemy that loses health and dies, the help window takes the
clicks over it, Escape quits, and the headless match plays to a winner."""
import os
import pathlib
import subprocess
import sys
from typing import Any, Callable, Dict, List, Optional, Set, Tuple

import pytest

import omraengine as oe
from audio_support import MARGIN, RATE, DiskAudio, advance_until_mixed, sdl_audio_running
from input_driver import x11_window
from support import run_frames, screenshot_pixels

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"
sys.path.insert(0, str(EXAMPLES))
try:
    from game import army as game_army  # noqa: E402
    from game import interface as game_interface  # noqa: E402
    from game import match as game_match  # noqa: E402
    from game.match import Match  # noqa: E402
finally:
    sys.path.remove(str(EXAMPLES))

SIZE = oe.iVec2(640, 400)
# Frames a scenario may take before it counts as stuck: a guard, far above what it needs.
FRAME_LIMIT = 4000


class Until:
    """A step that is done once `condition()` holds, checked once a frame."""

    def __init__(self, condition: Callable[[], bool]) -> None:
        self.condition = condition


def play(window: oe.Window_, actions: List[Any], each_frame: Optional[Callable[[], None]] = None,
         settle: int = 3, steps_per_frame: int = 0) -> Dict[str, Any]:
    """Runs `window` through `actions`, one after the other, `settle` frames apart: xdotool
    argument lists ("WIN" is the window's X id), functions called inside the loop, and Until
    steps. Returns whether the scenario ended the loop itself, and after how many frames.
    With `steps_per_frame`, frames of that many steps are driven from here (window.advance)
    rather than by a timer in the loop: the window then holds only what a save game can keep."""
    x_window = str(x11_window(window))
    # The first action waits too: the scene has been drawn (and its depth read back) by then.
    state: Dict[str, Any] = {"index": -1, "process": None, "wait": 0, "frames": 0, "finished": False}

    def frame(_: int) -> None:
        state["frames"] += 1
        if each_frame is not None:
            each_frame()
        process = state["process"]
        if process is not None and process.poll() is None:
            return
        current = actions[state["index"]] if 0 <= state["index"] < len(actions) else None
        if isinstance(current, Until) and not current.condition():
            return
        if state["wait"] < settle:
            state["wait"] += 1
            return
        state["index"] += 1
        state["wait"], state["process"] = 0, None
        if state["index"] == len(actions):
            state["finished"] = True
            window.close()
            return
        action = actions[state["index"]]
        if callable(action):
            action()
        elif isinstance(action, list):
            state["process"] = subprocess.Popen(["xdotool", *[x_window if a == "WIN" else str(a) for a in action]])

    try:
        if steps_per_frame:
            while not state["finished"] and state["frames"] < FRAME_LIMIT:
                window.advance(steps_per_frame, steps_per_frame)
                frame(state["frames"])
        else:
            run_frames(window, FRAME_LIMIT, frame)
    finally:
        subprocess.run(["xdotool", "mouseup", "1"], stderr=subprocess.DEVNULL)
    if state["finished"] is False and state["frames"] >= FRAME_LIMIT:
        raise AssertionError(f"stuck at action {state['index']}: {actions[state['index']]}")
    return state


def point_at(x: int, y: int) -> List[List[Any]]:
    # The window gets the keyboard focus, as under a window manager; Dear ImGui reads the pointer
    # only then. The pointer comes from elsewhere, so that moving it makes a motion event.
    return [["windowfocus", "--sync", "WIN"], ["mousemove", "--sync", "--window", "WIN", 30, 30],
            ["mousemove", "--sync", "--window", "WIN", x, y]]


def centre(rect: oe.iVec4) -> Tuple[int, int]:
    return rect.x + rect.z // 2, rect.y + rect.w // 2


def overlaps(a: Tuple[int, int, int, int], b: oe.iVec4) -> bool:
    """The selector's strict test, for rectangles of positive size."""
    return a[0] < b.x + b.z and b.x < a[0] + a[2] and a[1] < b.y + b.w and b.y < a[1] + a[3]


@pytest.fixture
def window(context: oe.Context) -> oe.Window_:
    return oe.Window_(SIZE)


@pytest.fixture
def match(window: oe.Window_) -> Match:
    # Steps owed are run whatever the frame rate: the scenarios wait on the simulation's state.
    window.minFPSForAcceleratedSim = 0
    game = Match(window, per_side=6, computer_sides=(), show_help=False)
    # Blue in one line across the screen, farther apart than a soldier is wide.
    camp = game.island.camp(0)
    for k, soldier in enumerate(game.battle.armies[0]):
        soldier.unit.position = camp + oe.Vec2(3.2 * (k - 2.5), 0)
    game.look_at(camp)
    yield game
    game.ui.delete()


def blue(match: Match) -> List[game_army.Soldier]:
    return list(match.battle.armies[0])


def test_a_drag_selects_exactly_the_soldiers_under_its_rectangle_and_shift_adds(window: oe.Window_, match: Match) -> None:
    seen: Dict[str, Any] = {}

    def aim() -> None:
        centres = sorted(centre(s.unit.screenRect) for s in blue(match))
        xs, ys = [c[0] for c in centres], [c[1] for c in centres]
        # From between the third and fourth soldiers to right of the last one.
        left = (xs[2] + xs[3]) // 2
        rect = (left, min(ys) - 8, xs[5] + 10 - left, max(ys) - min(ys) + 16)
        seen["rect"] = rect
        seen["expected"] = {s.unit for s in blue(match) if overlaps(rect, s.unit.screenRect)}
        size, pixels = window.captureFrame()
        seen["tunics"] = sum(1 for i in range(0, len(pixels), 4)
                             if pixels[i + 2] > 150 and pixels[i + 2] > pixels[i] + 100 and pixels[i + 2] > pixels[i + 1] + 60)
        assert len(seen["expected"]) == 3
        assert rect[0] > 230, "clear of the side panel"

    def drag() -> List[List[Any]]:
        x, y, w, h = seen["rect"]
        return [["mousedown", 1], ["mousemove", "--sync", "--window", "WIN", x + w // 2, y + h // 2],
                ["mousemove", "--sync", "--window", "WIN", x + w, y + h], ["mouseup", 1]]

    steps: List[Any] = [aim]
    state = {"queued": False}

    def queue_drag() -> None:
        x, y, _, _ = seen["rect"]
        # The third from the left: the first two stand under the side panel.
        added = sorted(blue(match), key=lambda s: centre(s.unit.screenRect)[0])[2]
        seen["added"] = added.unit
        steps.extend(point_at(x, y) + drag() + [lambda: seen.update(dragged=set(match.selector.selection))]
                     + point_at(*centre(added.unit.screenRect))
                     + [["keydown", "shift"], ["click", 1], ["keyup", "shift"]])
        state["queued"] = True

    steps.append(queue_drag)
    play(window, steps)
    assert state["queued"]
    # Drawn, in Blue's colour, whichever match of the process this is.
    assert seen["tunics"] > 6 * 20
    assert seen["dragged"] == seen["expected"]
    assert not match.selector.displaySelectionRectangle
    # Shift and a click add the soldier under the pointer to the selection.
    assert set(match.selector.selection) == seen["expected"] | {seen["added"]}


def test_a_right_click_sends_the_selection_which_arrives_and_kills_an_enemy(window: oe.Window_, match: Match) -> None:
    window.simulationSpeedFactor = 3
    camp = match.island.camp(0)
    enemy = match.battle.armies[1][0]
    enemy.unit.position = camp + oe.Vec2(13, 0)
    for other in match.battle.armies[1][1:]:
        other.unit.position = match.island.camp(1)
    sent = blue(match)[3:]
    health: List[int] = []
    layers: Set[int] = set()
    seen: Dict[str, Any] = {}
    steps: List[Any] = []

    def select_and_aim() -> None:
        for soldier in sent:
            match.selector.addToSelection(soldier.unit)
        # The enemy cannot be selected, so it has no screen rectangle: it is read while it could be.
        enemy.unit.canBeSelected = True
        ours, theirs = centre(sent[0].unit.screenRect), centre(enemy.unit.screenRect)
        enemy.unit.canBeSelected = False
        pixel = ((ours[0] + 2 * theirs[0]) // 3, (ours[1] + 2 * theirs[1]) // 3 + 10)
        seen["goal"] = match.camera.screenToWorldPos(oe.iVec2(*pixel))
        steps.extend(point_at(*pixel) + [["click", 3], Until(arrived), Until(enemy.unit.isDeleted)])

    def arrived() -> bool:
        """Whether every sent soldier stopped; their distances to the goal then, before they
        turn to the fight."""
        if not seen.get("ordered") or any(s.ordered for s in sent):
            return False
        seen.setdefault("arrived", [oe.distance(s.unit.position, seen["goal"]) for s in sent])
        return True

    def watch() -> None:
        seen["ordered"] = seen.get("ordered", False) or all(s.ordered for s in sent)
        if not enemy.unit.isDeleted():
            layers.add(enemy.unit.currentTexture)
            if not health or health[-1] != enemy.health:
                health.append(enemy.health)

    steps.append(select_and_aim)
    play(window, steps, watch)
    assert seen["ordered"], "the right click gave the order"
    assert oe.distance(seen["goal"], camp + oe.Vec2(9.2, 0)) < 3, "the click aimed between the armies"
    # A group's arrival points are the goal's cell and every other cell around it, nearest
    # first: for three, within two cells of the goal's cell, plus the acceptance radius.
    assert max(seen["arrived"]) < 2 + 0.71 + 0.8
    assert health == list(range(game_army.HEALTH, -1, -game_army.DAMAGE)), "blow by blow down to zero"
    assert game_army.DEATH in layers
    assert enemy not in match.battle.armies[1] and enemy.unit not in match.battle.soldiers


def test_the_help_window_takes_the_clicks_over_it(window: oe.Window_, match: Match) -> None:
    seen: Dict[str, Any] = {}
    steps: List[Any] = []

    def open_help_over_a_soldier() -> None:
        soldier = max(blue(match), key=lambda s: centre(s.unit.screenRect)[0])
        seen["unit"], seen["pixel"] = soldier.unit, centre(soldier.unit.screenRect)
        match.help.position = oe.Vec2(seen["pixel"][0] - 150, seen["pixel"][1] - 60)
        match.help.enabled = True
        steps.extend(point_at(*seen["pixel"]) + [["click", 1], lambda: seen.update(with_help=match.selector.selection),
                                                 close_help, ["click", 1]])

    def close_help() -> None:
        match.help.enabled = False

    steps.append(open_help_over_a_soldier)
    play(window, steps)
    assert seen["with_help"] == []
    assert match.selector.selection == [seen["unit"]], "without the window, the same click selects the soldier"


def test_escape_quits(window: oe.Window_, match: Match) -> None:
    state = play(window, point_at(320, 200) + [["key", "Escape"], Until(lambda: False)])
    assert not state["finished"], "the window closed before the scenario ended it"
    assert state["frames"] < FRAME_LIMIT


def team_pixels(pixels: bytes, width: int, box: Tuple[int, int, int, int]) -> Tuple[int, int, int]:
    """The Blue, Red and black pixels of an RGBA image within box = (x0, y0, x1, y1)."""
    blues = reds = blacks = 0
    for y in range(box[1], box[3]):
        row = y * width * 4
        for i in range(row + box[0] * 4, row + box[2] * 4, 4):
            r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
            blues += b > 150 and b > r + 100 and b > g + 60
            reds += r > 150 and r > g + 100 and r > b + 100
            blacks += r + g + b < 12
    return blues, reds, blacks


def test_the_headless_match_plays_to_a_winner_and_saves_screenshots(tmp_path: pathlib.Path) -> None:
    out = subprocess.run([sys.executable, str(EXAMPLES / "game"), "--autoplay", "--steps", "2400",
                          "--render-every", "200", "--screenshots", str(tmp_path)],
                         capture_output=True, text=True, env=dict(os.environ), timeout=300, check=True).stdout
    assert "Winner: Blue; soldiers left: Blue 9, Red 0" in out
    assert "2400 steps, 12 frames of 960x640" in out
    minimap = (960 - game_match.MINIMAP_SIZE, 0, 960, game_match.MINIMAP_SIZE)
    # The battlefield: right of the side panel, above the chart, clear of the minimap.
    field = (game_interface.PANEL_WIDTH + 10, game_match.MINIMAP_SIZE, 960, 450)
    for name in ("start", "battle", "end"):
        width, height, pixels = screenshot_pixels(tmp_path / f"game-{name}.png")
        assert (width, height) == (960, 640)
        blues, reds, blacks = team_pixels(pixels, width, field)
        map_blues, map_reds, map_blacks = team_pixels(pixels, width, minimap)
        assert blues > 50, f"{name}: Blue's tunics show"
        assert map_blues > 4, f"{name}: Blue's dots on the minimap"
        if name == "start":
            # Red stands in the fog, far from Blue: neither its soldiers nor its dots show, and
            # most of the ground and of the minimap is unexplored, black.
            assert reds == 0 and map_reds == 0
            assert blacks > 0.4 * (field[2] - field[0]) * (field[3] - field[1])
            assert map_blacks > 0.5 * game_match.MINIMAP_SIZE ** 2
        elif name == "battle":
            assert reds > 50, f"{name}: Red's tunics show, in Blue's sight"
            assert map_reds > 4, f"{name}: Red's dots on the minimap"
            # The panel's strength bars, each army's in its colour (more than its name's letters).
            panel_blues, panel_reds, _ = team_pixels(pixels, width, (0, 0, game_interface.PANEL_WIDTH, 130))
            assert panel_blues > 500 and panel_reds > 500


@pytest.mark.parametrize("level, survivors", [("easy", "Blue 17, Red 0"), ("normal", "Blue 9, Red 0"), ("hard", "Blue 5, Red 0")])
def test_a_headless_match_at_each_difficulty_ends_with_a_winner(level: str, survivors: str) -> None:
    """Blue's general plays normal; the harder Red's general, the more of Blue it takes with it."""
    out = subprocess.run([sys.executable, str(EXAMPLES / "game"), "--autoplay", "--steps", "4800", "--render-every", "0",
                          "--difficulty", level], capture_output=True, text=True, env=dict(os.environ), timeout=300,
                         check=True).stdout
    assert f"Winner: Blue; soldiers left: {survivors}" in out


def test_a_headless_run_that_renders_only_its_last_frame_saves_only_the_end(tmp_path: pathlib.Path) -> None:
    out = subprocess.run([sys.executable, str(EXAMPLES / "game"), "--autoplay", "--steps", "200",
                          "--render-every", "0", "--screenshots", str(tmp_path)],
                         capture_output=True, text=True, env=dict(os.environ), timeout=300, check=True).stdout
    assert "200 steps, 1 frames of 960x640" in out
    assert sorted(p.name for p in tmp_path.iterdir()) == ["game-end.png"]


def summary(match: Match) -> List[Tuple[str, int, Optional[str]]]:
    """Every soldier of the match with its health and foe, as the game keeps them."""
    return sorted((s.name, s.health, s.foe.name if s.foe else None) for s in match.battle.soldiers.values())


def press(window: oe.Window_, key: str, done: Callable[[], bool]) -> None:
    """A real key press (xdotool) while the window steps a frame at a time, until `done()`."""
    x_window = str(x11_window(window))
    process = subprocess.Popen(["xdotool", "windowfocus", "--sync", x_window, "key", "--window", x_window, key])
    try:
        for _ in range(FRAME_LIMIT):
            window.advance(1, 1)
            if process.poll() is not None and done():
                return
        raise AssertionError(f"{key} did nothing in {FRAME_LIMIT} frames")
    finally:
        process.wait()


def test_f5_saves_the_match_and_f9_loads_it_to_play_on_as_it_was_saved(window: oe.Window_, tmp_path: pathlib.Path) -> None:
    window.minFPSForAcceleratedSim = 0
    save = tmp_path / "match.save"
    match = Match(window, per_side=6, computer_sides=(0, 1), show_help=False, save_path=save)
    window.advance(940, 20)
    assert any(s.health < game_army.HEALTH for s in match.battle.soldiers.values()), "the armies have met"
    press(window, "F5", save.exists)
    saved = oe.Snapshot.fromBytes(save.read_bytes()).step
    end = saved + 240
    window.advance(end - window.simulationStep, 50)
    played_on, soldiers = window.stateHash(), summary(match)
    assert any(foe for _, _, foe in soldiers), "soldiers hold foes at the end"

    press(window, "F9", lambda: window.simulationStep < end)
    assert match.banner.message == "Game loaded"
    window.advance(end - window.simulationStep, 50)
    assert window.stateHash() == played_on
    assert summary(match) == soldiers
    match.ui.delete()


def screen_box(soldiers: List[game_army.Soldier]) -> Tuple[int, int, int, int]:
    """The smallest rectangle (x, y, w, h) around the soldiers' screen rectangles."""
    rects = [s.unit.screenRect for s in soldiers]
    x0, y0 = min(r.x for r in rects), min(r.y for r in rects)
    x1, y1 = max(r.x + r.z for r in rects), max(r.y + r.w for r in rects)
    return x0, y0, x1 - x0, y1 - y0


def test_the_player_wins_an_easy_match_by_attack_move_and_plays_again(window: oe.Window_) -> None:
    """Real input all along: a drag selects Blue, A and a right click on the minimap attack-move
    it to Red's camp, it fights on the way and wins; R then starts the match again."""
    match = Match(window, per_side=6, computer_sides=(1,), show_help=False, difficulty="easy")
    opening = [(s.name, s.unit.position) for s in match.battle.armies[0] + match.battle.armies[1]]
    match.camera.radius = 22.0
    match.look_at(match.island.camp(0))
    seen: Dict[str, Any] = {"fought_on_the_way": False}
    steps: List[Any] = []

    def aim() -> None:
        x, y, w, h = screen_box(blue(match))
        assert x > game_interface.PANEL_WIDTH + 8 and x + w < SIZE.x - game_match.MINIMAP_SIZE, "clear of the panel and the map"
        corner = oe.iVec2(SIZE.x - game_match.MINIMAP_SIZE, 0)
        target = match.minimap.pixelAt(match.island.camp(1)) + oe.Vec2(corner.x, corner.y)
        steps.extend(point_at(x - 6, y - 6) + [["mousedown", 1], ["mousemove", "--sync", "--window", "WIN", x + w // 2, y + h // 2],
                                              ["mousemove", "--sync", "--window", "WIN", x + w + 6, y + h + 6], ["mouseup", 1],
                                              lambda: seen.update(selected=len(match.selector.selection)),
                                              ["key", "--window", "WIN", "a"],
                                              ["mousemove", "--sync", "--window", "WIN", int(target.x), int(target.y)],
                                              ["click", 3], lambda: seen.update(goals=[s.goal for s in blue(match)],
                                                                                  attacking=[s.attacking for s in blue(match)]),
                                              Until(lambda: match.winner is not None),
                                              lambda: seen.update(winner=match.winner, banner=match.banner.message),
                                              ["key", "--window", "WIN", "r"], Until(lambda: match.winner is None)])

    def watch() -> None:
        # A soldier on the attack-move that took on a foe before it got there.
        seen["fought_on_the_way"] |= any(s.goal is not None and s.foe is not None for s in match.battle.armies[0])

    steps.append(aim)
    # Frames of a few steps driven from the test: a restart snapshots the window's timers.
    play(window, steps, watch, steps_per_frame=4)
    assert seen["selected"] == 6
    assert all(g is not None and oe.distance(g, match.island.camp(1)) < 2.5 for g in seen["goals"]), "sent to Red's camp"
    assert seen["attacking"] == [True] * 6, "A made the order an attack-move"
    assert seen["fought_on_the_way"]
    assert (seen["winner"], seen["banner"]) == (game_match.PLAYER, "Victory!")
    # The match as it opened: every soldier back in its place, at full health.
    assert [(s.name, s.unit.position) for s in match.battle.armies[0] + match.battle.armies[1]] == opening
    assert all(s.health == game_army.HEALTH for s in match.battle.soldiers.values())
    assert match.banner.message == "A new match"
    match.ui.delete()


def test_the_game_stands_still_while_the_help_is_open(window: oe.Window_, match: Match) -> None:
    seen: List[Tuple[bool, int]] = []

    def note() -> None:
        seen.append((match.help.enabled, window.simulationStep))

    def later(frames: int) -> Until:
        count = [0]

        def done() -> bool:
            count[0] += 1
            return count[0] > frames
        return Until(done)

    play(window, point_at(320, 200) + [["key", "--window", "WIN", "F1"], Until(lambda: match.help.enabled), note, later(20),
                                       note, ["key", "--window", "WIN", "F1"], Until(lambda: not match.help.enabled),
                                       later(20), note])
    (opened, at_open), (still_open, later_open), (closed, at_close) = seen
    assert opened and still_open and not closed
    assert later_open == at_open, "no step while the help is open"
    assert at_close > later_open, "the game goes on once it is closed"
    assert window.paused is False


def test_g_sends_the_next_orders_in_a_line(window: oe.Window_, match: Match) -> None:
    sent = blue(match)[3:]
    seen: Dict[str, Any] = {}
    steps: List[Any] = []

    def select_and_aim() -> None:
        for soldier in sent:
            match.selector.addToSelection(soldier.unit)
        # Beyond them: the strength chart lies in front of them, down the screen.
        x, y = centre(sent[1].unit.screenRect)
        assert x < SIZE.x - game_match.MINIMAP_SIZE - 10 and y > 120
        seen["goal"] = match.camera.screenToWorldPos(oe.iVec2(x, y - 25))
        steps.extend(point_at(x, y - 25) + [["key", "--window", "WIN", "g"], ["click", 3],
                                            lambda: seen.update(marching=[s.unit.inFormation for s in sent]),
                                            Until(lambda: not any(s.ordered for s in sent))])

    steps.append(select_and_aim)
    play(window, steps)
    assert match.formation_name() == "line"
    assert seen["marching"] == [True, True, True]
    places = sorted((s.unit.position for s in sent), key=lambda p: oe.distance(p, seen["goal"]))
    # The middle of the line on the goal, the other two a spacing away on either side of it.
    assert oe.distance(places[0], seen["goal"]) < 0.5
    gaps = [oe.distance(places[0], p) for p in places[1:]]
    assert all(abs(g - game_match.FORMATION_SPACING) < 0.3 for g in gaps), gaps
    assert oe.distance(places[1], places[2]) > 1.9 * game_match.FORMATION_SPACING, "on either side"


def test_a_soldier_struck_on_the_march_fights_back_and_marches_on(window: oe.Window_, match: Match) -> None:
    walker = blue(match)[0]
    for other in blue(match)[1:]:
        other.unit.position = match.island.camp(0) - oe.Vec2(8, 0)
    start = walker.unit.position
    goal = start + oe.Vec2(12, 0)
    # One blow kills it: the walker survives the fight to go on.
    striker = match.battle.armies[1][0]
    striker.unit.position, striker.health = start + oe.Vec2(6, 1.0), game_army.DAMAGE
    for other in match.battle.armies[1][1:]:
        other.unit.position = match.island.camp(1)
    match.selector.addToSelection(walker.unit)
    match.send_selection(goal)
    foes = set()
    for _ in range(60):
        window.advance(20, 20)
        foes.add(walker.foe)
        if striker.unit.isDeleted() and walker.unit.speed == 0 and walker.goal is None:
            break
    assert striker in foes, "it turned on its attacker"
    assert walker.alive and not striker.alive
    assert oe.distance(walker.unit.position, goal) < 1.0, "then went on to where it was sent"


def test_a_blow_is_heard_from_the_game(tmp_path: pathlib.Path, monkeypatch: pytest.MonkeyPatch) -> None:
    """The game's sounds through SDL's disk audio driver: silence until a soldier's blow lands,
    then its strike."""
    assert not sdl_audio_running(), "another test left the mixer open"
    out = tmp_path / "mixed.raw"
    monkeypatch.setenv("SDL_AUDIODRIVER", "disk")
    monkeypatch.setenv("SDL_DISKAUDIOFILE", str(out))
    audio = DiskAudio(out)
    context = oe.Context()
    window = oe.Window_(SIZE)
    match = Match(window, per_side=2, computer_sides=(), show_help=False)
    try:
        assert oe.audio.available
        oe.audio.stopMusic()  # the strike alone
        # What the music mixed before it stopped (a slow build makes the match for a while).
        quiet = oe.audio.mixedFrames + MARGIN
        camp = match.island.camp(0)
        (ours, other), (theirs, far) = match.battle.armies
        ours.unit.position, theirs.unit.position = camp, camp + oe.Vec2(2, 0)
        other.unit.position, far.unit.position = camp - oe.Vec2(9, 0), match.island.camp(1)
        match.look_at(camp)
        # Counted before the step the blow lands in: the strike starts after it, however long
        # that step and its frame take (a sanitizer build takes many buffers' time).
        before = oe.audio.mixedFrames
        for _ in range(2000):
            if any(s.health < game_army.HEALTH for s in (ours, theirs)):
                break
            before = oe.audio.mixedFrames
            window.advance(1)
        landed = oe.audio.mixedFrames
        advance_until_mixed(window, RATE // 2)
    finally:
        # One interface at a time: a failure here must not fail every interface test after it.
        match.ui.delete()
    del match, window, context
    samples = audio.read()
    assert len(samples) > landed + RATE // 4
    assert before - MARGIN > quiet, "the blow comes after the music has stopped"
    assert audio.peak(quiet, before - MARGIN) == 0, "nothing sounds before the blow"
    assert min(audio.rms(max(0, before - MARGIN), landed + RATE // 2)) > 100, "the strike"


def test_two_players_play_the_game_over_the_network_to_equal_states() -> None:
    """--host and --join: both processes run the same steps with both players' scripted orders
    and end in the same state."""
    import re
    import socket

    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    common = ["--steps", "600", "--render-every", "0", "--soldiers", "8"]
    host = subprocess.Popen([sys.executable, str(EXAMPLES / "game"), "--host", str(port), *common],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert host.stdout.readline().startswith(f"Waiting for the other player on port {port}")
    joiner = subprocess.run([sys.executable, str(EXAMPLES / "game"), "--join", f"127.0.0.1:{port}", *common],
                            capture_output=True, text=True, timeout=120)
    host_out, host_err = host.communicate(timeout=120)
    assert host.returncode == 0 and joiner.returncode == 0, host_err[-2000:] + joiner.stderr[-2000:]
    ends = [re.search(r"Network: step (\d+) hash (\d+)", out).groups() for out in (host_out, joiner.stdout)]
    assert ends[0] == ends[1] and ends[0][0] == "600"
    assert "Desync" not in host_err + joiner.stderr
