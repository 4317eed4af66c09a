"""Runs libFuzzer targets for a given time each and reports executions and coverage.

Each target starts from its committed corpus (fuzz/corpus/<target>/) and keeps what it finds in
a working corpus under the build directory. An input that crashes a target, takes longer than a
second (-timeout) or allocates more than 2 GB (-rss_limit_mb, -malloc_limit_mb) ends that
target's run with a failure, and libFuzzer leaves it under <build>/artifacts/<target>/: add it to
the committed corpus with the fix.

Usage: python3 fuzz/run_fuzzers.py --build-dir build-fuzz --seconds 60 [--jobs N] TARGET...
"""
import argparse
import concurrent.futures
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TIMEOUT_SECONDS = 1
MEMORY_LIMIT_MB = 2048
MAX_INPUT_BYTES = 32768


def run(build, target, seconds):
    corpus = build / "corpus" / target
    artifacts = build / "artifacts" / target
    corpus.mkdir(parents=True, exist_ok=True)
    artifacts.mkdir(parents=True, exist_ok=True)
    command = [str(build / f"{target}_fuzzer"), f"-max_total_time={seconds}", f"-timeout={TIMEOUT_SECONDS}",
               f"-rss_limit_mb={MEMORY_LIMIT_MB}", f"-malloc_limit_mb={MEMORY_LIMIT_MB}", f"-max_len={MAX_INPUT_BYTES}",
               "-print_final_stats=1", f"-artifact_prefix={artifacts}/", str(corpus), str(ROOT / "fuzz" / "corpus" / target)]
    log = build / f"{target}.log"
    with open(log, "w") as out:
        status = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT).returncode
    text = log.read_text(errors="replace")
    executions = re.findall(r"stat::number_of_executed_units:\s*(\d+)", text)
    coverage = re.findall(r"cov: (\d+) ft: (\d+)", text)
    corpus_size = re.findall(r"corp: (\d+)/", text)
    return {
        "target": target, "status": status,
        "executions": int(executions[-1]) if executions else 0,
        "edges": int(coverage[-1][0]) if coverage else 0,
        "features": int(coverage[-1][1]) if coverage else 0,
        "corpus": int(corpus_size[-1]) if corpus_size else 0,
        "log": log,
    }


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
        verdict = "ok" if r["status"] == 0 else f"FAILED (see {r['log']})"
        print(f"{r['target']:<12} {args.seconds:>7} {r['executions']:>12} {r['edges']:>6} {r['features']:>8} "
              f"{r['corpus']:>6}  {verdict}")
    return 1 if any(r["status"] != 0 for r in results) else 0


if __name__ == "__main__":
    sys.exit(main())
