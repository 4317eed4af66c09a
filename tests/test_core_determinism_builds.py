"""The simulation is the same bit for bit whichever compiler built the module: the seeded demo
match, 10 000 steps with both sides played by the computer, gives the same state hash every 250
steps on the gcc build the suite runs on and on a clang build of the module (`make build-clang`,
which the test command runs first: with OMRA_CLANG_BUILD_DIR set a missing or stale clang build
fails the test; without it, one in build-clang/ is used when there is one)."""
import os
import pathlib
import subprocess
import sys
from typing import Dict, List, Tuple

import pytest

import omraengine as oe

ROOT = pathlib.Path(__file__).resolve().parent.parent
MATCH = ROOT / "tests" / "seeded_match_hashes.py"
STEPS, EVERY = 10_000, 250
SOLDIERS = 2 * 20


def module_directory(module_file: pathlib.Path) -> pathlib.Path:
    """What goes on PYTHONPATH for this module file: its folder, or the folder above for an
    installed package (omraengine/__init__...so)."""
    return module_file.parent.parent if module_file.name.startswith("__init__") else module_file.parent


def compilers_of(module_file: pathlib.Path) -> str:
    """The .comment section of the shared object: the compilers its code came from (binutils'
    strip keeps it, llvm-strip, which a clang build strips its module with, does not)."""
    return subprocess.run(["readelf", "-p", ".comment", str(module_file)], capture_output=True, text=True, check=True).stdout


def configured_compiler(build: pathlib.Path) -> str:
    """The compiler CMake found for a build directory, as CMakeCXXCompiler.cmake names it."""
    for found in build.glob("CMakeFiles/*/CMakeCXXCompiler.cmake"):
        for line in found.read_text().splitlines():
            if line.startswith("set(CMAKE_CXX_COMPILER_ID "):
                return line.split('"')[1]
    return "unknown"


def newest_source_time() -> float:
    sources = [ROOT / "CMakeLists.txt", *ROOT.glob("src/**/*.cpp"), *ROOT.glob("src/**/*.h"), *ROOT.glob("src/**/*.py")]
    return max(path.stat().st_mtime for path in sources)


def clang_module() -> pathlib.Path:
    """The clang-built module, or a skip (a failure where the test command asked for it)."""
    named = os.environ.get("OMRA_CLANG_BUILD_DIR")
    build = pathlib.Path(named) if named else ROOT / "build-clang"
    found = sorted(build.glob("omraengine*.so"))
    problem = None
    if not found:
        problem = f"no clang build of the module in {build} (make build-clang)"
    elif found[0].stat().st_mtime < newest_source_time():
        problem = f"the clang build in {build} is older than the sources (make build-clang)"
    if problem is not None:
        if named:
            pytest.fail(problem)
        pytest.skip(problem)
    return found[0]


def start_match(module_file: pathlib.Path, seed: int) -> "subprocess.Popen[str]":
    env = dict(os.environ, PYTHONPATH=str(module_directory(module_file)))
    return subprocess.Popen([sys.executable, str(MATCH), "--steps", str(STEPS), "--every", str(EVERY), "--seed", str(seed)],
                            env=env, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def read_match(process: "subprocess.Popen[str]") -> Tuple[Dict[str, List[str]], List[Tuple[int, int]]]:
    """What a match printed: the named lines ("module", "left"), and the (step, hash) pairs."""
    out, err = process.communicate(timeout=600)
    assert process.returncode == 0, err
    named: Dict[str, List[str]] = {}
    hashes: List[Tuple[int, int]] = []
    for line in out.splitlines():
        words = line.split()
        if words[0].isdigit():
            hashes.append((int(words[0]), int(words[1])))
        else:
            named[words[0]] = words[1:]
    return named, hashes


@pytest.mark.parametrize("seed", [7, 2024])
def test_a_gcc_build_and_a_clang_build_play_the_seeded_match_to_the_same_hashes(seed: int) -> None:
    gcc_file = pathlib.Path(oe.__file__).resolve()
    clang_file = clang_module().resolve()
    # Otherwise the comparison would hold whatever the compilers did.
    gcc_compilers = compilers_of(gcc_file)
    assert "GCC:" in gcc_compilers and "clang" not in gcc_compilers, f"the suite's module {gcc_file} is not a gcc build"
    assert configured_compiler(clang_file.parent) == "Clang", f"{clang_file} is not a clang build"

    # Both at once: each is one process on one core.
    processes = {"gcc": start_match(gcc_file, seed), "clang": start_match(clang_file, seed)}
    results = {name: read_match(process) for name, process in processes.items()}
    (gcc_named, gcc_hashes), (clang_named, clang_hashes) = results["gcc"], results["clang"]
    assert pathlib.Path(gcc_named["module"][0]).resolve() == gcc_file
    assert pathlib.Path(clang_named["module"][0]).resolve() == clang_file

    assert [step for step, _ in gcc_hashes] == list(range(0, STEPS + 1, EVERY))
    differing = [step for (step, a), (_, b) in zip(gcc_hashes, clang_hashes) if a != b]
    assert not differing, f"the builds part from step {differing[0]} on (of {len(differing)} compared steps)"
    assert clang_hashes == gcc_hashes
    # A match that plays: the state changes all along, and soldiers fall.
    assert len({h for _, h in gcc_hashes}) == len(gcc_hashes)
    left = [int(n) for n in gcc_named["left"]]
    assert sum(left) < SOLDIERS
    assert [int(n) for n in clang_named["left"]] == left
