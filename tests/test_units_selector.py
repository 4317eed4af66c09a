"""The unit selector: point picks and rectangle selections on the units' screen rectangles, the
selection's upkeep, sending the selection somewhere, and the overlays read back from the window
(hit boxes, gauges, labels, the selection rectangle)."""
import math
import re

import pytest

import omraengine as oe
from input_driver import Call, Park, Pointer, Recorder, Scenario
from support import run_frames
from terrain_view import near, pixel
from ui_support import ui  # noqa: F401  (fixture)
from unit_world import World, placeholder

BLUE = (0, 0, 255, 255)
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
NO_UI = "No UIManager attached to the window, cannot display in-game text"


class Scene:
    """A flat 20 x 20 terrain seen by an orbiting camera aimed at (10, 10), its units, and a
    selector created after them."""

    def __init__(self, window, radius=12.0):
        self.window = window
        self.world = World(window)
        self.world.units.baseUnitSizeFactor = 0.1
        self.camera = oe.HeightmapCamera(self.world.terrain)
        self.camera.aim2DPosition = oe.Vec2(10, 10)
        self.camera.radius = radius
        window.camera = self.camera
        self.selector = window.create(oe.UnitSelector, self.world.units)

    def unit(self, x, y, selectable=True, colour=(200, 40, 30, 255)):
        unit = self.world.unit(placeholder(colour), x, y)
        unit.canBeSelected = selectable
        return unit

    def during(self, body, frames=3):
        """Runs the window and returns what `body()` returns in its last frame, after the
        selector projected the units for that frame."""
        seen = {}

        def each_frame(frame):
            if frame == frames - 1:
                seen["result"] = body()

        run_frames(self.window, frames, each_frame)
        return seen["result"]

    def frame_after(self, body=lambda: None, frames=3):
        """The frame drawn right after `body()` ran, with what it returned."""
        seen = {}

        def each_frame(frame):
            if frame == frames - 2:
                seen["result"] = body()
            if frame == frames - 1:
                seen["frame"] = self.window.captureFrame()

        run_frames(self.window, frames, each_frame)
        return seen["frame"], seen["result"]


@pytest.fixture
def scene(window):
    return Scene(window)


def rect_tuple(r):
    return (r.x, r.y, r.z, r.w)


def bounds(rects):
    """The smallest (x, y, w, h) holding every rectangle."""
    left = min(r.x for r in rects)
    top = min(r.y for r in rects)
    right = max(r.x + r.z for r in rects)
    bottom = max(r.y + r.w for r in rects)
    return left, top, right - left, bottom - top


