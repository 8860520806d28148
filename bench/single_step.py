"""Counts the instructions of calls by stepping through them one instruction
at a time under gdb, on the CPU itself, so that every instruction set it
runs counts (valgrind executes no AVX-512 instruction). Loaded by
bench/instruction_counts.py --single-step into gdb's Python, with the
program to run already given to gdb; reads its settings from the JSON file
named by TARNWICK_STEP_SETTINGS:

    entries functions of the program whose calls count: the address of
            each in the program file (as nm gives it) -> its name
    calls   how many outermost calls of them to step through
    skip    how many outermost calls to let run first (a forwarder's first
            call is recorded, not forwarded)
    out     where to write the counts (JSON)

Writes, for each function that ran inside the stepped calls, the
instructions of each of its calls (inclusive, from its first instruction
through its return), and how often each address of the program ran.
"""
import collections
import json
import os

import gdb


def load_base(path):
    """Where the program's file is mapped: its first mapping, less its offset."""
    real = os.path.realpath(path)
    for line in gdb.execute("info proc mappings", to_string=True).splitlines():
        fields = line.split()
        if len(fields) >= 5 and fields[-1] == real:
            return int(fields[0], 16) - int(fields[3], 16)
    raise gdb.GdbError(f"{real} is not mapped")


def register(name):
    return int(gdb.parse_and_eval(f"${name}")) & 0xFFFFFFFFFFFFFFFF


def run_to_return():
    """Lets the call stopped at its first instruction run, with every call
    it makes, until it returns. x86-64: the return address is the word at
    the stack pointer."""
    sp = register("sp")
    returned = int(gdb.parse_and_eval("*(unsigned long *)$sp")) & 0xFFFFFFFFFFFFFFFF
    stop = gdb.Breakpoint(f"*{returned:#x}", internal=True)
    while True:
        gdb.execute("continue", to_string=True)
        if not gdb.selected_inferior().pid or register("sp") > sp:
            break
    stop.delete()


def main():
    with open(os.environ["TARNWICK_STEP_SETTINGS"]) as f:
        settings = json.load(f)
    gdb.execute("set pagination off")
    gdb.execute("set confirm off")
    gdb.execute("starti", to_string=True)
    path = gdb.current_progspace().filename
    base = load_base(path)
    entries = {base + int(address): name for address, name in settings["entries"].items()}
    breakpoints = [gdb.Breakpoint(f"*{address:#x}", internal=True) for address in entries]

    counts = collections.defaultdict(list)
    executions = collections.Counter()
    outer = 0
    while outer < settings["skip"] + settings["calls"]:
        gdb.execute("continue", to_string=True)
        if not gdb.selected_inferior().pid:
            break  # the program ended
        pc = register("pc")
        outer += 1
        for b in breakpoints:
            b.enabled = False
        if outer <= settings["skip"]:
            run_to_return()
            for b in breakpoints:
                b.enabled = True
            continue
        # Calls open until the stack pointer rises above where it stood on
        # their first instruction (the return address popped).
        stack = [(entries[pc], register("sp"), 0)]
        steps = 0
        while stack:
            executions[pc - base] += 1
            gdb.execute("stepi", to_string=True)
            steps += 1
            pc, sp = register("pc"), register("sp")
            while stack and sp > stack[-1][1]:
                name, _, start = stack.pop()
                counts[name].append(steps - start)
            if stack and pc in entries:
                stack.append((entries[pc], sp, steps))
        for b in breakpoints:
            b.enabled = True
    with open(settings["out"], "w") as f:
        json.dump({"counts": counts, "executions": {str(a): n for a, n in executions.items()}}, f)
    if gdb.selected_inferior().pid:
        gdb.execute("kill", to_string=True)


main()
