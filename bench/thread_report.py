#!/usr/bin/env python3
"""Turns the thread benchmarks of tarnwick_bench (job/data/size/threads_N)
into the scaling tables of bench/README.md.

    bench/thread_report.py RESULTS.json                  # print the tables
    bench/thread_report.py RESULTS.json --readme FILE    # replace FILE's thread section

Figures are the medians of the repetitions, as in bench/report.py: the time
of each writer at 1, 2, 4 and 8 threads, its speed-up over one thread, and
its time over a memcpy of the same rows split into the same bands on as
many threads; then where banding begins to pay, and the bar.
"""

import argparse
import re
import sys

from report import Report, header, load, ratio, replace_section, row

BEGIN = "<!-- threads:begin -->"
END = "<!-- threads:end -->"
JOBS = [("write_rgb32", "mixed"), ("write_rgb32", "opaque"), ("write_rgb32_masked", "mixed"),
        ("write_index8", "scattered"), ("write_index8_masked", "scattered")]
LARGE = "4096x4096"


def threads_of(impl):
    match = re.fullmatch(r"threads_(\d+)", impl)
    return int(match.group(1)) if match else None


class Thread_Report:
    def __init__(self, context, results, spread):
        self.base = Report(context, results, spread)
        self.results = results
        self.counts = sorted({threads_of(k[3]) for k in results if threads_of(k[3])})
        self.sizes = sorted({k[2] for k in results if threads_of(k[3])},
                            key=lambda s: tuple(int(x) for x in s.split("x"))[::-1])
        self.checks = []

    def get(self, job, layout, size, threads):
        result = self.results.get((job, layout, size, f"threads_{threads}"))
        return result if result and not result.error else None

    def copy(self, job, size, threads):
        return self.get("memcpy", "bytes1" if "index8" in job else "bytes4", size, threads)

    def speedup(self, job, layout, size, threads):
        one, many = self.get(job, layout, size, 1), self.get(job, layout, size, threads)
        return one.seconds / many.seconds if one and many else None

    def over_copy(self, job, layout, size, threads):
        mine, copy = self.get(job, layout, size, threads), self.copy(job, size, threads)
        return mine.seconds / copy.seconds if mine and copy else None

    def scaling_table(self):
        cells = ["writer", "data"]
        for n in self.counts:
            cells += [f"{n} ms", f"{n} × 1 thread", f"{n} ÷ memcpy"]
        lines = header(cells)
        for job, layout in JOBS + [("memcpy", "bytes4"), ("memcpy", "bytes1")]:
            out = [f"`{job}`", layout]
            for n in self.counts:
                result = self.get(job, layout, LARGE, n)
                out += [f"{result.seconds * 1e3:.2f}" if result else "—",
                        ratio(self.speedup(job, layout, LARGE, n)),
                        ratio(self.over_copy(job, layout, LARGE, n)) if job != "memcpy" else "—"]
            lines.append(row(out))
        return lines

    def threshold_table(self):
        """Speed-up over one thread at each size: where banding starts to pay."""
        many = [n for n in self.counts if n > 1]
        cells = ["writer", "data", "size", "MiB written", "1 thread µs"] + [f"{n} × 1 thread" for n in many]
        lines = header(cells)
        for job, layout in JOBS:
            for size in self.sizes:
                one = self.get(job, layout, size, 1)
                width, height = (int(x) for x in size.split("x"))
                mib = width * height * (1 if "index8" in job else 4) / (1 << 20)
                lines.append(row([f"`{job}`", layout, size, f"{mib:.1f}", f"{one.seconds * 1e6:.0f}" if one else "—"] +
                                 [ratio(self.speedup(job, layout, size, n)) for n in many]))
        return lines

    def check(self, case, criterion, value, limit, at_most):
        if value is None:
            verdict, shown = "not measured", "—"
        else:
            verdict = "pass" if (value <= limit if at_most else value >= limit) else "**short**"
            shown = f"{value:.2f}" if at_most else f"{value:.2f}×"
        self.checks.append(row([case, criterion, shown, verdict]))

    def bar_table(self):
        for job, layout in JOBS[:3]:
            self.check(f"`{job}` {layout}, {LARGE}, 4 threads", "≥ 1.8× one thread",
                       self.speedup(job, layout, LARGE, 4), 1.8, False)
        for job, layout in JOBS[:3]:
            self.check(f"`{job}` {layout}, {LARGE}, 8 threads", "time ÷ 8-thread memcpy ≤ 1.3",
                       self.over_copy(job, layout, LARGE, 8), 1.3, True)
        return header(["case", "criterion", "measured", "result"]) + self.checks

    def markdown(self):
        out = ["Measured on (a shared machine, busy with other work while this ran):", ""] + self.base.machine()
        out += ["", f"#### {LARGE}", ""] + self.scaling_table()
        out += ["", "#### Where banding begins to pay", ""] + self.threshold_table()
        out += ["", "#### The bar", ""] + self.bar_table()
        return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", help="JSON written by tarnwick_bench --benchmark_out")
    parser.add_argument("--readme", help=f"Markdown file whose part between {BEGIN} and {END} is replaced")
    args = parser.parse_args()
    context, results, spread = load(args.results)
    if not any(threads_of(k[3]) for k in results):
        sys.exit(f"{args.results}: no thread benchmark results")
    text = Thread_Report(context, results, spread).markdown()
    if args.readme:
        replace_section(args.readme, text, BEGIN, END)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
