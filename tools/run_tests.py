"""Runs the C++ test runners (the engine's, the script layer's) and the pytest suite against one
build directory, on a display.

Usage: python3 tools/run_tests.py --build-dir build [--only cpp|python] [--sanitize] [pytest args...]
"""
import argparse
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
from virtual_display import virtual_display  # noqa: E402


def sanitizer_environment(env):
    # The interpreter is not built with the sanitizer: its runtime must come first, and the C++
    # runtime with it, or the first C++ exception thrown inside the module finds no handler.
    runtimes = [subprocess.run(["gcc", f"-print-file-name={name}"], capture_output=True, text=True).stdout.strip()
                for name in ("libasan.so", "libstdc++.so")]
    env["LD_PRELOAD"] = " ".join(runtimes)
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    return env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--only", choices=["cpp", "python"])
    parser.add_argument("--sanitize", action="store_true")
    args, pytest_args = parser.parse_known_args()

    build_dir = (ROOT / args.build_dir).resolve()
    env = dict(os.environ)
    env.setdefault("OMRA_SOURCE_PATH", str(ROOT))
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [str(build_dir), env.get("PYTHONPATH")]))

    status = 0
    with virtual_display() as display:
        env["DISPLAY"] = display
        if args.only in (None, "cpp"):
            cpp_env = dict(env)
            if args.sanitize:
                cpp_env["ASAN_OPTIONS"] = "detect_leaks=0"
            for runner in ("omra_tests", "omra_script_tests"):
                status |= subprocess.run([str(build_dir / runner)], env=cpp_env, cwd=ROOT).returncode
        if args.only in (None, "python"):
            py_env = sanitizer_environment(dict(env)) if args.sanitize else env
            status |= subprocess.run([sys.executable, "-m", "pytest", "-q", *pytest_args], env=py_env, cwd=ROOT).returncode
    return status


if __name__ == "__main__":
    sys.exit(main())
