"""The fuzz runner's handling of timeouts: an input that timed out is run again alone, and fails
its target only when it is slow every time; one held up by a stalled machine does not. The
decision is checked on a table, and the whole runner on a small real libFuzzer target."""
import os
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "fuzz"))
import run_fuzzers  # noqa: E402

TIMEOUT = run_fuzzers.TIMEOUT_EXIT_CODE


@pytest.mark.parametrize("reruns, verdict", [
    ([(0, 2), (0, 1), (0, 1)], "stall"),
    ([(0, 1500), (0, 2), (0, 1700)], "stall"),      # fast once: the input is not slow
    ([(0, 1000), (0, 1200), (0, 4000)], "slow"),    # never within the second
    ([(TIMEOUT, None), (TIMEOUT, None)], "slow"),   # past the generous timeout too
    ([(0, 3), (1, None), (0, 2)], "crash"),         # a rerun that fails otherwise is a finding
    ([(0, None)], "slow"),                          # no time reported: nothing shows it fast
])
def test_a_timed_out_input_is_judged_by_its_runs_alone(reruns, verdict):
    assert run_fuzzers.recheck_verdict(reruns, limit_seconds=1) == verdict


# Input "slow" takes 2.5 s every time (where SLOW_INPUTS is set, so that no mutation of the other
# seed finds it). Input "stall" takes 2.5 s only while the marker file exists, which its first
# run removes: the timeout of a machine that stalled once.
PROBE = r"""
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool slow = std::getenv("SLOW_INPUTS") && size == 4 && std::memcmp(data, "slow", 4) == 0;
    const bool stall = size == 5 && std::memcmp(data, "stall", 5) == 0 && std::remove(std::getenv("STALL_MARKER")) == 0;
    // libFuzzer's timer signal cuts a single sleep short: sleep until the time is up.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while ((slow || stall) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}
"""


@pytest.fixture(scope="module")
def probe(tmp_path_factory):
    build = tmp_path_factory.mktemp("fuzz-build")
    source = build / "probe_fuzzer.cpp"
    source.write_text(PROBE)
    subprocess.run(["clang++", "-fsanitize=fuzzer", "-O1", "-o", str(build / "probe_fuzzer"), str(source)], check=True)
    return build


# Under the sanitizer runtime the probe, built by clang with libFuzzer's own runtime, does not
# keep libFuzzer's timing (it ran its 2.5 s inputs without a timeout there): the decision above is
# what that run checks.
@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="libFuzzer's timeouts do not fire beside the preloaded gcc sanitizer runtime")
@pytest.mark.parametrize("seed, passes", [("stall", True), ("slow", False)])
def test_only_inputs_slow_every_time_fail_their_target(probe, tmp_path, monkeypatch, seed, passes):
    monkeypatch.setattr(run_fuzzers, "ROOT", tmp_path)
    monkeypatch.setattr(run_fuzzers, "RECHECK_RUNS", 2)
    monkeypatch.setenv("STALL_MARKER", str(tmp_path / "stall-once"))
    (tmp_path / "stall-once").write_text("")
    if seed == "slow":
        monkeypatch.setenv("SLOW_INPUTS", "1")
    seeds = tmp_path / "fuzz" / "corpus" / "probe"
    seeds.mkdir(parents=True)
    (seeds / seed).write_text(seed)
    build = tmp_path / "build"
    build.mkdir()
    (build / "probe_fuzzer").symlink_to(probe / "probe_fuzzer")

    result = run_fuzzers.run(build, "probe", 2)
    log = result["log"].read_text()
    assert "ERROR: libFuzzer: timeout" in log
    artifacts = build / "artifacts" / "probe"
    if passes:
        assert result["status"] == 0, log
        assert len(result["stalls"]) == 1 and result["stalls"][0] < 1000
        # Fuzzing went on after the stall, and the input is kept aside, not left as a finding.
        assert log.count("INFO: Running with") == 2
        assert "stat::number_of_executed_units" in log
        assert [p.name for p in artifacts.iterdir()] == ["stalled"]
        assert len(list((artifacts / "stalled").iterdir())) == 1
    else:
        assert result["status"] == TIMEOUT, log
        assert [p.name.startswith("timeout-") for p in artifacts.iterdir()] == [True]
        assert run_fuzzers.verdict_text(result).startswith("FAILED")
