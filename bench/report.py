#!/usr/bin/env python3
"""Prints the benchmark results as one table of ratios, or writes it into
bench/README.md.

Reads the results file that tcs_bench and tool_rows.py write (one JSON
object per row and size). Each comparison ran its subjects (the lower bound,
the library, MLT's playlist as the peer) interleaved round by round in one
process, so the ratios shown are medians of the per-round ratios and hold on
a busy machine; absolute times are context only. For each row it shows
library over bound and peer over library with their targets and PASS or
MISS, the allocations per operation, and the row's own counters.

Usage: report.py RESULTS.jsonl [--readme README.md --machine TEXT]
"""

import json
import re
import sys

SEARCHES = ["search_exact", "search_nearest", "search_next", "tcs_find", "translate"]
EDITED = ["search_exact_edited", "search_nearest_edited", "search_next_edited"]
RIPPLES = ["ripple_insert_start", "ripple_delete_start", "ripple_insert_end", "ripple_delete_end"]
MULTI = ["mode_ripple_20ch_start", "mode_ripple_20ch_end"]
ROWS = (["build", "memory"] + SEARCHES + RIPPLES + ["walk", "overwrite", "split"] + EDITED
        + ["ripple_delete_start_edited"] + MULTI
        + ["walk_20ch", "edl_write", "edl_write_snapshot", "edl_read", "tcs_show", "tcs_edit"])

# lib/bound at most. The search bound is a binary search plus the copy of
# one 4,128-byte record, the least the search contract allows.
BOUND_MAX = {**{r: {10000: 2.0, 100000: 4.0} for r in SEARCHES + EDITED},
             "ripple_insert_start": {10000: 300.0}, "ripple_delete_start": {10000: 300.0},
             "ripple_delete_start_edited": {10000: 300.0},
             "ripple_insert_end": {10000: 100.0}, "ripple_delete_end": {10000: 100.0}}
# peer/lib at least.
PEER_MIN = {**{r: {10000: 400.0} for r in SEARCHES},
            **{r: {10000: 50.0} for r in RIPPLES},
            "overwrite": {10000: 10000.0}}
# Absolute time per operation at most, in ns: a third of the walk step
# measured before the walk stopped copying every entry it searched (4.2 us
# and 2.4 us per step on one channel, 16 us on 20), and the list and tool
# targets.
TIME_MAX = {"walk": {10000: 1400.0, 100000: 800.0},
            "walk_20ch": {10000: 5300.0, 100000: 5300.0},
            "edl_write": {100000: 0.3e9}, "edl_read": {100000: 0.3e9},
            "tcs_show": {100000: 1.0e9}}
# Rows that must not allocate: searches, walk steps and ripple moves.
NO_ALLOC = set(SEARCHES + EDITED + RIPPLES + MULTI
               + ["ripple_delete_start_edited", "walk", "walk_20ch"])
ENTRY_BYTES_MAX = 4200.0
# tcs show from 10^4 to 10^5 events grows at most this much.
SHOW_GROWTH_MAX = 11.0


def load(path):
    rows = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line:
                record = json.loads(line)
                rows[(record["row"], record["n"])] = record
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
    target = f"{'<=' if at_most else '>='}{limit:g}"
    if value is None:
        return target, "n/a"
    ok = value <= limit if at_most else value >= limit
    return target, "PASS" if ok else "MISS"


def subject(record, who):
    return (record or {}).get("subjects", {}).get(who)


