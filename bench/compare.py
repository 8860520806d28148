#!/usr/bin/env python3
"""Alternates the bench programs of several builds on one pinned CPU.

    bench/compare.py --root DIR --cpu N --rounds R --filter REGEX COPY[@VAR=VALUE]...

DIR is the build directory every build was made in (build/bench of one
checkout); each COPY is a copy of it made after one build. The program opens
the module file and the host library at the paths it was built with, inside
DIR, so a copy's program run in place would load whichever build DIR holds.
Each run therefore mounts its copy over DIR in a private mount namespace
(unshare -m as root, unshare -rm otherwise) and starts the program there.
VAR=VALUE is set for that copy's runs, e.g. TARNWICK_ISA=avx2.

Every round runs each copy once, in a new random order, with five
repetitions of every benchmark the filter selects, themselves randomly
interleaved. Printed per benchmark: the median of each copy's repetitions
(microseconds), and against the first copy the ratios of the medians and of
the minimums.
"""

import argparse
import collections
import json
import os
import random
import shlex
import statistics
import subprocess
import sys

UNITS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def run_copy(root, copy, cpu, benchmark_filter):
    path, _, setting = copy.partition("@")
    env = dict(os.environ)
    if setting:
        name, _, value = setting.partition("=")
        env[name] = value
    program = os.path.join(root, "bench", "tarnwick_bench")
    command = (
        f"mount --bind {shlex.quote(os.path.abspath(path))} {shlex.quote(root)} && "
        f"exec taskset -c {cpu} {shlex.quote(program)} {shlex.quote('--benchmark_filter=' + benchmark_filter)} "
        "--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true "
        "--benchmark_min_time=0.05 --benchmark_format=json"
    )
    namespace = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-rm"]
    done = subprocess.run(namespace + ["sh", "-c", command], capture_output=True, text=True, env=env)
    if done.returncode != 0:
        sys.exit(f"{copy}: the bench program failed:\n{done.stderr}")
    return json.loads(done.stdout)["benchmarks"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", required=True, help="the build directory every build was made in")
    parser.add_argument("--cpu", default="2")
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--filter", default=".")
    parser.add_argument("copies", nargs="+", help="COPY[@VAR=VALUE]")
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    times = collections.defaultdict(lambda: collections.defaultdict(list))
    for _ in range(args.rounds):
        order = list(args.copies)
        random.shuffle(order)
        for copy in order:
            for benchmark in run_copy(root, copy, args.cpu, args.filter):
                if benchmark.get("run_type") == "iteration":
                    times[benchmark["run_name"]][copy].append(benchmark["real_time"] * UNITS[benchmark["time_unit"]])

    print("copies: " + "  ".join(args.copies))
    print("benchmark, median µs of each copy, then against the first: medians, minimums")
    for name in sorted(times):
        by_copy = times[name]
        if any(not by_copy[copy] for copy in args.copies):
            continue
        medians = [statistics.median(by_copy[copy]) for copy in args.copies]
        minimums = [min(by_copy[copy]) for copy in args.copies]
        print(
            f"{name:64s} "
            + " ".join(f"{m:10.2f}" for m in medians)
            + "  | medians "
            + " ".join(f"{m / medians[0]:.3f}" for m in medians[1:])
            + "  minimums "
            + " ".join(f"{m / minimums[0]:.3f}" for m in minimums[1:])
        )


if __name__ == "__main__":
    main()