class TestRectangleSelection:
    def test_negative_sizes_select_as_the_same_positive_rectangle(self, scene):
        a, b, c = scene.unit(8, 10), scene.unit(11, 10), scene.unit(14, 10)

        def body():
            x, y, w, h = bounds([a.screenRect, b.screenRect])
            scene.selector.select(oe.iVec4(x, y, w, h), False)
            positive = scene.selector.selection
            scene.selector.select(oe.iVec4(x + w, y + h, -w, -h), False)
            return positive, scene.selector.selection

        positive, negative = scene.during(body)
        assert positive == [a, b] and negative == [a, b]
        assert c not in positive

    def test_a_rectangle_touching_a_unit_edge_does_not_select_it(self, scene):
        a = scene.unit(10, 10)

        def body():
            r = a.screenRect
            results = []
            for rect in [(r.x + r.z, r.y, 30, r.w), (r.x - 30, r.y, 30, r.w), (r.x, r.y - 30, r.z, 30),
                         (r.x + r.z - 1, r.y, 30, r.w)]:
                scene.selector.select(oe.iVec4(*rect), False)
                results.append(scene.selector.selection == [a])
            return results

        assert scene.during(body) == [False, False, False, True]

    def test_add_keeps_the_selection_and_replace_drops_it(self, scene):
        a, b, c = scene.unit(7, 10), scene.unit(10, 10), scene.unit(13, 10)

        def body():
            scene.selector.select(oe.iVec4(*bounds([a.screenRect, b.screenRect])), False)
            first = scene.selector.selection
            scene.selector.select(oe.iVec4(*bounds([b.screenRect, c.screenRect])), True)
            added = scene.selector.selection
            scene.selector.select(oe.iVec4(*rect_tuple(c.screenRect)), False)
            return first, added, scene.selector.selection

        assert scene.during(body) == ([a, b], [a, b, c], [c])

    def test_the_filter_sees_only_selectable_units_and_picks_among_them(self, scene):
        a, b, hidden = scene.unit(8, 10), scene.unit(11, 10), scene.unit(9.5, 10, selectable=False)
        offered = []

        def only_b(unit):
            offered.append(unit)
            return unit == b

        def body():
            scene.selector.select(oe.iVec4(0, 0, 320, 240), False, only_b)
            return scene.selector.selection

        assert scene.during(body) == [b]
        assert hidden not in offered and offered == [a, b]

    @pytest.mark.parametrize("bad, message", [
        (None, "UnitSelector.select: the filter must be a callable taking a Unit, not NoneType"),
        (3, "UnitSelector.select: the filter must be a callable taking a Unit, not int"),
    ])
    def test_a_filter_that_is_not_callable_is_refused_before_anything_changes(self, scene, bad, message):
        a = scene.unit(10, 10)
        scene.selector.addToSelection(a)
        with pytest.raises(TypeError, match=re.escape(message)):
            scene.selector.select(oe.iVec4(0, 0, 1, 1), False, bad)
        assert scene.selector.selection == [a]

    def test_a_filter_that_raises_leaves_the_selection_as_it_was(self, scene):
        a, b = scene.unit(8, 10), scene.unit(12, 10)
        scene.selector.addToSelection(a)

        def failing(unit):
            raise KeyError("filter failed")

        def body():
            with pytest.raises(KeyError, match="filter failed"):
                scene.selector.select(oe.iVec4(0, 0, 320, 240), False, failing)
            return scene.selector.selection

        assert scene.during(body) == [a]
        assert b.canBeSelected


