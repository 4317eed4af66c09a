"""Screen-space answers in fast-forward: picking, rectangle selection, screen rectangles and
screenToWorldPos answer for the simulation and the camera as they are when asked, whatever
`renderEvery` is, and leave the picture the window shows alone; a replay whose clicks become
orders through screenToWorldPos ends where the recorded run did for every `renderEvery`; the
frame a run ends with shows its whole interface."""
import struct

import pytest

import input_driver as drv
import omraengine as oe
from support import SMALL
from terrain_view import pixel
from ui_support import RED, ui  # noqa: F401  (fixture)
from unit_world import placeholder, sheet_asset

RENDER_EVERY = [1, 2, 5, 20, 0]
CENTRE = oe.iVec2(SMALL.x // 2, SMALL.y // 2)
WHOLE_WINDOW = oe.iVec4(0, 0, SMALL.x, SMALL.y)


def rect(r):
    return (r.x, r.y, r.z, r.w)


class Field:
    """A flat 32 x 32 terrain seen by an orbiting camera, a unit manager and a selector."""

    def __init__(self, window):
        self.window = window
        window.minFPSForAcceleratedSim = 0
        self.terrain = window.create(oe.Heightmap, oe.iVec2(32, 32))
        self.units = window.create(oe.UnitManager, self.terrain)
        self.units.baseUnitSizeFactor = 0.05
        self.selector = window.create(oe.UnitSelector, self.units)
        self.timers = window.create(oe.TimerManager)
        self.camera = oe.HeightmapCamera(self.terrain)
        self.camera.aim2DPosition = oe.Vec2(16, 16)
        self.camera.radius, self.camera.phi, self.camera.theta = 20.0, 50.0, -90.0
        window.camera = self.camera

    def at_steps(self, actions):
        """Calls actions[n]() after the units moved in step n."""
        step = [0]

        def tick():
            step[0] += 1
            if step[0] in actions:
                actions[step[0]]()

        self.timers.addTimer(tick, 0, True)


def answers(render_every, tmp_path):
    """What a script asks of the screen at steps 3 and 12 of a fast-forward run in which twenty
    units walk and the camera turns at step 10."""
    context = oe.Context(11)
    window = oe.Window_(SMALL)
    field = Field(window)
    asset = sheet_asset(tmp_path, [8])
    walkers = []
    for i in range(20):
        unit = field.units.create(oe.Unit, asset, oe.Vec2(12 + 2 * (i % 5), 13 + 2 * (i // 5)))
        unit.direction = oe.Vec2(1, 0)
        unit.speed = 0.5
        walkers.append(unit)
    seen = []

    def ask():
        field.selector.select(WHOLE_WINDOW, False)
        picked = field.selector.getSelectableUnit(CENTRE, 30.0)
        world = field.camera.screenToWorldPos(CENTRE)
        seen.append((len(field.selector.selection), walkers.index(picked) if picked else None,
                     round(world.x, 3), round(world.y, 3), rect(walkers[0].screenRect)))

    def turn():
        field.camera.aim2DPosition = oe.Vec2(20, 16)
        field.camera.theta = -60.0

    field.at_steps({3: ask, 10: turn, 12: ask})
    window.run(15, render_every)
    del context
    return seen


def test_answers_are_the_same_for_every_render_every(tmp_path):
    every = {render_every: answers(render_every, tmp_path) for render_every in RENDER_EVERY}
    assert all(seen == every[1] for seen in every.values()), every
    (selected, picked, x, y, _), (_, _, turned_x, turned_y, _) = every[1]
    # What the camera shows when asked: every walker, the aim point at the window's centre.
    assert selected == 20 and picked is not None
    assert (x, y) == pytest.approx((16, 16), abs=0.3)
    assert (turned_x, turned_y) == pytest.approx((20, 16), abs=0.3)


def test_a_query_between_frames_leaves_the_shown_frame_alone(window, tmp_path):
    field = Field(window)
    field.units.create(oe.Unit, sheet_asset(tmp_path, [8]), oe.Vec2(16, 16)).speed = 0.0
    frames = {}

    def before():
        frames["before"] = window.captureFrame()
        field.camera.aim2DPosition = oe.Vec2(8, 8)
        field.camera.screenToWorldPos(CENTRE)
        field.selector.select(WHOLE_WINDOW, False)
        frames["after"] = window.captureFrame()

    field.at_steps({15: before})
    window.run(19, 10)
    assert frames["after"] == frames["before"]


@pytest.mark.parametrize("case", ["before any frame", "not selectable"])
def test_a_unit_off_screen_has_the_empty_rectangle_at_the_centre(window, case):
    field = Field(window)
    unit = field.units.create(oe.Unit, placeholder(), oe.Vec2(16, 16))
    seen = []
    if case == "not selectable":
        unit.canBeSelected = False
        field.at_steps({3: lambda: seen.append(rect(unit.screenRect))})
        window.run(3, 1)
    else:
        unit.canBeSelected = True
        seen.append(rect(unit.screenRect))
    assert seen == [(CENTRE.x, CENTRE.y, 0, 0)]


class Order(oe.EventListener_):
    """Sends the unit to the ground under each click."""

    def __init__(self, events, unit, camera):
        super().__init__(events)
        self.unit, self.camera = unit, camera

    def handleEvent_(self, window, event):
        raw = bytes(memoryview(event))
        if struct.unpack_from("<I", raw, 0)[0] != oe.EVENT_CLICK:
            return False
        x, y = struct.unpack_from("<ii", raw, 20)
        self.unit.setTarget(self.camera.screenToWorldPos(oe.iVec2(x, y)))
        self.unit.speed = 4.0
        return True


STEPS = 200
CLICKS = {20: (60, 150), 70: (250, 80)}


def ordered_match(tmp_path, render_every, record=None, replay=None):
    context = oe.Context(3)
    window = oe.Window_(SMALL)
    field = Field(window)
    unit = field.units.create(oe.Unit, sheet_asset(tmp_path, [8]), oe.Vec2(16, 16))
    unit.speed = 0.0
    events = window.create(oe.EventManager)
    events.create(Order, unit, field.camera)
    if record:
        events.startRecording()

        def click(x, y):
            drv.push(drv.button(drv.MOUSEBUTTONDOWN, x, y))
            drv.push(drv.button(drv.MOUSEBUTTONUP, x, y))

        field.at_steps({step: (lambda p=p: click(*p)) for step, p in CLICKS.items()})
    if replay:
        events.startReplay(str(replay))
    window.run(STEPS, render_every)
    if record:
        events.saveRecording(str(record))
    position = (unit.position.x, unit.position.y)
    del context
    return position


def test_a_replay_of_clicks_turned_into_orders_ends_alike_for_every_render_every(tmp_path):
    recording = tmp_path / "orders.omrainput"
    recorded = ordered_match(tmp_path, 1, record=recording)
    assert oe.distance(oe.Vec2(*recorded), oe.Vec2(16, 16)) > 3, "the clicks moved the unit"
    ends = {render_every: ordered_match(tmp_path, render_every, replay=recording) for render_every in RENDER_EVERY}
    assert all(end == recorded for end in ends.values()), (recorded, ends)


class AutoSized(oe.UIElement):
    """A red window that takes the size of its content, which Dear ImGui learns in its first frame."""

    def buildFrame(self):
        oe.imgui.push_style_color(oe.imgui.COL_WINDOW_BG, RED)
        oe.imgui.begin("auto", flags=oe.imgui.WINDOW_NO_TITLE_BAR | oe.imgui.WINDOW_ALWAYS_AUTO_RESIZE)
        oe.imgui.text("a line of text that takes room")
        oe.imgui.end()
        oe.imgui.pop_style_color()


@pytest.mark.parametrize("render_every", [1, 600])
def test_the_frame_a_run_ends_with_shows_its_auto_sized_windows(window, ui, render_every):
    window.minFPSForAcceleratedSim = 0
    element = ui.create(AutoSized)
    element.position = oe.Vec2(20, 20)
    overlay = ui.create(oe.DebugFPS)
    # Figures in every frame, the first one included: the overlay's window is then new in it.
    overlay.tickRate = 0.0
    window.run(600, render_every)
    frame = window.captureFrame()
    r, g, b, _ = pixel(frame, 24, 24)
    assert r > 200 and g < 60 and b < 60
    right, top = overlay.screenPosition.x, overlay.screenPosition.y
    text = [pixel(frame, x, y) for x in range(right - 200, right) for y in range(top, top + 60)]
    assert any(min(p[:3]) > 200 for p in text), "the frame-rate figures are drawn"
