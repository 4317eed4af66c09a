"""A skirmish for headless runs: two teams of soldiers wander a field and fight whoever they meet.

Every random thing in a match comes from the engine's seed (each soldier sets off in the
direction it faces when created), so a match is a pure function of its seed, its length and its
input. A click sends the blue team (type 0) to the clicked point of the field.

    python3 examples/skirmish.py --seed 7 --steps 1000 --units 500
    python3 examples/skirmish.py --seed 7 --steps 1000 --record match.omrainput   # play and record
    python3 examples/skirmish.py --seed 7 --steps 1000 --replay match.omrainput   # replay headless
    python3 examples/skirmish.py --seed 7 --steps 1000 --windowless   # no video, no OpenGL

It prints one line: the seed, the steps run, the soldiers left per team and the state hash.
"""
import argparse
import hashlib
import math
import struct
import sys

import omraengine as oe

from checkout import use_checkout_resources
from demo_units import ATTACK, WALK, soldier_asset

FIELD = 64
SPEED = 1.5
SIGHT = 3.0
REACH = 1.0
HEALTH = 5
THINK_SECONDS = 0.25
# The tunics of the blue team (type 0) and of the red one (type 1).
TEAM_COLOURS = (oe.Color(40, 100, 245), oe.Color(225, 45, 35))


class Soldier:
    def __init__(self, ident: int, unit: oe.Unit) -> None:
        self.ident, self.unit, self.health = ident, unit, HEALTH
        # The engine drew the facing from its seed: it is the soldier's first heading.
        angle = math.radians(unit._orientation)
        self.heading = oe.Vec2(math.cos(angle), math.sin(angle))
        self.wander()

    def wander(self) -> None:
        self.unit.direction = self.heading
        self.unit.speed = SPEED
        self.unit.startAnimation(WALK)


class SkirmishSounds:
    """The match's sounds (res/sounds/, made by tools/make_sounds.py): steps, strikes and falls
    heard from the soldiers that make them, a few of each kind per round of thinking so that a
    battle of hundreds stays a clatter rather than a roar, and the music loop. Sound is not part
    of the match: it changes no state hash, and a machine without audio plays it silently."""

    PER_ROUND = 4

    def __init__(self) -> None:
        root = oe.resourceRoot()
        self.kinds = {name: oe.Sound(f"{root}/res/sounds/{name}.wav") for name in ("step", "strike", "fall")}
        self.played: dict[str, int] = {}
        oe.audio.musicVolume = 0.5
        oe.audio.playMusic(f"{root}/res/sounds/music.ogg")

    def new_round(self) -> None:
        self.played.clear()

    def play(self, kind: str, unit: oe.Unit) -> None:
        if self.played.get(kind, 0) < self.PER_ROUND:
            self.played[kind] = self.played.get(kind, 0) + 1
            unit.playSound(self.kinds[kind], 0.6)


