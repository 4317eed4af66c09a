"""What the match sounds like: steps when the player gives an order, strikes and falls heard
from the soldiers that make them, and the music loop (res/sounds/, made by
tools/make_sounds.py). A few of each kind within a quarter of a second: a battle stays a clatter
rather than a roar. Sound is not part of the game: it changes no state hash and is never saved,
and a machine without an audio device plays it silently."""
import time
from typing import Dict, List

import omraengine as oe

from game.island import resource

KINDS = ("step", "strike", "fall")
PER_MOMENT = 3
MOMENT_SECONDS = 0.25
VOLUME = 0.6


class Sounds:
    def __init__(self, music: bool = True) -> None:
        self.kinds = {name: oe.Sound(str(resource("res", "sounds", f"{name}.wav"))) for name in KINDS}
        # When each kind was last heard, in real time: sound follows what the player hears,
        # not the simulation.
        self.heard: Dict[str, List[float]] = {name: [] for name in KINDS}
        if music:
            oe.audio.playMusic(str(resource("res", "sounds", "music.ogg")))

    def play(self, kind: str, unit: oe.Unit) -> None:
        now = time.monotonic()
        recent = [t for t in self.heard[kind] if now - t < MOMENT_SECONDS]
        if len(recent) < PER_MOMENT:
            recent.append(now)
            unit.playSound(self.kinds[kind], VOLUME)
        self.heard[kind] = recent
