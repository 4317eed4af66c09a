"""Unit drawing, read back from the window: units stand where their screen rectangle says, in
front of the terrain, opaque and translucent texels, player-colour and shadow texels, and the
cameras the billboards cannot face."""
import pytest
from PIL import Image

import omraengine as oe
from support import run_frames
from terrain_view import View, near, pixel
from unit_world import World, placeholder

GREEN = (64, 135, 45, 255)
RED = (200, 40, 30, 255)


@pytest.fixture
def world(window):
    world = World(window)
    world.units.baseUnitSizeFactor = 0.1
    return world


def orbit(world, radius=12.0):
    camera = oe.HeightmapCamera(world.terrain)
    camera.radius = radius
    world.window.camera = camera
    return camera


def xyz(v):
    return (v.x, v.y, v.z)


def frame_and_rects(world, units, frames=3, seen=None):
    """The last frame and the units' screen rectangles when it was drawn; `seen["view"]` is
    the camera's pose then."""
    seen = {} if seen is None else seen
    # Only a unit that can be selected is on the screen's rectangles.
    for unit in units:
        unit.canBeSelected = True

    def each_frame(frame):
        if frame == frames - 1:
            seen["rects"] = [u.screenRect for u in units]
            camera = world.window.camera
            seen["view"] = View(world.window, xyz(camera.currentPosition), xyz(camera.currentDirection),
                                xyz(camera.currentUpVector))
        if frame == frames:
            seen["frame"] = world.window.captureFrame()

    run_frames(world.window, frames + 1, each_frame)
    return seen["frame"], seen["rects"]


def centre(rect):
    return rect.x + rect.z // 2, rect.y + rect.w // 2


