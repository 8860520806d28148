#!/usr/bin/env python3
"""Instructions that one benchmark of tarnwick_bench executes, counted with
callgrind: the same in every run, whatever else the machine is doing.

    bench/instruction_counts.py BENCHMARK [--match REGEX] [--loop REGEX]

BENCHMARK is a full name (job/data/size/implementation). Prints the
instructions per call (inclusive) of every function whose name matches
--match (default: the CTarnwick members, row loops and run scans) and how
often it was called. Calls made while the benchmark is set up (a forwarder's
recorded first call, for one) count as well, so compare the call counts with
the iterations of the run.

With --loop, for the function matching it that executes the most
instructions of its own: its hottest instructions grouped by how often each
ran (a loop body is one group), the kinds of instruction in each group, and
the least cycles a pass of the group takes on each execution resource, at
the per-cycle rates tarnwick_throughput_probe measures on this machine
(bench/README.md, "Why rows fall short").

With --single-step N, the instructions are counted on the CPU itself, by
stepping through N calls one instruction at a time under gdb
(bench/single_step.py), after one call left to run: valgrind executes no
AVX-512 instruction, so this is how the AVX-512 level's loops are counted.
Only functions of the benchmark program count that way (not those of the
module file), and each of the N calls is stepped whole: a few seconds for a
256 x 256 image, minutes for a large one.

Needs valgrind (or gdb for --single-step) and objdump; runs the benchmark
program of build/bench.
"""
import argparse
import bisect
import collections
import json
import os
import re
import subprocess
import sys
import tempfile

BINARY = "build/bench/bench/tarnwick_bench"
MATCH = r"CTarnwick::(write|forward)|_Rows<|Run_Scanning<"

# Instructions per cycle of each resource, as measured on the machine of the
# tables; the front end takes every instruction.
RATES = {"front end": 7, "shuffle and blend": 2, "multiply": 2, "shift": 2, "movemask": 2,
         "vector ALU": 4, "vector loads": 2, "stores": 2}
SHUFFLE = {"vpshufb", "vpblendvb"}
MULTIPLY = {"vpmulhuw", "vpmulhw", "vpmullw", "vpmaddubsw"}
SHIFT = {"vpsllw", "vpsrlw", "vpslld", "vpsrld", "vpsllq", "vpsrlq", "vpsraw", "vpsrad", "vpsllvd", "vpsrlvd"}
MOVEMASK = {"vpmovmskb", "vmovmskps"}


def run_callgrind(benchmark, out):
    subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=yes", f"--callgrind-out-file={out}", BINARY,
                    f"--benchmark_filter=^{re.escape(benchmark)}$", "--benchmark_min_time=0.01"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_single_step(benchmark, match, calls, tmp):
    """The same as parse() gives, from stepping through `calls` calls."""
    settings, out = os.path.join(tmp, "settings.json"), os.path.join(tmp, "steps.json")
    with open(settings, "w") as f:
        functions = program_symbols()
        pattern = re.compile(match)
        entries = {start: name for start, _, name in functions if pattern.search(name)}
        json.dump({"entries": entries, "calls": calls, "skip": 1, "out": out}, f)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "single_step.py")
    # A stepped call takes seconds, so each run of the benchmark makes one
    # call: one repetition a call.
    subprocess.run(["gdb", "-batch", "-nx", "-x", script, "--args", BINARY,
                    f"--benchmark_filter=^{re.escape(benchmark)}$", "--benchmark_min_time=0.01",
                    f"--benchmark_repetitions={calls + 1}"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, TARNWICK_STEP_SETTINGS=settings))
    with open(out) as f:
        steps = json.load(f)
    calls = collections.Counter({fn: len(c) for fn, c in steps["counts"].items()})
    inclusive = collections.Counter({fn: sum(c) for fn, c in steps["counts"].items()})
    executions = collections.defaultdict(collections.Counter)
    for address, times in steps["executions"].items():
        address = int(address)
        executions[function_at(functions, address)][address] += times
    return calls, inclusive, executions


def program_symbols():
    """(start, end, demangled name) of the program's functions, by start."""
    text = subprocess.run(["nm", "-C", "-S", "--defined-only", BINARY], check=True, capture_output=True,
                          text=True).stdout
    symbols = []
    for line in text.splitlines():
        parts = line.split(" ", 3)
        if len(parts) == 4 and parts[2] in "tTwW":
            start = int(parts[0], 16)
            symbols.append((start, start + int(parts[1], 16), parts[3]))
    return sorted(symbols)


def function_at(symbols, address):
    k = bisect.bisect_right(symbols, (address, float("inf"))) - 1
    if k >= 0 and address < symbols[k][1]:
        return symbols[k][2]
    return None


