#!/usr/bin/env python3
"""Turns tarnwick_bench's JSON output into Markdown tables.

    bench/report.py RESULTS.json                  # print the tables
    bench/report.py RESULTS.json --readme FILE    # replace FILE's table section
    bench/report.py RESULTS.json --out FILE       # write the tables to FILE
    bench/report.py RESULTS.json --short          # the checks of the bar that fall short

Every figure comes from the medians of the repetitions (a run without
repetitions gives one sample per benchmark, which is used as it is).
Benchmarks are named job/layout/size/implementation (see bench/timing.h).
The tables give Mpx/s (images/s for sprites), time divided by the time of a
memcpy of the same destination bytes, the speed-up over the best peer on the
same job, and a check of every row of the bar that the renderer is held to.
With --short it prints one line per check that falls short (or was not
measured) and "N of M checks hold" last.
"""

import argparse
import json
import statistics
import sys

LEVELS = ["scalar", "sse2", "sse41", "avx2", "avx512"]
# The level whose figure the bar shows beside the renderer's.
BESIDE = "avx2"
RENDERER = "renderer"
MODULE = "module"
BEGIN = "<!-- results:begin -->"
END = "<!-- results:end -->"

TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

INDEX8_WRITERS = ["write_index8", "write_index8_highlighted", "write_index8_masked",
                  "write_index8_masked_highlighted"]
RGB32_WRITERS = ["write_rgb32", "write_rgb32_highlighted", "write_rgb32_masked",
                 "write_rgb32_masked_highlighted"]
FORWARDERS = ["forward_index8_runs", "forward_index8_highlighted", "forward_rgb32_runs",
              "forward_rgb32_highlighted"]
SIZES = ["32x32", "256x256", "1920x1080", "4096x4096", "16384x16384"]
MASK_CLIPS = ["small_clip", "full_window"]
SPRITE_PARTS = ["writer_member", "row_loops", "counted_reference", "select_mask", "visible_part", "loop_table",
                "option_read"]

# What each peer is, for the tables.
PEER_NAMES = {
    "sdl_colorkey": "SDL2 colour key",
    "sdl_colorkey_rle": "SDL2 colour key, RLE",
    "sdl_blend": "SDL2 blend",
    "sdl_blend_rle": "SDL2 blend, RLE",
    "pixman_over": "pixman OVER",
    "pixman_over_a1": "pixman OVER, a1 mask",
    "autovec_o3": "g++ -O3",
    "autovec_o3_avx2": "g++ -O3 -mavx2",
}


class Result:
    """The median of one benchmark."""

    def __init__(self, entry):
        self.seconds = entry["real_time"] * TIME_UNITS[entry["time_unit"]]
        self.per_second = entry.get("items_per_second", 0.0)
        self.label = entry.get("label", "")
        self.runs = entry.get("runs")
        self.allocations = entry.get("allocations")
        self.error = entry.get("error_message") if entry.get("error_occurred") else None