class Skirmish:
    """The field, the soldiers and their rules. Components are created in the order the rules
    need: units move first in each step, then the timers think about where they went."""

    def __init__(self, window: oe.Window_, units: int = 500) -> None:
        self.window = window
        self.terrain = window.create(oe.Heightmap, oe.iVec2(FIELD, FIELD))
        self.manager = window.create(oe.UnitManager, self.terrain)
        self.manager.unitsCanWrapAroundWorld = True
        self.manager.baseUnitSizeFactor = 0.05
        self.manager.setVisibleTypes(0, [1], SIGHT)
        self.manager.setVisibleTypes(1, [0], SIGHT)
        self.events = window.create(oe.EventManager)
        self.events.create(Rally, self)
        self.timers = window.create(oe.TimerManager)
        self.timers.addTimer(self.think, THINK_SECONDS, True)
        assets = [soldier_asset(colour) for colour in TEAM_COLOURS]
        side = math.ceil(math.sqrt(units))
        self.soldiers: dict[oe.Unit, Soldier] = {}
        for i in range(units):
            position = oe.Vec2((i % side + 0.5) * FIELD / side, (i // side + 0.5) * FIELD / side)
            unit = self.manager.create(oe.Unit, assets[i % 2], position)
            unit.type = i % 2
            self.soldiers[unit] = Soldier(i, unit)
        if not window.windowless:  # a windowless window draws nothing and has no camera
            camera = oe.HeightmapCamera(self.terrain)
            camera.aim2DPosition = oe.Vec2(FIELD / 2, FIELD / 2)
            camera.radius, camera.phi, camera.theta = FIELD * 0.9, 55.0, -120.0
            window.camera = camera
        # Heard through the camera: a windowless match has none, and no one to hear it.
        self.sounds = None if window.windowless else SkirmishSounds()

    def think(self) -> None:
        """Every soldier that sees an enemy goes for the nearest one, and strikes it when in reach."""
        if self.sounds:
            self.sounds.new_round()
        for soldier in list(self.soldiers.values()):
            if soldier.health <= 0:  # killed earlier in this round
                continue
            unit = soldier.unit
            # The grids keep a soldier killed in this round until the next step: the living only.
            enemies = [self.soldiers[u] for u in unit.getVisibleUnits() if u in self.soldiers]
            if not enemies:
                # Stopped by a target that died, or by arriving: off again.
                if unit.speed == 0:
                    soldier.wander()
                    self.hear("step", unit)
                continue
            here = unit.position
            nearest = min(enemies, key=lambda e: (oe.distance(e.unit.position, here), e.ident))
            if oe.distance(nearest.unit.position, here) < REACH:
                unit.startAnimation(ATTACK)
                self.hear("strike", unit)
                nearest.health -= 1
                if nearest.health == 0:
                    self.hear("fall", nearest.unit)
                    del self.soldiers[nearest.unit]
                    nearest.unit.delete()
            else:
                unit.setTarget(nearest.unit)

    def hear(self, kind: str, unit: oe.Unit) -> None:
        if self.sounds:
            self.sounds.play(kind, unit)

    def rally(self, x: int, y: int) -> None:
        """Sends the blue team toward a point of the field given in window pixels."""
        width, height = self.window.windowSize.x, self.window.windowSize.y
        point = oe.Vec2(x * FIELD / max(width, 1), (height - y) * FIELD / max(height, 1))
        for soldier in self.soldiers.values():
            if soldier.unit.type == 0:
                soldier.unit.setTarget(point)
                soldier.unit.speed = SPEED

    def teams(self) -> list[int]:
        counts = [0, 0]
        for soldier in self.soldiers.values():
            counts[soldier.unit.type] += 1
        return counts

    def state_hash(self) -> str:
        """SHA-256 of what the simulation decides: every soldier's position (exact bits),
        animation and frame, speed and health, and the soldiers each one sees."""
        digest = hashlib.sha256()
        for unit in self.manager.getElements():
            assert isinstance(unit, oe.Unit), "a unit manager holds units"
            soldier = self.soldiers[unit]
            p = unit.position
            digest.update(struct.pack("<iffiifi", soldier.ident, p.x, p.y, unit.currentTexture, unit.currentAnimFrame,
                                      unit.speed, soldier.health))
            seen = sorted(self.soldiers[u].ident for u in unit.getVisibleUnits() if u in self.soldiers)
            digest.update(struct.pack(f"<i{len(seen)}i", len(seen), *seen))
        return digest.hexdigest()


class Rally(oe.EventListener_):
    def __init__(self, events: oe.EventManager, skirmish: Skirmish) -> None:
        super().__init__(events)
        self.skirmish = skirmish

    def handleEvent_(self, window: oe.Window_, event: oe.SDL_Event) -> bool:
        if event.type != oe.EVENT_CLICK:
            return False
        self.skirmish.rally(event.pos.x, event.pos.y)
        return True


def hashes_at(window: oe.Window_, skirmish: Skirmish, steps: list[int], render_every: int | None = None) -> dict[int, str]:
    """Runs the window to the last of `steps` and returns {step: state hash} at each of them: in
    real time, or fast-forward rendering every `render_every` steps (0: after the last only)."""
    wanted, count = set(steps), [0]
    hashes: dict[int, str] = {}

    def tick() -> None:
        count[0] += 1
        if count[0] in wanted:
            hashes[count[0]] = skirmish.state_hash()

    # Created after the skirmish's own timers, so it sees each step once the rules have run.
    window.create(oe.TimerManager).addTimer(tick, 0, True)
    window.run(max(steps), render_every)
    return hashes


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--steps", type=int, default=1000)
    parser.add_argument("--units", type=int, default=500)
    parser.add_argument("--size", default="320x240", help="window size, WIDTHxHEIGHT")
    parser.add_argument("--render-every", type=int, default=None,
                        help="fast-forward, rendering a frame every N steps (0: only after the last step)")
    parser.add_argument("--screenshot", help="save the last frame to this PNG file")
    parser.add_argument("--record", help="record the input of the match into this file")
    parser.add_argument("--replay", help="replay the input recorded in this file")
    parser.add_argument("--windowless", action="store_true",
                        help="simulate only, with no window, no video driver and no OpenGL (the same match)")
    args = parser.parse_args(argv)
    if args.windowless and (args.screenshot or args.record or args.replay or args.render_every is not None):
        parser.error("--windowless draws no frame and reads no input: it takes none of --screenshot, --record, "
                     "--replay and --render-every")
    width, height = (int(v) for v in args.size.split("x"))
    use_checkout_resources()
    context = oe.Context(args.seed)
    window = oe.Window_.createWindowless() if args.windowless else oe.Window_(oe.iVec2(width, height))
    window.minFPSForAcceleratedSim = 0
    window.simulationSpeedFactor = 50
    skirmish = Skirmish(window, args.units)
    if args.record:
        skirmish.events.startRecording()
    if args.replay:
        skirmish.events.startReplay(args.replay)
    final = hashes_at(window, skirmish, [args.steps], args.render_every)[args.steps]
    if args.record:
        skirmish.events.saveRecording(args.record)
    if args.screenshot:
        window.saveScreenshot(args.screenshot)
    blue, red = skirmish.teams()
    print(f"seed={args.seed} steps={args.steps} blue={blue} red={red} hash={final}")
    del context
    return 0


if __name__ == "__main__":
    sys.exit(main())