class TestPointPick:
    def test_a_point_inside_picks_and_distance_reaches_beyond(self, scene):
        a = scene.unit(10, 10)

        def body():
            r = a.screenRect
            inside = scene.selector.getSelectableUnit(oe.iVec2(r.x + r.z // 2, r.y + r.w // 2), 0)
            left_of = oe.iVec2(r.x - 5, r.y + r.w // 2)
            return inside, scene.selector.getSelectableUnit(left_of, 4.9), scene.selector.getSelectableUnit(left_of, 5)

        assert scene.during(body) == (a, None, a)

    @pytest.mark.parametrize("far_first", [True, False])
    def test_the_unit_nearer_the_camera_wins_a_tie(self, scene, far_first):
        # The camera looks along +y from below: the unit at smaller y is nearer, and both cover
        # the window's centre column.
        units = [scene.unit(10, 12), scene.unit(10, 9)] if far_first else [scene.unit(10, 9), scene.unit(10, 12)]
        nearer = scene.world.units.getElements()[1 if far_first else 0]

        def body():
            fr, nr = units[0].screenRect, units[1].screenRect
            x = max(fr.x, nr.x) + 1
            y = max(fr.y, nr.y) + 1
            assert fr.x < x < fr.x + fr.z and nr.x < x < nr.x + nr.z
            assert fr.y < y < fr.y + fr.w and nr.y < y < nr.y + nr.w
            return scene.selector.getSelectableUnit(oe.iVec2(x, y), 0)

        assert scene.during(body) == nearer

    def test_a_unit_that_cannot_be_selected_is_never_picked(self, scene):
        a = scene.unit(10, 10, selectable=False)

        def body():
            r = a.screenRect
            return scene.selector.getSelectableUnit(oe.iVec2(r.x + 2, r.y + 2), 100)

        assert scene.during(body) is None

    def test_units_within_the_near_plane_are_neither_picked_nor_selected(self, window):
        # A camera 1.5 units from its aim: the unit standing there is closer than elementNearPlane.
        scene = Scene(window, radius=1.5)
        close = scene.unit(10, 10)

        def body():
            scene.selector.select(oe.iVec4(0, 0, 320, 240), False)
            return scene.selector.getSelectableUnit(oe.iVec2(160, 120), 1000), scene.selector.selection

        assert scene.during(body) == (None, [])
        assert close.canBeSelected


class TestSelectionUpkeep:
    def test_duplicates_are_kept_and_removed_together(self, scene):
        a, b = scene.unit(8, 10), scene.unit(12, 10)
        for unit in (a, b, a):
            scene.selector.addToSelection(unit)
        assert scene.selector.selection == [a, b, a]
        scene.selector.removeFromSelection(a)
        assert scene.selector.selection == [b]
        assert not scene.selector.isSelectionEmpty()
        scene.selector.clearSelection()
        assert scene.selector.isSelectionEmpty()

    def test_unselectable_and_deleted_units_drop_out(self, scene):
        a, b, c = scene.unit(8, 10), scene.unit(10, 10), scene.unit(12, 10)
        for unit in (a, b, c):
            scene.selector.addToSelection(unit)
        b.canBeSelected = False
        c.delete()
        assert scene.selector.selection == [a]

    def test_delete_one_deletes_the_first_and_nothing_when_empty(self, scene):
        a, b = scene.unit(8, 10), scene.unit(12, 10)
        scene.selector.deleteOneInSelection()
        assert len(scene.world.units.getElements()) == 2
        scene.selector.addToSelection(a)
        scene.selector.addToSelection(b)
        scene.selector.deleteOneInSelection()
        assert scene.selector.selection == [b]
        assert scene.world.units.getElements() == [b]

    def test_a_deleted_unit_sits_empty_at_the_window_centre_and_is_never_picked(self, scene):
        a = scene.unit(10, 10)

        def body():
            before = rect_tuple(a.screenRect)
            a.delete()
            scene.selector.select(oe.iVec4(0, 0, 320, 240), False)
            return before, rect_tuple(a.screenRect), scene.selector.getSelectableUnit(oe.iVec2(160, 120), 1000)

        before, after, picked = scene.during(body)
        assert before[2] > 0 and after == (160, 120, 0, 0)
        assert picked is None and scene.selector.selection == []


class TestCommands:
    def test_go_back_aims_at_the_mean_of_the_selection(self, scene):
        for x, y in [(2, 2), (4, 6)]:
            scene.selector.addToSelection(scene.unit(x, y))
        scene.selector.goBackToSelection(scene.camera)
        assert scene.camera.aim2DPosition == oe.Vec2(3, 4)

    def test_go_back_clamps_the_mean_onto_the_cameras_terrain(self, scene):
        for x, y in [(10, 12), (12, 16)]:
            scene.selector.addToSelection(scene.unit(x, y))
        small = scene.window.create(oe.Heightmap, oe.iVec2(6, 8))
        camera = oe.HeightmapCamera(small)
        scene.selector.goBackToSelection(camera)
        assert camera.aim2DPosition == oe.Vec2(6, 8)

    def test_go_back_without_a_selection_leaves_the_camera(self, scene):
        scene.camera.aim2DPosition = oe.Vec2(5, 7)
        scene.selector.addToSelection(scene.unit(2, 2, selectable=False))
        scene.selector.goBackToSelection(scene.camera)
        assert scene.camera.aim2DPosition == oe.Vec2(5, 7)

    def test_move_sends_every_selected_unit_and_refuses_a_bad_target_first(self, scene):
        a, b, idle = scene.unit(2, 2), scene.unit(4, 4), scene.unit(6, 6)
        scene.selector.addToSelection(a)
        scene.selector.addToSelection(b)
        with pytest.raises(ValueError, match="^Target position must have finite coordinates$"):
            scene.selector.moveSelection(oe.Vec2(float("nan"), 1))
        assert not a.stopOnReachTarget and not b.stopOnReachTarget
        scene.selector.moveSelection(oe.Vec2(9, 9))
        assert a.getTargetPosition() == oe.Vec2(9, 9) and b.getTargetPosition() == oe.Vec2(9, 9)
        assert not idle.stopOnReachTarget

    def test_move_to_sends_a_selection_around_a_wall_as_a_group_that_arrives_spread(self, scene):
        group = [scene.unit(6 + i % 4, 9 + i // 4) for i in range(8)]
        idle = scene.unit(15, 15)
        for unit in group + [idle]:
            unit.speed = 4.0
        for y in range(4, 20):  # a wall at x = 12, open at its top end
            scene.world.terrain.setIsNavigable(oe.iVec2(12, y), False)
        goal = oe.Vec2(16.5, 12.5)
        seen, walked = {}, []

        def step():
            seen["steps"] = seen.get("steps", 0) + 1
            if seen["steps"] == 2:  # after the first frame projected the units
                scene.selector.select(oe.iVec4(*bounds([u.screenRect for u in group])), False)
                seen["selected"] = scene.selector.selection
                with pytest.raises(ValueError, match="^Goal must have finite coordinates$"):
                    scene.selector.moveSelectionTo(oe.Vec2(1, float("inf")))
                seen["refused"] = [u.path for u in group]
                scene.selector.moveSelectionTo(goal)
                seen["arrivals"] = {(u.path[-1].x, u.path[-1].y) for u in group}
            walked.extend((int(u.position.x), int(u.position.y)) for u in group)

        scene.world.timers.addTimer(step, 0, True)
        scene.window.run(60, 1)  # one frame after every step
        assert seen["selected"] == group and seen["refused"] == [[]] * len(group)
        # A group, not one path each to the goal itself: every unit has its own arrival point.
        assert len(seen["arrivals"]) == len(group)
        assert all(x != 12 or y < 4 for x, y in walked)
        positions = [(u.position.x, u.position.y) for u in group]
        assert all(unit.path == [] and unit.speed == 0 for unit in group)
        assert all(math.dist(p, (goal.x, goal.y)) < 5 for p in positions)
        assert min(math.dist(a, b) for i, a in enumerate(positions) for b in positions[i + 1:]) >= 1.0
        assert (idle.position.x, idle.position.y) == (15, 15) and idle.path == []


def on_left_line(frame, x, y, colour):
    """Lines on a pixel boundary light the pixel on either side of it, depending on the rasteriser."""
    return near(pixel(frame, x, y), colour) or near(pixel(frame, x - 1, y), colour)


def on_bottom_line(frame, x, y, colour):
    return near(pixel(frame, x, y), colour) or near(pixel(frame, x, y + 1), colour)


def centre_of(rect):
    return rect.x + rect.z // 2, rect.y + rect.w // 2


def gauge_of(rect, size=(20, 4)):
    """The gauge outline of a placeholder unit: its sprite's anchor is at the bottom-centre and
    its top is the tallest sprite, so the anchor point is the top-centre of the rectangle."""
    gx, gy = rect.x + round(rect.z / 2), rect.y
    return int(gx - size[0] / 2), int(gy - size[0] / 4), size[0], size[1]


class TestOverlays:
    def test_hit_boxes_are_blue_outlines_of_the_selected_units(self, scene):
        a, other = scene.unit(8, 10), scene.unit(12, 10)
        a.shouldDisplayGauge = False
        scene.selector.displayUnitSelectionHitboxes = True
        scene.selector.addToSelection(a)
        frame, rects = scene.frame_after(lambda: (a.screenRect, other.screenRect))
        r, o = rects
        assert on_left_line(frame, r.x, r.y + r.w // 2, BLUE)
        assert near(pixel(frame, r.x + r.z // 2, r.y), BLUE)
        assert not near(pixel(frame, r.x + r.z // 2, r.y + r.w // 2), BLUE)
        assert not on_left_line(frame, o.x, o.y + o.w // 2, BLUE)

    def test_the_selection_rectangle_is_white_and_made_positive(self, scene):
        scene.selector.selectionRectangle = oe.iVec4(200, 180, -100, -80)
        frames = {}

        def each_frame(frame):
            # A frame captured in a frame's callback is the one the previous frame drew.
            if frame == 1:
                scene.selector.displaySelectionRectangle = True
            elif frame == 2:
                frames["shown"] = scene.window.captureFrame()
                scene.selector.displaySelectionRectangle = False
            elif frame == 3:
                frames["hidden"] = scene.window.captureFrame()

        run_frames(scene.window, 4, each_frame)
        frame = frames["shown"]
        assert on_left_line(frame, 100, 140, WHITE)
        assert on_bottom_line(frame, 150, 179, WHITE)
        assert near(pixel(frame, 150, 100), WHITE) and near(pixel(frame, 199, 140), WHITE)
        assert not near(pixel(frame, 150, 140), WHITE) and not near(pixel(frame, 201, 140), WHITE)
        assert not on_left_line(frames["hidden"], 100, 140, WHITE)

    def test_gauges_fill_in_each_units_colour_inside_a_black_outline(self, scene):
        units = [scene.unit(7, 9), scene.unit(13, 9)]
        colours = [(1, 1, 0, 1), (0, 1, 1, 1)]
        for unit, colour in zip(units, colours):
            unit.displayablePercentageValue = 50
            unit.displayableValueColor = oe.Vec4(*colour)
            scene.selector.addToSelection(unit)
        frame, rects = scene.frame_after(lambda: [u.screenRect for u in units])
        for rect, colour in zip(rects, colours):
            x, y, w, h = gauge_of(rect)
            expected = tuple(int(c * 255) for c in colour)
            assert near(pixel(frame, x + 2, y + 2), expected), (rect_tuple(rect), pixel(frame, x + 2, y + 2))
            assert near(pixel(frame, x + w // 2 - 2, y + 2), expected)
            assert not near(pixel(frame, x + w - 3, y + 2), expected)
            assert on_left_line(frame, x, y + 2, BLACK) and near(pixel(frame, x + w - 1, y + 2), BLACK)

    @pytest.mark.parametrize("all_gauges", [False, True])
    def test_all_gauges_shows_the_gauges_of_unselected_and_unselectable_units(self, scene, all_gauges):
        selected, other, enemy, hidden = scene.unit(6, 9), scene.unit(10, 9), scene.unit(14, 9, selectable=False), scene.unit(10, 12)
        hidden.shouldDisplayGauge = False
        for unit, colour in zip((selected, other, enemy, hidden), [(1, 1, 0, 1), (0, 1, 1, 1), (1, 0, 1, 1), (1, 1, 0, 1)]):
            unit.displayablePercentageValue = 100
            unit.displayableValueColor = oe.Vec4(*colour)
        scene.selector.addToSelection(selected)
        scene.selector.displayAllGauges = all_gauges
        units = (selected, other, enemy, hidden)
        def body():
            # A unit that cannot be selected has no screen rectangle: where its gauge hangs is
            # read while it could be.
            enemy.canBeSelected = True
            rects = [u.screenRect for u in units]
            enemy.canBeSelected = False
            picks = [scene.selector.getSelectableUnit(oe.iVec2(*centre_of(rects[k])), 2.0) for k in (1, 2)]
            return rects, picks

        frame, (rects, picks) = scene.frame_after(body)
        shown = []
        for rect, colour in zip(rects, [(255, 255, 0), (0, 255, 255), (255, 0, 255), (255, 255, 0)]):
            x, y, w, h = gauge_of(rect)
            shown.append(near(pixel(frame, x + w // 2, y + 2), colour + (255,)))
        assert shown == [True, all_gauges, all_gauges, False]
        # The unselectable unit was projected for its gauge, and is still never picked.
        assert picks == [other, None]

    def test_a_gauge_size_change_shows_in_the_next_frame(self, scene):
        unit = scene.unit(10, 9)
        unit.displayablePercentageValue = 100
        unit.displayableValueColor = oe.Vec4(1, 0, 1, 1)
        scene.selector.addToSelection(unit)
        scene.selector.gaugeSize = oe.iVec2(40, 6)
        frame, rect = scene.frame_after(lambda: unit.screenRect)
        x, y, w, h = gauge_of(rect, (40, 6))
        assert near(pixel(frame, x + 2, y + 3), (255, 0, 255, 255))
        assert near(pixel(frame, x + w - 3, y + h - 2), (255, 0, 255, 255))

    def test_labels_need_a_ui_manager(self, scene):
        unit = scene.unit(10, 10)
        unit.displayableText = "Archer"
        scene.selector.addToSelection(unit)
        with pytest.raises(RuntimeError, match=f"^{re.escape(NO_UI)}$"):
            run_frames(scene.window, 2)

    def test_labels_appear_above_the_unit_through_one_in_game_text(self, scene, ui):
        unit, quiet = scene.unit(8, 10), scene.unit(12, 10)
        unit.displayableText = "HHHH"
        unit.shouldDisplayGauge = False
        scene.selector.addToSelection(unit)
        scene.selector.addToSelection(quiet)
        frame, rects = scene.frame_after(lambda: (unit.screenRect, quiet.screenRect), frames=4)
        texts = [e for e in ui.getElements() if type(e) is oe.InGameText]
        assert len(texts) == 1

        def bright(rect):
            # The label's bottom-centre is the unit's top-centre: text pixels are just above it.
            cx = rect.x + rect.z // 2
            return sum(1 for column in range(cx - 20, cx + 20) for row in range(rect.y - 16, rect.y)
                       if min(pixel(frame, column, row)[:3]) > 200)

        r, q = rects
        assert bright(r) > 10 and bright(q) == 0


class TestRealDrag:
    def test_a_drag_selects_exactly_the_units_under_it(self, window):
        scene = Scene(window)
        units = [scene.unit(7, 10), scene.unit(10, 10), scene.unit(13, 10)]
        scene.selector.displaySelectionRectangle = True
        manager = window.create(oe.EventManager)
        rects = {}

        class DragSelect(Recorder):
            def handleEvent_(self, window_, event):
                data = bytes(memoryview(event))
                self.events.append(data)
                kind = int.from_bytes(data[:4], "little")
                x, y = int.from_bytes(data[20:24], "little", signed=True), int.from_bytes(data[24:28], "little", signed=True)
                if kind == oe.EVENT_DRAG_BEGIN:
                    dx = int.from_bytes(data[28:32], "little", signed=True)
                    dy = int.from_bytes(data[32:36], "little", signed=True)
                    self.start = (x - dx, y - dy)
                elif kind == oe.EVENT_DRAG_END:
                    rect = oe.iVec4(self.start[0], self.start[1], x - self.start[0], y - self.start[1])
                    scene.selector.select(rect, False)
                    rects["drag"] = rect
                return False

        recorder = manager.create(DragSelect)
        # From below-right of the last unit to the middle one's centre: a rectangle drawn right to
        # left and bottom to top, placed once the units have been projected.
        start, end = Pointer("move", 0, 0), Pointer("move", 0, 0)

        def measure():
            _, middle, last = [u.screenRect for u in units]
            start.x, start.y = last.x + last.z + 5, last.y + last.w + 5
            end.x, end.y = middle.x + middle.z // 2, middle.y + middle.w // 2

        Scenario(window, recorder, [Park(5, 5), Call(measure), start, Pointer("down"), end, Pointer("up")]).run()
        assert rect_tuple(rects["drag"]) == (start.x, start.y, end.x - start.x, end.y - start.y)
        assert scene.selector.selection == [units[1], units[2]]
