#!/usr/bin/env python3
"""Prints the benchmark results as one table of ratios.

Reads the JSON files of Google Benchmark (--benchmark_format=json) written
by scripts/bench: lib.json (the library), bound.json (the lower bounds) and
peer.json (MLT's playlist). For each row and size it shows library time over
bound time and MLT time over library time, each with its target and PASS or
MISS, the allocations per operation, and the absolute times as context only:
the machine is shared, so only ratios taken in one run mean something.
A program or row that did not run shows "n/a".

Usage: report.py RESULTS_DIR
"""

import json
import os
import sys

SEARCHES = ["search_exact", "search_nearest", "search_next", "tcs_find", "translate"]
RIPPLES = ["ripple_insert_start", "ripple_delete_start", "ripple_insert_end", "ripple_delete_end"]
MULTI = ["mode_ripple_20ch_start", "mode_ripple_20ch_end"]
ROWS = (["build"] + SEARCHES + ["overwrite", "split"] + RIPPLES + MULTI
        + ["walk", "walk_20ch", "edl_write", "edl_read", "memory"])

# Rows measured against another row's bound or peer.
BOUND_OF = {"tcs_find": "search_exact", "translate": "search_exact"}
PEER_OF = {"tcs_find": "search_exact"}

# Targets: lib/bound at most, MLT/lib at least, by row and size.
BOUND_MAX = {**{r: {10000: 3.0, 100000: 5.0} for r in SEARCHES},
             **{r: {10000: 100.0} for r in RIPPLES}}
PEER_MIN = {**{r: {10000: 400.0} for r in SEARCHES},
            **{r: {10000: 50.0} for r in RIPPLES},
            "overwrite": {10000: 10000.0}}
# Rows that must not allocate: searches and edits that only move entries.
NO_ALLOC = set(SEARCHES + RIPPLES + MULTI)
ENTRY_BYTES_MAX = 4200.0

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(path):
    """Maps (row, n) to the benchmark record; empty when the file is unusable."""
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError):
        return {}
    rows = {}
    for bench in data.get("benchmarks", []):
        if bench.get("run_type") == "aggregate" or bench.get("error_occurred"):
            continue
        parts = bench.get("run_name", bench["name"]).split("/")
        sizes = [p for p in parts[1:] if p.isdigit()]
        if not sizes:
            continue
        bench["ns"] = float(bench["real_time"]) * UNIT_NS.get(bench.get("time_unit", "ns"), 1.0)
        rows[(parts[0], int(sizes[0]))] = bench
    return rows


def fmt_time(ns):
    if ns is None:
        return "n/a"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def fmt_ratio(x):
    if x is None:
        return "n/a"
    return f"{x:.3g}x" if x < 1000 else f"{x:,.0f}x"


def verdict(value, limit, at_most):
    if limit is None:
        return "", ""
    sign = "<=" if at_most else ">="
    target = f"{sign}{limit:g}"
    if value is None:
        return target, "n/a"
    ok = value <= limit if at_most else value >= limit
    return target, "PASS" if ok else "MISS"


def counter(bench, name):
    if bench is None or name not in bench:
        return None
    value = float(bench[name])
    return None if value < 0 else value


def line_for(row, n, lib, bound, peer):
    l = lib.get((row, n))
    b = bound.get((BOUND_OF.get(row, row), n))
    p = peer.get((PEER_OF.get(row, row), n))
    lib_ns = l["ns"] if l else None
    vs_bound = lib_ns / b["ns"] if l and b and b["ns"] > 0 else None
    vs_peer = p["ns"] / lib_ns if l and p and lib_ns > 0 else None
    bound_target, bound_ok = verdict(vs_bound, BOUND_MAX.get(row, {}).get(n), True)
    peer_target, peer_ok = verdict(vs_peer, PEER_MIN.get(row, {}).get(n), False)
    allocs = counter(l, "allocs")
    alloc_target, alloc_ok = verdict(allocs, 0.0 if row in NO_ALLOC else None, True)
    alloc_text = "n/a" if allocs is None else f"{allocs:.3g}"

    context = [f"lib {fmt_time(lib_ns)}"]
    if b:
        context.append(f"bound {fmt_time(b['ns'])}")
    if p:
        context.append(f"MLT {fmt_time(p['ns'])}")
    if row in ("build",):
        for who, rec in (("lib", l), ("MLT", p)):
            per_clip = counter(rec, "bytes_per_clip")
            if per_clip is not None:
                context.append(f"{who} {per_clip:,.0f} B/clip")
    if row in ("walk", "walk_20ch"):
        context = [f"lib {fmt_time(lib_ns)}/clip"] + ([f"MLT {fmt_time(p['ns'])}/clip"] if p else [])
    if row in ("edl_write", "edl_read") and lib_ns:
        context.append(f"{n / (lib_ns / 1e9):,.0f} lines/s")
    if row == "memory":
        per_entry = counter(l, "bytes_per_entry")
        alloc_target, alloc_ok = verdict(per_entry, ENTRY_BYTES_MAX, True)
        alloc_text = "n/a" if per_entry is None else f"{per_entry:,.0f} B"
        context = ["bytes per lookup entry"]
        vs_bound = vs_peer = None
    has_bound = (BOUND_OF.get(row, row), n) in bound
    return [row, f"{n:,}",
            fmt_ratio(vs_bound) if (l or has_bound) else "n/a", bound_target, bound_ok,
            fmt_ratio(vs_peer), peer_target, peer_ok,
            alloc_text, alloc_target, alloc_ok,
            ", ".join(context)]


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    results = argv[1]
    lib = load(os.path.join(results, "lib.json"))
    bound = load(os.path.join(results, "bound.json"))
    peer = load(os.path.join(results, "peer.json"))
    sizes = sorted({n for (_, n) in list(lib) + list(bound) + list(peer)})
    header = ["row", "n", "lib/bound", "target", "", "MLT/lib", "target", "",
              "allocs", "target", "", "context (absolute, noisy)"]
    table = [header]
    for row in ROWS:
        for n in sizes:
            keys = [(row, n), (BOUND_OF.get(row, row), n), (PEER_OF.get(row, row), n)]
            if any(key in rows for key, rows in zip(keys, (lib, bound, peer))):
                table.append(line_for(row, n, lib, bound, peer))
    widths = [max(len(r[i]) for r in table) for i in range(len(header))]
    for r in table:
        print("  ".join(cell.ljust(w) for cell, w in zip(r, widths)).rstrip())
    missing = [name for name, rows in (("lib", lib), ("bound", bound), ("MLT peer", peer)) if not rows]
    if missing:
        print(f"\nNo results from: {', '.join(missing)} (their columns show n/a).")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