class TestPlacement:
    @pytest.mark.parametrize("theta", [-90.0, 0.0, 135.0])
    def test_a_unit_is_drawn_in_its_screen_rect_standing_on_its_anchor(self, world, theta):
        camera = orbit(world)
        camera.theta = theta
        unit = world.unit(placeholder(RED), 10, 10)
        seen = {}
        frame, (rect,) = frame_and_rects(world, [unit], seen=seen)
        view = seen["view"]
        # The quad is 2 x 3 world units: a rectangle of some 30 pixels.
        assert 15 < rect.z < 60 and 20 < rect.w < 80
        assert near(pixel(frame, *centre(rect)), RED)
        assert near(pixel(frame, rect.x - 3, rect.y + rect.w // 2), GREEN)
        assert near(pixel(frame, rect.x + rect.z + 3, rect.y + rect.w // 2), GREEN)
        # The hotspot, at the middle of the bottom edge, stands on the unit's position.
        anchor = view.project((10, 10, 0))
        assert abs(rect.x + rect.z / 2 - anchor[0]) <= 2 and abs(rect.y + rect.w - anchor[1]) <= 2

    def test_units_stand_on_the_terrain_height(self, world):
        orbit(world)
        for x in range(8, 13):
            for y in range(8, 13):
                world.terrain.setHeight(oe.iVec2(x, y), 2.0)
        low, high = world.unit(placeholder(RED), 6, 10), world.unit(placeholder(RED), 10, 10)
        frame, (low_rect, high_rect) = frame_and_rects(world, [low, high])
        assert near(pixel(frame, *centre(high_rect)), RED)
        assert high_rect.y + high_rect.w < low_rect.y + low_rect.w  # raised on screen

    def test_a_hill_in_front_hides_a_unit(self, world):
        camera = orbit(world)
        camera.phi = 85  # almost level, looking north
        for x in range(0, 21):
            world.terrain.setHeight(oe.iVec2(x, 7), 6.0)
        unit = world.unit(placeholder(RED), 10, 12)
        frame, (rect,) = frame_and_rects(world, [unit])
        assert not near(pixel(frame, *centre(rect)), RED, 40)

    def test_many_units_in_batches(self, world, tmp_path):
        orbit(world, radius=22)
        world.units.baseUnitSizeFactor = 0.05
        blue = placeholder((30, 60, 210, 255))
        red = placeholder(RED)
        units = [world.unit(red if i % 3 else blue, 4 + 3 * (i % 5), 4 + 3 * (i // 5)) for i in range(15)]
        frame, rects = frame_and_rects(world, units)
        for i, rect in enumerate(rects):
            assert near(pixel(frame, *centre(rect)), RED if i % 3 else (30, 60, 210, 255)), i


class TestTexels:
    def test_translucent_texels_blend_over_the_terrain(self, world):
        orbit(world)
        unit = world.unit(placeholder((0, 0, 255, 128)), 10, 10)
        frame, (rect,) = frame_and_rects(world, [unit])
        a = 128 / 255
        assert near(pixel(frame, *centre(rect)), (round(64 * (1 - a)), round(135 * (1 - a)), round(255 * a + 45 * (1 - a)), 255), 4)

    def test_player_colour_and_shadow_texels(self, world, tmp_path):
        orbit(world, radius=10)
        # Three bands: opaque red on top, player-colour index 5 in the middle, shadow below.
        rows = [bytes(RED)] * 8 + [bytes((5, 0, 0, 0))] * 8 + [bytes((0, 0, 0, 100))] * 8
        image = tmp_path / "bands.png"
        Image.frombytes("RGBA", (8, 24), b"".join(row * 8 for row in rows)).save(image)
        unit = world.unit(oe.UnitAsset(str(image)), 10, 10)
        frame, (rect,) = frame_and_rects(world, [unit])
        x = rect.x + rect.z // 2
        band = rect.w / 3

        def at(k):
            return pixel(frame, x, int(rect.y + band * (k + 0.5)))

        assert near(at(0), RED)
        shade = 1 - 5 % 8 * 0.08
        assert near(at(1), (round(0.15 * shade * 255), round(0.35 * shade * 255), round(0.95 * shade * 255), 255), 3)
        alpha = 100 / 255
        assert near(at(2), tuple(round(c * (1 - alpha)) for c in GREEN[:3]) + (255,), 3)

    def test_each_asset_draws_its_player_colour_texels_in_its_own_player_colour(self, world, tmp_path):
        orbit(world, radius=10)
        image = tmp_path / "band.png"
        Image.frombytes("RGBA", (8, 8), bytes((1, 0, 0, 0)) * 64).save(image)
        assets = [oe.UnitAsset(str(image)), oe.UnitAsset(str(image))]
        assert assets[0].playerColor.rgba == (38, 89, 242, 255)
        assets[1].playerColor = oe.Color(220, 40, 30)
        # Interleaved, so that the colours change from one batch to the next and back.
        units = [world.unit(assets[k % 2], 8 + 1.5 * k, 10) for k in range(3)]
        frame, rects = frame_and_rects(world, units)
        expected = [(38, 89, 242), (220, 40, 30), (38, 89, 242)]
        shade = 1 - 1 * 0.08
        for rect, colour in zip(rects, expected):
            assert near(pixel(frame, *centre(rect)), tuple(round(c * shade) for c in colour) + (255,), 3)


def png_asset(tmp_path, name, width, height, texel_at):
    """A one-sprite asset whose texel (x, y) is texel_at(x, y), an (r, g, b, a) tuple."""
    image = tmp_path / f"{name}.png"
    Image.frombytes("RGBA", (width, height), b"".join(bytes(texel_at(x, y)) for y in range(height) for x in range(width))).save(image)
    return str(image)


def shadowed(x, y):
    """A red body over a translucent shadow with a player-colour stripe: every kind of texel."""
    if y >= 12:
        return (0, 0, 0, 110)
    if x < 2:
        return (3, 0, 0, 0)
    return RED


class TestBlendedPass:
    @pytest.mark.parametrize("make, opaque", [
        (lambda tmp: oe.UnitAsset(oe.Color(*RED), oe.iVec2(20, 30)), True),
        (lambda tmp: oe.UnitAsset(oe.Color(0, 0, 255, 128), oe.iVec2(20, 30)), False),
        (lambda tmp: oe.UnitAsset(png_asset(tmp, "solid", 8, 8, lambda x, y: RED)), True),
        (lambda tmp: oe.UnitAsset(png_asset(tmp, "shadow", 8, 16, shadowed)), False),
        (lambda tmp: oe.UnitAsset(png_asset(tmp, "player", 8, 8, lambda x, y: (3, 0, 0, 0) if x == 4 else RED)), False),
        (lambda tmp: oe.UnitAsset(png_asset(tmp, "hole", 8, 8, lambda x, y: (0, 0, 0, 0) if y == 0 else RED)), False),
        # Filtering may reach the texels a smaller layer leaves undefined.
        (lambda tmp: oe.UnitAsset([png_asset(tmp, "big", 8, 8, lambda x, y: RED),
                                   png_asset(tmp, "small", 4, 8, lambda x, y: RED)]), False),
    ], ids=["opaque placeholder", "translucent placeholder", "opaque image", "shadow texels",
            "player-colour texels", "transparent texels", "layers of two sizes"])
    def test_an_asset_knows_at_load_whether_it_is_opaque_throughout(self, window, tmp_path, make, opaque):
        asset = make(tmp_path)
        assert not asset.isOpaqueThroughout
        asset.load()
        assert asset.isOpaqueThroughout is opaque

    @pytest.mark.parametrize("theta", [-90.0, 30.0])
    def test_skipping_opaque_assets_in_the_blended_pass_changes_no_pixel(self, world, tmp_path, theta):
        camera = orbit(world, radius=10)
        camera.theta = theta
        solid = oe.UnitAsset(png_asset(tmp_path, "solid", 8, 16, lambda x, y: (40, 90, 200, 255)))
        shadow = oe.UnitAsset(png_asset(tmp_path, "shadow", 8, 16, shadowed))
        # Rows of both kinds, a little apart: shadows overlap each other and the opaque units.
        units = [world.unit(solid if (i + j) % 2 else shadow, 9 + 0.35 * i, 9 + 0.45 * j) for i in range(6) for j in range(4)]
        frames = {}

        def each_frame(frame):
            if frame == 3:
                frames["skipping"] = world.window.captureFrame()
                world.units.skipOpaqueAssetsWhenBlending = False
            if frame == 5:
                frames["every asset"] = world.window.captureFrame()

        run_frames(world.window, 6, each_frame)
        # The scene does blend: some pixel shows shadow over terrain (darker green, not black).
        size, data = frames["every asset"]
        shaded = {tuple(data[i:i + 3]) for i in range(0, len(data), 4)}
        assert any(0 < g < GREEN[1] - 20 and r < g for r, g, b in shaded)
        assert len(units) == 24
        assert frames["skipping"] == frames["every asset"]
        assert solid.isOpaqueThroughout and not shadow.isOpaqueThroughout


class TestCameras:
    def test_a_camera_looking_straight_down_still_draws_the_units(self, world):
        view = View.top_down(world.window, 10, 10, 12)
        unit = world.unit(placeholder(RED), 10, 10)
        frame, (rect,) = frame_and_rects(world, [unit])
        assert 0 < rect.z < 320 and 0 < rect.w < 240
        assert near(pixel(frame, *centre(rect)), RED)
        assert near(pixel(frame, *view.pixel_of((10, 8.5, 0))), GREEN)

    def test_a_manager_without_units_draws_nothing(self, world):
        view = View.top_down(world.window, 10, 10, 12)
        frame, _ = frame_and_rects(world, [])
        assert near(pixel(frame, *view.pixel_of((10, 10, 0))), GREEN)

    def test_units_too_near_the_camera_are_not_drawn(self, world):
        camera = orbit(world, radius=1.5)
        unit = world.unit(placeholder(RED), 10, 10)
        frame, _ = frame_and_rects(world, [unit])
        assert not any(near(pixel(frame, x, y), RED, 30) for x in range(0, 320, 16) for y in range(0, 240, 16))