def load(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    medians, samples, times = {}, {}, {}
    for entry in data.get("benchmarks", []):
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                medians[entry["run_name"]] = Result(entry)
        else:
            samples.setdefault(entry["run_name"], entry)
            times.setdefault(entry["run_name"], []).append(entry["real_time"])
    results = {}
    for name, entry in samples.items():
        results[name] = medians.get(name) or Result(entry)
    for name, result in medians.items():
        results.setdefault(name, result)
    table = {}
    for name, result in results.items():
        parts = name.split("/")
        if len(parts) == 4:
            table[tuple(parts)] = result
    return data.get("context", {}), table, Spread(times)


class Spread:
    """How far the repetitions of each benchmark scatter: the coefficient of
    variation (standard deviation over mean) of their times."""

    def __init__(self, times):
        self.repetitions = max((len(t) for t in times.values()), default=0)
        self.variations = sorted(statistics.pstdev(t) / statistics.mean(t) for t in times.values()
                                 if len(t) > 1 and statistics.mean(t) > 0)

    def describe(self):
        if not self.variations:
            return "one sample per benchmark"
        median = self.variations[len(self.variations) // 2]
        return (f"{self.repetitions} repetitions, randomly interleaved; medians. Coefficient of variation of the "
                f"repetitions: {100 * median:.0f} % for the median benchmark, {100 * self.variations[-1]:.0f} % "
                f"at worst")


def number(x):
    """Three or four significant digits, without exponents."""
    if x >= 1000:
        return f"{x:,.0f}"
    if x >= 100:
        return f"{x:.0f}"
    return f"{x:.1f}" if x >= 10 else f"{x:.2f}"


def mpx(result):
    return number(result.per_second / 1e6) if result else "—"


def ratio(value, digits=2):
    return f"{value:.{digits}f}" if value is not None else "—"


def row(cells):
    return "| " + " | ".join(cells) + " |"


def header(cells):
    return [row(cells), row(["---"] * len(cells))]


class Report:
    def __init__(self, context, results, spread):
        self.context = context
        self.results = results
        self.spread = spread
        self.levels = [lv for lv in LEVELS if any(k[3] == lv for k in results)]
        self.checks = []

    def get(self, job, layout, size, impl):
        result = self.results.get((job, layout, size, impl))
        return result if result and not result.error else None

    def cases(self, job):
        keys = {(k[1], k[2]) for k in self.results if k[0] == job}
        return sorted(keys, key=lambda c: (SIZES.index(c[1]) if c[1] in SIZES else 99, c[0]))

    def memcpy(self, job, size):
        bytes_name = "bytes1" if "index8" in job else "bytes4"
        return self.get("memcpy", bytes_name, size, "memcpy")

    def time_over_memcpy(self, job, layout, size, impl=RENDERER):
        result, copy = self.get(job, layout, size, impl), self.memcpy(job, size)
        return result.seconds / copy.seconds if result and copy else None

    def speedup(self, job, layout, size, peer, impl=RENDERER):
        result, other = self.get(job, layout, size, impl), self.get(job, layout, size, peer)
        return result.per_second / other.per_second if result and other and other.per_second else None

    def best_peer(self, job, layout, size):
        peers = [(impl, r) for (j, lo, s, impl), r in self.results.items()
                 if j == job and lo == layout and s == size and impl in PEER_NAMES and not r.error]
        return max(peers, key=lambda p: p[1].per_second, default=(None, None))

    def level_label(self, job, layout, size, impl=RENDERER):
        result = self.get(job, layout, size, impl)
        return result.label if result and result.label else "?"

    # The bar ---------------------------------------------------------------

    def check(self, loop, case, criterion, value, limit, at_most, ceiling=None, unit="", beside=None):
        def shown(x):
            if x is None:
                return "—"
            if unit:
                return f"{x:.1f} {unit}"
            return f"{x:.2f}" if at_most else f"{x:.{1 if limit >= 10 else 2}f}×"

        def holds(x):
            return x <= limit if at_most else x >= limit

        verdict = "not measured" if value is None else "pass" if holds(value) else "**short**"
        at_beside = shown(beside) + ("" if beside is None or holds(beside) else " (short)")
        ceiling = f"{ceiling:.1f}×" if ceiling is not None else "—"
        self.checks.append((loop, case, criterion, shown(value), at_beside, ceiling, verdict))

    def ceiling(self, job, layout, size, peers):
        """The speed-up over the faster of `peers` that a loop running at the
        speed of memcpy of the same bytes would have: what the memory allows."""
        copy = self.memcpy(job, size)
        times = [r.seconds for r in (self.get(job, layout, size, p) for p in peers) if r]
        return min(times) / copy.seconds if copy and times else None

    def bar(self):
        """The rows of the bar: (loop, job, layouts or None for all, criterion
        with {} for the limit, measure(layout, size, impl) (impl the renderer,
        or a level for the figure beside it), limits by size ("*" for every
        other size; a size without a limit is not checked), at most?, the
        implementations a speed-up is taken over, for its ceiling, and the
        unit of the measure when it has one)."""
        def over_memcpy(job):
            return lambda layout, size, impl: self.time_over_memcpy(job, layout, size, impl)

        def speedup(job, peer, renderer=RENDERER):
            # The sprites' renderer is the module; each level is timed through
            # the action slot of a renderer in this process.
            return lambda layout, size, impl: self.speedup(job, layout, size, peer,
                                                           renderer if impl == RENDERER else impl)

        def beyond_floor(job):
            return lambda layout, size, impl: self.ns_per_run_beyond_floor(job, layout, size, impl)

        memcpy_bound = "time ÷ memcpy ≤ {}"
        rows = [
            ("write_index8", "write_index8", None, memcpy_bound, over_memcpy("write_index8"), {"*": 1.15}, True,
             None),
            ("write_index8_highlighted", "write_index8_highlighted", None, memcpy_bound,
             over_memcpy("write_index8_highlighted"), {"*": 1.35}, True, None),
            ("write_index8_masked", "write_index8_masked", None, memcpy_bound, over_memcpy("write_index8_masked"),
             {"256x256": 1.6, "*": 1.35}, True, None),
            ("write_index8_masked_highlighted", "write_index8_masked_highlighted", None, memcpy_bound,
             over_memcpy("write_index8_masked_highlighted"), {"256x256": 2.2, "*": 1.8}, True, None),
            ("write_rgb32, mixed alpha", "write_rgb32", ["mixed"], memcpy_bound, over_memcpy("write_rgb32"),
             {"256x256": 2.5, "1920x1080": 2.0, "4096x4096": 1.2}, True, None),
            ("write_rgb32, mixed alpha", "write_rgb32", ["mixed"], "≥ {}× pixman OVER",
             speedup("write_rgb32", "pixman_over"), {"256x256": 1.8, "1920x1080": 1.8}, False, ["pixman_over"]),
            ("write_rgb32, all opaque", "write_rgb32", ["opaque"], memcpy_bound, over_memcpy("write_rgb32"),
             {"*": 1.15}, True, None),
            ("write_rgb32_highlighted", "write_rgb32_highlighted", None, memcpy_bound,
             over_memcpy("write_rgb32_highlighted"), {"*": 1.35}, True, None),
            ("write_rgb32_masked", "write_rgb32_masked", None, memcpy_bound, over_memcpy("write_rgb32_masked"),
             {"*": 1.35}, True, None),
            ("write_rgb32_masked", "write_rgb32_masked", None, "≥ {}× pixman OVER with an a1 mask",
             speedup("write_rgb32_masked", "pixman_over_a1"), {"256x256": 10, "1920x1080": 10}, False,
             ["pixman_over_a1"]),
            ("write_rgb32_masked_highlighted", "write_rgb32_masked_highlighted", None, memcpy_bound,
             over_memcpy("write_rgb32_masked_highlighted"), {"*": 1.5}, True, None),
        ]
        for job in FORWARDERS:
            rows.append((job, job, ["sprite_runs"], "per run beyond (its call + memcpy of the source) ≤ {} ns",
                         beyond_floor(job), {"*": 6}, True, None, "ns"))
        rows.append(("sprite_index8", "sprite_index8", None, "≥ {}× SDL2 colour-key blit, images/s",
                     speedup("sprite_index8", "sdl_colorkey", MODULE), {"*": 3}, False, None))
        rows.append(("sprite_rgb32", "sprite_rgb32", None, "≥ {}× SDL2 blend blit, images/s",
                     speedup("sprite_rgb32", "sdl_blend", MODULE), {"*": 3}, False, None))
        rows.append(("mask build on a cache miss", "mask_build", MASK_CLIPS,
                     "time ÷ (memset of the mask's bytes + rasteriser) ≤ {}", self.mask_build_ratio, {"*": 2}, True,
                     None))
        return rows

    def run_checks(self):
        for loop, job, layouts, criterion, measure, limits, at_most, peers, *unit in self.bar():
            for layout, size in self.cases(job):
                limit = limits.get(size, limits.get("*"))
                if limit is None or (layouts and layout not in layouts):
                    continue
                ceiling = self.ceiling(job, layout, size, peers) if peers else None
                self.check(loop, f"{layout}, {size}", criterion.format(limit), measure(layout, size, RENDERER), limit,
                           at_most, ceiling, unit[0] if unit else "", measure(layout, size, BESIDE))

    def ns_per_run_beyond_floor(self, forwarder, layout, size, impl=RENDERER):
        """What the forwarder spends per call on the next renderer beyond
        those calls and a memcpy of the source rows (calls_and_memcpy)."""
        result, floor = self.get(forwarder, layout, size, impl), self.get(forwarder, layout, size, "calls_and_memcpy")
        if not (result and floor and result.runs):
            return None
        return 1e9 * (result.seconds - floor.seconds) / result.runs

    def mask_build_ratio(self, clip, size, impl=RENDERER):
        if impl != RENDERER:
            return None  # no level takes part
        miss = self.get("mask_build", clip, size, "cache_miss")
        clear = self.get("mask_build", "mask_bytes", size, "memset")
        raster = self.get("mask_build", clip, size, "rasterizer")
        if not (miss and clear and raster):
            return None
        return miss.seconds / (clear.seconds + raster.seconds)

    # Tables ----------------------------------------------------------------

    def machine(self):
        c = self.context
        # scripts/bench records the CPU it pinned the run to: on a shared
        # machine one CPU can be busier than another at the hardware level.
        pinned = f", pinned to CPU {c['pinned_cpu']}" if "pinned_cpu" in c else ""
        lines = [
            f"- CPU: {c.get('cpu_model', '?')}, {c.get('num_cpus', '?')} logical CPUs at "
            f"{c.get('mhz_per_cpu', '?')} MHz; load average at the start "
            f"{', '.join(f'{x:.1f}' for x in c.get('load_avg', [])) or '?'}",
            f"- Compiler: {c.get('compiler', '?')}; SDL2 {c.get('sdl_version', '?')}, pixman "
            f"{c.get('pixman_version', '?')}",
            f"- Levels offered: {c.get('tarnwick_levels', '?')}; chosen at run time: "
            f"{c.get('tarnwick_selected_level', '?')}",
            f"- Run: {c.get('date', '?')}{pinned}, {self.spread.describe()}",
        ]
        if "peak_rss_kib" in c:
            lines.append(f"- Peak memory of the benchmark (ru_maxrss): {int(c['peak_rss_kib']) / 1024:.0f} MiB")
        errors = [f"{'/'.join(k)}: {r.error}" for k, r in self.results.items() if r.error]
        if errors:
            lines.append("- Failed benchmarks: " + "; ".join(errors))
        return lines

    def writer_table(self):
        lines = header(["writer", "data", "size"] + [f"{lv} Mpx/s" for lv in self.levels] +
                       ["renderer Mpx/s", "÷ memcpy", "best peer Mpx/s", "× best peer"])
        for job in INDEX8_WRITERS + RGB32_WRITERS:
            for layout, size in self.cases(job):
                levels = [mpx(self.get(job, layout, size, lv)) for lv in self.levels]
                renderer = self.get(job, layout, size, RENDERER)
                peer, peer_result = self.best_peer(job, layout, size)
                lines.append(row([f"`{job}`", layout, size] + levels + [
                    f"{mpx(renderer)} ({self.level_label(job, layout, size)})",
                    ratio(self.time_over_memcpy(job, layout, size)),
                    f"{PEER_NAMES[peer]} {mpx(peer_result)}" if peer else "—",
                    ratio(self.speedup(job, layout, size, peer)) if peer else "—"]))
        return lines

    def forwarder_table(self):
        lines = header(["forwarder", "data", "size"] + [f"{lv} Mpx/s" for lv in self.levels] +
                       ["renderer Mpx/s", "calls per image", "÷ memcpy", "calls + memcpy µs", "ns per call beyond",
                        "× scalar"])
        for job in FORWARDERS:
            for layout, size in self.cases(job):
                levels = [mpx(self.get(job, layout, size, lv)) for lv in self.levels]
                renderer = self.get(job, layout, size, RENDERER)
                floor = self.get(job, layout, size, "calls_and_memcpy")
                beyond = self.ns_per_run_beyond_floor(job, layout, size)
                lines.append(row([f"`{job}`", layout, size] + levels + [
                    f"{mpx(renderer)} ({self.level_label(job, layout, size)})",
                    f"{renderer.runs:.0f}" if renderer and renderer.runs is not None else "—",
                    ratio(self.time_over_memcpy(job, layout, size)),
                    number(floor.seconds * 1e6) if floor else "—",
                    f"{beyond:.1f}" if beyond is not None else "—",
                    ratio(self.speedup(job, layout, size, "scalar"))]))
        for kind in ("index8", "rgb32"):
            call = self.get("call_next", kind, "-", "null_renderer")
            if call:
                lines.append("")
                lines.append(f"One call on the next renderer ({kind}): {1e9 / call.per_second:.2f} ns.")
        return lines

    def mask_build_table(self):
        lines = header(["window", "clip", "cache miss µs", "new mask µs", "memset of the mask µs", "rasteriser µs",
                        "÷ (memset + rasteriser)", "allocations per miss"])

        def us(result):
            return number(result.seconds * 1e6) if result else "—"

        for size in SIZES:
            clear = self.get("mask_build", "mask_bytes", size, "memset")
            for clip in MASK_CLIPS:
                miss = self.get("mask_build", clip, size, "cache_miss")
                if not miss:
                    continue
                lines.append(row([size, clip, us(miss), us(self.get("mask_build", clip, size, "new_mask")), us(clear),
                                  us(self.get("mask_build", clip, size, "rasterizer")),
                                  ratio(self.mask_build_ratio(clip, size)),
                                  f"{miss.allocations:.0f}" if miss.allocations is not None else "—"]))
        return lines

    def sprite_parts_table(self):
        """Nanoseconds per image of the module's sprite job and of each of its
        parts timed alone."""
        jobs = [j for j in ("sprite_index8", "sprite_rgb32") if self.cases(j)]
        lines = header(["part"] + [f"`{j}` ns per image" for j in jobs])

        def ns(job, impl):
            cases = self.cases(job)
            result = self.get(job, cases[0][0], cases[0][1], impl) if cases else None
            return result.seconds * 1e9 if result else None

        def shown(value):
            return f"{value:.1f}" if value is not None else "—"

        def difference(job, a, b):
            x, y = ns(job, a), ns(job, b)
            return x - y if x is not None and y is not None else None

        lines.append(row(["the whole image through the action slot (module)"] + [shown(ns(j, MODULE)) for j in jobs]))
        for part in SPRITE_PARTS:
            lines.append(row([part] + [shown(ns(j, part)) for j in jobs]))
        lines.append(row(["fixed cost: module − row_loops"] + [shown(difference(j, MODULE, "row_loops")) for j in jobs]))
        lines.append(row(["slot and handler: module − writer_member"] +
                         [shown(difference(j, MODULE, "writer_member")) for j in jobs]))
        return lines

    def sprite_table(self):
        lines = header(["sprite", "implementation", "images/s", "× module"])
        for job in ("sprite_index8", "sprite_rgb32"):
            for layout, size in self.cases(job):
                module = self.get(job, layout, size, MODULE)
                impls = sorted((k[3] for k in self.results
                                if k[:3] == (job, layout, size) and (k[3] == MODULE or k[3] in PEER_NAMES)),
                               key=lambda i: (i != MODULE, i))
                for impl in impls:
                    result = self.get(job, layout, size, impl)
                    name = f"module ({self.level_label(job, layout, size, MODULE)})" if impl == MODULE \
                        else PEER_NAMES.get(impl, impl)
                    shown = f"{number(result.per_second / 1e6)} M" if result else "—"
                    speed = module.per_second / result.per_second if module and result else None
                    lines.append(row([f"`{job}` {layout} {size}", name, shown,
                                      "—" if impl == MODULE else ratio(speed)]))
        return lines

    def reference_table(self):
        lines = header(["job", "data", "size", "implementation", "Mpx/s", "÷ memcpy"])
        for size in SIZES:
            for bytes_name in ("bytes1", "bytes4"):
                copy = self.get("memcpy", bytes_name, size, "memcpy")
                if copy:
                    pixel = "Index8 (1 byte a pixel)" if bytes_name == "bytes1" else "RGB32 (4 bytes a pixel)"
                    lines.append(row([f"memcpy, {pixel}", "—", size, "memcpy", mpx(copy), "1.00"]))
        for (job, layout, size, impl), result in sorted(self.results.items(), key=self.peer_order):
            if impl in PEER_NAMES and not job.startswith("sprite_"):
                lines.append(row([f"`{job}`", layout, size, PEER_NAMES[impl], mpx(result),
                                  ratio(self.time_over_memcpy(job, layout, size, impl))]))
        return lines

    @staticmethod
    def peer_order(item):
        job, layout, size, impl = item[0]
        return (job, layout, SIZES.index(size) if size in SIZES else 99, impl)

    def bar_table(self):
        lines = header(["loop", "case", "criterion", "measured", f"{BESIDE} measured", "at memcpy speed", "result"])
        loops = list(dict.fromkeys(c[0] for c in self.checks))

        def order(check):
            layout, size = check[1].split(", ")
            return loops.index(check[0]), SIZES.index(size) if size in SIZES else 99, layout

        for loop, case, criterion, shown, beside, ceiling, verdict in sorted(self.checks, key=order):
            lines.append(row([f"`{loop}`" if " " not in loop else loop, case, criterion, shown, beside, ceiling,
                              verdict]))
        lines.append("")
        lines.append(f"{self.holding()} of {len(self.checks)} checks hold at the level the renderer chose; "
                     f"{self.holding(beside=True)} at {BESIDE} (the column beside, measured in the same run, as an "
                     f"{BESIDE}-only machine would run). \"At memcpy speed\" is the speed-up over "
                     "the same peer that a writer exactly as fast as memcpy of the same destination bytes would "
                     "have. A writer moves at least the bytes memcpy moves (it reads the destination too), so a "
                     "speed-up bar well above that figure is out of reach on this machine.")
        return lines

    def holding(self, beside=False):
        if beside:
            return sum(1 for c in self.checks if c[4] != "—" and not c[4].endswith("(short)"))
        return sum(1 for c in self.checks if c[6] == "pass")

    def shortfalls(self):
        """One line per check that falls short or was not measured, then the
        count of those that hold."""
        self.run_checks()
        lines = [f"{loop} ({case}): {criterion}: {shown}" + (" (not measured)" if verdict == "not measured" else "")
                 for loop, case, criterion, shown, _, _, verdict in self.checks if verdict != "pass"]
        lines.append(f"{self.holding()} of {len(self.checks)} checks hold; {self.holding(beside=True)} at {BESIDE}")
        return "\n".join(lines) + "\n"

    def markdown(self):
        self.run_checks()
        out = ["Measured on:", ""] + self.machine()
        out += ["", "### Writers", ""] + self.writer_table()
        out += ["", "### Forwarders", ""] + self.forwarder_table()
        out += ["", "### 32 × 32 sprites", ""] + self.sprite_table()
        out += ["", "Where the time of one sprite goes (each part timed alone, per image):", ""]
        out += self.sprite_parts_table()
        out += ["", "### Mask builds", ""] + self.mask_build_table()
        out += ["", "### References", ""] + self.reference_table()
        out += ["", "### The bar", ""] + self.bar_table()
        return "\n".join(out) + "\n"


def replace_section(path, text, begin_marker=BEGIN, end_marker=END):
    with open(path, encoding="utf-8") as f:
        readme = f.read()
    begin, end = readme.find(begin_marker), readme.find(end_marker)
    if begin < 0 or end < begin:
        sys.exit(f"{path}: no section between {begin_marker} and {end_marker}")
    readme = readme[:begin + len(begin_marker)] + "\n" + text + readme[end:]
    with open(path, "w", encoding="utf-8") as f:
        f.write(readme)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", help="JSON written by tarnwick_bench --benchmark_out")
    parser.add_argument("--readme", help=f"Markdown file whose part between {BEGIN} and {END} is replaced")
    parser.add_argument("--out", help="Markdown file to write the tables to, in place of standard output")
    parser.add_argument("--short", action="store_true",
                        help='print only the checks that fall short, then "N of M checks hold"')
    args = parser.parse_args()
    context, results, spread = load(args.results)
    if not results:
        sys.exit(f"{args.results}: no benchmark results")
    report = Report(context, results, spread)
    if args.short:
        sys.stdout.write(report.shortfalls())
        return
    text = report.markdown()
    if args.readme:
        replace_section(args.readme, text)
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    if not (args.readme or args.out):
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
