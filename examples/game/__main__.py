"""`python3 examples/game`: the island skirmish (options: `--help`)."""
import pathlib
import sys

# Run as a folder, Python puts the folder itself on the path; the modules import each other as
# the `game` package, from the folder above.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))

from game.match import main  # noqa: E402

sys.exit(main())
