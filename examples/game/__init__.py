"""Island skirmish: the engine's demo game, a small real-time battle written as a few readable
modules. `python3 examples/game` plays it; see match.py for how the pieces fit together."""
