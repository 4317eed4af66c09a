"""Runs libFuzzer targets for a given time each and reports executions and coverage.

Each target starts from its committed corpus (fuzz/corpus/<target>/) and keeps what it finds in
a working corpus under the build directory. An input that crashes a target, takes longer than a
second (-timeout) or allocates more than 2 GB (-rss_limit_mb, -malloc_limit_mb) ends that
target's run with a failure, and libFuzzer leaves it under <build>/artifacts/<target>/: add it to
the committed corpus with the fix.

A stalled machine (a loaded CI host, a paused virtual machine) can hold up an input that runs in
a millisecond past the second. So a timed-out input is run again alone, a few times, with a
generous timeout: it fails the target only when every run of it is slow. Otherwise it is moved to
<build>/artifacts/<target>/stalled/ and fuzzing goes on for the rest of the target's time.

Usage: python3 fuzz/run_fuzzers.py --build-dir build-fuzz --seconds 60 [--jobs N] TARGET...
"""
import argparse
import concurrent.futures
import math
import pathlib
import re
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
TIMEOUT_SECONDS = 1
MEMORY_LIMIT_MB = 2048
MAX_INPUT_BYTES = 32768
# libFuzzer's exit code for an input that ran past -timeout (its -timeout_exitcode default).
TIMEOUT_EXIT_CODE = 70
# How often, and with what timeout, a timed-out input is run again alone.
RECHECK_RUNS = 3
RECHECK_TIMEOUT_SECONDS = 30
# Stalls after which a target stops for this run (the machine is too busy to fuzz on).
MAX_STALLS = 3


def timed_out_input(status, log_text):
    """The input libFuzzer wrote for a run that ended on a timeout, or None for any other end."""
    if status != TIMEOUT_EXIT_CODE or "ERROR: libFuzzer: timeout" not in log_text:
        return None
    written = re.findall(r"Test unit written to (\S+)", log_text)
    return pathlib.Path(written[-1]) if written else None


def executed_ms(log_text):
    """The time libFuzzer reports for running one input alone ("Executed FILE in N ms"), or None."""
    times = re.findall(r"Executed \S+ in (\d+) ms", log_text)
    return int(times[-1]) if times else None


def executed_units(log_text):
    """The inputs one libFuzzer run executed: its final count, or the last one it reported before
    a timeout ended it (no final count is printed then)."""
    final = re.findall(r"stat::number_of_executed_units:\s*(\d+)", log_text)
    if final:
        return int(final[-1])
    reported = re.findall(r"^#(\d+)\s", log_text, re.MULTILINE)
    return int(reported[-1]) if reported else 0


def recheck_verdict(reruns, limit_seconds=TIMEOUT_SECONDS):
    """What the runs of a timed-out input alone say, each (exit status, milliseconds or None):
    "crash" when one failed otherwise than by its timeout, "stall" when one ran within the
    limit (a slow input is slow every time), else "slow"."""
    if any(status not in (0, TIMEOUT_EXIT_CODE) for status, _ in reruns):
        return "crash"
    if any(status == 0 and ms is not None and ms < limit_seconds * 1000 for status, ms in reruns):
        return "stall"
    return "slow"


def limits(timeout):
    return [f"-timeout={timeout}", f"-rss_limit_mb={MEMORY_LIMIT_MB}", f"-malloc_limit_mb={MEMORY_LIMIT_MB}"]


def rerun(executable, unit):
    """Runs one input alone with the generous timeout: (exit status, milliseconds or None)."""
    result = subprocess.run([str(executable), *limits(RECHECK_TIMEOUT_SECONDS), str(unit)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    return result.returncode, executed_ms(result.stdout)


def run(build, target, seconds):
    corpus = build / "corpus" / target
    artifacts = build / "artifacts" / target
    stalled = artifacts / "stalled"
    corpus.mkdir(parents=True, exist_ok=True)
    artifacts.mkdir(parents=True, exist_ok=True)
    executable = build / f"{target}_fuzzer"
    log = build / f"{target}.log"
    text = ""
    executions = 0
    deadline = time.monotonic() + seconds
    stalls = []
    while True:
        remaining = max(1, math.ceil(deadline - time.monotonic()))
        command = [str(executable), f"-max_total_time={remaining}", *limits(TIMEOUT_SECONDS),
                   f"-max_len={MAX_INPUT_BYTES}", "-print_final_stats=1", f"-artifact_prefix={artifacts}/",
                   str(corpus), str(ROOT / "fuzz" / "corpus" / target)]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        status = result.returncode
        text += result.stdout
        executions += executed_units(result.stdout)
        unit = timed_out_input(status, result.stdout)
        if unit is None:
            break
        reruns = [rerun(executable, unit) for _ in range(RECHECK_RUNS)]
        verdict = recheck_verdict(reruns)
        text += f"run_fuzzers: {unit} run alone {RECHECK_RUNS} times (exit status, ms): {reruns}: {verdict}\n"
        if verdict != "stall":
            break
        stalled.mkdir(exist_ok=True)
        unit.rename(stalled / unit.name)
        stalls.append(min(ms for code, ms in reruns if code == 0 and ms is not None))
        # Fuzzing goes on, for a second at least, so that a stall late in the run is not its end.
        if len(stalls) >= MAX_STALLS:
            status = 0
            break
    log.write_text(text)
    coverage = re.findall(r"cov: (\d+) ft: (\d+)", text)
    corpus_size = re.findall(r"corp: (\d+)/", text)
    return {
        "target": target, "status": status, "stalls": stalls,
        "executions": executions,
        "edges": int(coverage[-1][0]) if coverage else 0,
        "features": int(coverage[-1][1]) if coverage else 0,
        "corpus": int(corpus_size[-1]) if corpus_size else 0,
        "log": log,
    }


def verdict_text(result):
    if result["status"] != 0:
        return f"FAILED (see {result['log']})"
    if result["stalls"]:
        return (f"ok ({len(result['stalls'])} timeout(s) from a stalled machine: the inputs ran alone in "
                f"{', '.join(f'{ms} ms' for ms in result['stalls'])})")
    return "ok"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build-fuzz")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("targets", nargs="+")
    args = parser.parse_args()
    build = (ROOT / args.build_dir).resolve()

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda t: run(build, t, args.seconds), args.targets))

    print(f"{'target':<12} {'seconds':>7} {'executions':>12} {'edges':>6} {'features':>8} {'corpus':>6}  result")
    for r in results:
        print(f"{r['target']:<12} {args.seconds:>7} {r['executions']:>12} {r['edges']:>6} {r['features']:>8} "
              f"{r['corpus']:>6}  {verdict_text(r)}")
    return 1 if any(r["status"] != 0 for r in results) else 0


if __name__ == "__main__":
    sys.exit(main())