def line_for(row, n, rec, rows):
    lib, bound, peer = subject(rec, "lib"), subject(rec, "bound"), subject(rec, "peer")
    lib_ns = lib["ns"] if lib else None
    vs_bound = rec.get("lib_over_bound")
    vs_peer = rec.get("peer_over_lib")
    b_target, b_ok = verdict(vs_bound, BOUND_MAX.get(row, {}).get(n), True)
    p_target, p_ok = verdict(vs_peer, PEER_MIN.get(row, {}).get(n), False)
    allocs = lib.get("allocs") if lib else None
    a_target, a_ok = verdict(allocs, 0.0 if row in NO_ALLOC else None, True)
    a_text = "n/a" if allocs is None else f"{allocs:.3g}"
    t_target, t_ok = verdict(lib_ns, TIME_MAX.get(row, {}).get(n), True)
    if t_target:
        t_target = "<=" + fmt_time(TIME_MAX[row][n])

    context = [f"lib {fmt_time(lib_ns)}"]
    if bound:
        context.append(f"bound {fmt_time(bound['ns'])}")
    if peer:
        context.append(f"MLT {fmt_time(peer['ns'])}")
    if row == "build" and lib and lib.get("allocs_per_clip") is not None:
        a_text = f"{lib['allocs_per_clip']:.3g}/clip"
    if row == "build":
        for who, s in (("lib", lib), ("MLT", peer)):
            if s and s.get("bytes_per_clip") is not None:
                context.append(f"{who} {s['bytes_per_clip']:,.0f} B/clip")
    if row == "memory" and lib:
        a_target, a_ok = verdict(lib.get("bytes_per_entry"), ENTRY_BYTES_MAX, True)
        a_text = f"{lib.get('bytes_per_entry', 0):,.0f} B/entry"
        context = [f"{lib.get('bytes_per_clip', 0):,.0f} B per clip of the whole space"]
    if row in ("edl_write", "edl_write_snapshot", "edl_read") and lib_ns:
        context.append(f"{n / (lib_ns / 1e9):,.0f} lines/s")
    if row == "edl_write_snapshot" and lib_ns:
        context.append(f"lock held {fmt_time(lib_ns * 10000 / n)} per 10^4 events")
    if row in ("tcs_show", "tcs_edit") and lib:
        context.append(f"{lib.get('max_rss_kb', 0) / 1024:,.0f} MB")
        small = subject(rows.get((row, 10000)), "lib")
        if n == 100000 and small:
            growth = lib_ns / small["ns"]
            g_target, g_ok = verdict(growth, SHOW_GROWTH_MAX if row == "tcs_show" else None, True)
            context.append(f"growth from 10^4 {growth:.3g}x" + (f" ({g_target} {g_ok})" if g_ok else ""))
    if row in ("walk", "walk_20ch"):
        context[0] = f"lib {fmt_time(lib_ns)}/step"
    return [row, f"{n:,}",
            fmt_ratio(vs_bound), b_target, b_ok,
            fmt_ratio(vs_peer), p_target, p_ok,
            fmt_time(lib_ns) if t_target else "", t_target, t_ok,
            a_text, a_target, a_ok,
            ", ".join(context)]


HEADER = ["row", "n", "lib/bound", "target", "", "MLT/lib", "target", "",
          "time", "target", "", "allocs", "target", "", "context (absolute, noisy)"]


def table(rows):
    lines = [HEADER]
    sizes = sorted({n for (_, n) in rows})
    for row in ROWS:
        for n in sizes:
            if (row, n) in rows:
                lines.append(line_for(row, n, rows[(row, n)], rows))
    # Drop columns that are empty in every line but the header.
    keep = [i for i in range(len(HEADER)) if any(l[i] for l in lines[1:]) or i < 2]
    lines = [[l[i] for i in keep] for l in lines]
    widths = [max(len(l[i]) for l in lines) for i in range(len(keep))]
    return ["  ".join(c.ljust(w) for c, w in zip(l, widths)).rstrip() for l in lines]


def write_readme(path, text_lines, machine, begin="<!-- results: begin -->",
                 end="<!-- results: end -->"):
    """Writes the machine line and the table between the markers."""
    with open(path, encoding="utf-8") as f:
        readme = f.read()
    block = (begin + "\n\n" + machine.strip() + "\n\n" +
             "\n".join("    " + l for l in text_lines) + "\n\n" + end)
    if begin in readme and end in readme:
        readme = re.sub(re.escape(begin) + ".*?" + re.escape(end), lambda _: block, readme,
                        flags=re.S)
    else:
        readme = readme.rstrip() + "\n\n" + block + "\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(readme)


def main(argv):
    args = argv[1:]
    if not args or args[0].startswith("-"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    rows = load(args[0])
    lines = table(rows)
    if "--readme" in args:
        machine = args[args.index("--machine") + 1] if "--machine" in args else ""
        write_readme(args[args.index("--readme") + 1], lines, machine)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
