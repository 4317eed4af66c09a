"""Builds the engine's wheel and makes it self-contained: auditwheel copies into it every shared
library the module needs, but those the manylinux policy leaves to the system (libc, OpenGL,
X11's client libraries), and gives it that policy's platform tag for this machine.

Usage: python3 tools/build_wheel.py OUT_DIR [--build-dir DIR] [--compiler CXX]
Prints the path of the repaired wheel; the wheel as built is left in OUT_DIR/raw/.
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def outside_the_tree(env):
    """The environment of a user's shell: nothing points at this checkout or its build."""
    return {k: v for k, v in env.items() if k not in ("OMRA_SOURCE_PATH", "PYTHONPATH")}


def build_environment():
    env = outside_the_tree(os.environ)
    if shutil.which("ccache"):
        env.setdefault("CMAKE_CXX_COMPILER_LAUNCHER", "ccache")
    return env


def build_wheel(out_dir, build_dir, compiler=None):
    """The path of the repaired wheel in out_dir, built from this tree in build_dir."""
    out_dir = pathlib.Path(out_dir).resolve()
    raw = out_dir / "raw"
    shutil.rmtree(out_dir, ignore_errors=True)
    raw.mkdir(parents=True)
    command = [sys.executable, "-m", "pip", "wheel", str(ROOT), "--no-build-isolation", "--no-deps", "-w", str(raw),
               "-C", f"build-dir={pathlib.Path(build_dir).resolve()}"]
    if compiler:
        command += ["-C", f"cmake.define.CMAKE_CXX_COMPILER={compiler}"]
    build = subprocess.run(command, capture_output=True, text=True, env=build_environment(), cwd=out_dir)
    if build.returncode != 0:
        raise RuntimeError(f"the wheel did not build:\n{build.stdout[-4000:]}{build.stderr[-4000:]}")
    (wheel,) = raw.glob("omraengine-*.whl")
    # "auto": the most widely installable manylinux tag the module's symbols allow here.
    repair = subprocess.run([sys.executable, "-m", "auditwheel", "repair", "--plat", "auto", "-w", str(out_dir), str(wheel)],
                            capture_output=True, text=True)
    if repair.returncode != 0:
        raise RuntimeError(f"auditwheel could not repair {wheel.name}:\n{repair.stdout[-4000:]}{repair.stderr[-4000:]}")
    (repaired,) = out_dir.glob("omraengine-*.whl")
    return repaired


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out_dir")
    parser.add_argument("--build-dir", default=str(ROOT / "build-wheel"))
    parser.add_argument("--compiler")
    args = parser.parse_args()
    print(build_wheel(args.out_dir, args.build_dir, args.compiler))


if __name__ == "__main__":
    main()
