#!/usr/bin/env python3
"""Prints the playout benchmark's results as a table, or writes it into
bench/README.md.

Reads the results file of tcs_playout_bench (one JSON object per scenario
and size): the lookups' latency while the worker ran the scenario, with the
targets (max <= 33 ms and p99.9 <= 5 ms in every scenario, p99.9 <= 50 us
when the worker idles) and PASS or MISS, the mismatches (lookups that found
what no state before or after the worker's call shows; must be 0) and what
the worker did.

Usage: playout_report.py RESULTS.jsonl [--readme README.md --machine TEXT]
"""

import json
import sys

from report import fmt_time, write_readme

ORDER = ["idle", "ripple", "ripple_1ms", "overwrite", "edl_write", "edl_write_snapshot",
         "otio_write", "edl_read", "walk"]
MAX_NS = 33e6
P999_NS = 5e6
IDLE_P999_NS = 50e3
BEGIN, END = "<!-- playout: begin -->", "<!-- playout: end -->"


def load(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line:
                rows.append(json.loads(line))
    rank = {name: i for i, name in enumerate(ORDER)}
    rows.sort(key=lambda r: (rank.get(r["scenario"], len(ORDER)), r["n"]))
    return rows


def table(rows):
    header = ["scenario", "n", "lookups", "p50", "p99", "p99.9", "target", "max", "target",
              "", "mismatches", "worker calls", "worker call mean / max", "missed frames"]
    lines = [header]
    for r in rows:
        p999_limit = IDLE_P999_NS if r["scenario"] == "idle" else P999_NS
        smoke = r.get("smoke")
        ok = r["p999_ns"] <= p999_limit and r["max_ns"] <= MAX_NS
        verdict = "" if smoke else ("PASS" if ok else "MISS")
        bad = r["mismatches"] + r["final_mismatches"] + r["worker_faults"]
        worker = ("n/a" if not r["worker_calls"] else
                  f"{fmt_time(r['worker_mean_ns'])} / {fmt_time(r['worker_max_ns'])}")
        lines.append([r["scenario"], f"{r['n']:,}", f"{r['lookups']:,}", fmt_time(r["p50_ns"]),
                      fmt_time(r["p99_ns"]), fmt_time(r["p999_ns"]), "<=" + fmt_time(p999_limit),
                      fmt_time(r["max_ns"]), "<=" + fmt_time(MAX_NS), verdict,
                      f"{bad}" + ("" if bad == 0 else " FAIL"), f"{r['worker_calls']:,}", worker,
                      f"{r['missed_ticks']:,}"])
    widths = [max(len(l[i]) for l in lines) for i in range(len(header))]
    return ["  ".join(c.ljust(w) for c, w in zip(l, widths)).rstrip() for l in lines]


def main(argv):
    args = argv[1:]
    if not args or args[0].startswith("-"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    rows = load(args[0])
    lines = table(rows)
    if rows:
        lines.append(f"lookup: {rows[0]['lookup']}, once every 1 ms; "
                     f"{rows[0]['channels']} channels of n clips")
    if "--readme" in args:
        machine = args[args.index("--machine") + 1] if "--machine" in args else ""
        write_readme(args[args.index("--readme") + 1], lines, machine, BEGIN, END)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