def parse(path):
    """Inclusive cost and count of the calls to each function, and the
    executions of each instruction of the benchmark program by function."""
    names = {}

    def name(text):
        m = re.match(r"\((\d+)\)(?: (.*))?", text)
        if not m:
            return text
        if m.group(2):
            names[m.group(1)] = m.group(2)
        return names[m.group(1)]

    calls, inclusive = collections.Counter(), collections.Counter()
    executions = collections.defaultdict(collections.Counter)
    objects = {}
    ob = fn = cfn = None
    address = 0
    call_count = None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            key, _, value = line.partition("=")
            if key in ("ob", "cob"):
                m = re.match(r"\((\d+)\)(?: (.*))?", value)
                if m and m.group(2):
                    objects[m.group(1)] = m.group(2)
                if key == "ob":
                    ob = objects.get(m.group(1), value) if m else value
                continue
            if key == "fn":
                fn = name(value)
                continue
            if key == "cfn":
                cfn = name(value)
                continue
            if key == "calls":
                call_count = int(value.split()[0])
                continue
            if "=" in line or not (line[0].isdigit() or line[0] in "+-*"):
                continue
            parts = line.split()
            token = parts[0]
            if token == "*":
                pass
            elif token[0] in "+-":
                address += int(token, 0)
            else:
                address = int(token, 0)
            cost = int(parts[2]) if len(parts) > 2 else 0
            if call_count is not None:
                calls[cfn] += call_count
                inclusive[cfn] += cost
                call_count = None
            elif ob and ob.endswith(os.path.basename(BINARY)):
                executions[fn][address] += cost
    return calls, inclusive, executions


def disassembly():
    text = subprocess.run(["objdump", "-d", "--no-show-raw-insn", BINARY], check=True, capture_output=True,
                          text=True).stdout
    lines = {}
    for line in text.splitlines():
        m = re.match(r"\s+([0-9a-f]+):\s+(.*)", line)
        if m:
            lines[int(m.group(1), 16)] = re.sub(r"\s*<[^>]*>", "", m.group(2).split("#")[0]).strip()
    return lines


def resources(instructions):
    """Instructions of a group by kind, and the least cycles each resource
    needs for one pass."""
    ops = [i.split()[0] for i in instructions]
    stores = [i for i in instructions if re.match(r"(v?movdq[ua]|vmovup[sd]|mov[bwlq]?)\s+%\w+,.*\(", i)]
    memory = [i for i in instructions if "(" in i and i not in stores and not i.startswith(("lea", "nop", "j"))]
    vector_loads = [i for i in memory if "%ymm" in i or "%xmm" in i or "%zmm" in i]
    pure_loads = re.compile(r"(vmovdqu|vbroadcasti128|vpbroadcast[bwdq]?|vmovd|vmovq)\s+[-0-9a-fx]*\(")
    vector = [i for i in instructions if i.startswith("v") and i not in stores and not pure_loads.match(i)]
    count = {"front end": len(instructions),
             "shuffle and blend": sum(o in SHUFFLE for o in ops),
             "multiply": sum(o in MULTIPLY for o in ops),
             "shift": sum(o in SHIFT for o in ops),
             "movemask": sum(o in MOVEMASK for o in ops),
             "vector ALU": len(vector),
             "vector loads": len(vector_loads),
             "stores": len(stores)}
    return count, {k: n / RATES[k] for k, n in count.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("benchmark")
    parser.add_argument("--match", default=MATCH, help="functions to give instructions per call for")
    parser.add_argument("--loop", help="the function whose hottest instructions to show")
    parser.add_argument("--single-step", type=int, metavar="N",
                        help="count N calls by stepping through them under gdb instead of with callgrind")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        if args.single_step:
            calls, inclusive, executions = run_single_step(args.benchmark, args.match, args.single_step, tmp)
        else:
            out = os.path.join(tmp, "callgrind.out")
            run_callgrind(args.benchmark, out)
            calls, inclusive, executions = parse(out)
    pattern = re.compile(args.match)
    print(f"{'instructions per call':>22} {'calls':>9}  function")
    for fn in sorted((f for f in calls if f and pattern.search(f)), key=lambda f: -inclusive[f]):
        print(f"{inclusive[fn] / calls[fn]:22,.1f} {calls[fn]:9,}  {fn[:140]}")
    if not args.loop:
        return
    loop = re.compile(args.loop)
    candidates = [f for f in executions if f and loop.search(f)]
    if not candidates:
        sys.exit(f"no function of the benchmark program matches {args.loop}")
    fn = max(candidates, key=lambda f: sum(executions[f].values()))
    own = executions[fn]
    total = sum(own.values())
    code = disassembly()
    print(f"\n{total:,} instructions of its own: {fn[:140]}")
    groups = collections.defaultdict(list)
    for address in sorted(own):
        groups[own[address]].append(address)
    for times in sorted(groups, reverse=True)[:3]:
        addresses = groups[times]
        if times * len(addresses) < 0.03 * total:
            continue
        instructions = [code.get(a, "?") for a in addresses]
        count, cycles = resources(instructions)
        binding = max(cycles, key=cycles.get)
        print(f"\n  {len(addresses)} instructions executed {times:,} times each "
              f"({times * len(addresses) / total:.0%} of its own): at least {cycles[binding]:.1f} cycles a pass "
              f"({binding})")
        print("    " + ", ".join(f"{k} {count[k]}: {cycles[k]:.1f}" for k in RATES))
        for a, i in zip(addresses, instructions):
            print(f"    {a:x}: {i}")


if __name__ == "__main__":
    main()
