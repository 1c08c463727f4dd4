#!/usr/bin/env python3
"""Times the tcs tool on long lists and appends its rows to a results file.

Writes CMX 3600 lists of 10^4 and 10^5 events (V, A, A2 and AA/V events in
turn, named, reels R00000-R00999, lengths 10 to 99 frames, one after the
other from 01:00:00:00), then runs `tcs show LIST` and `tcs edit LIST -o OUT
extract IN OUT` (a ripple delete) on each, round by round (every command once per
round), and appends one JSON object per row and size, as the benchmark
program writes them: median wall time and median peak memory (max RSS).
With --floor TCS_BENCH each round also runs `tcs_bench --lay-floor CLIPS`,
which allocates and fills the records of as many clips as the list lays
(the bound: the memory work no run of the tool can avoid), and the rows
get the median of the per-round ratios of tool over bound.

Usage: tool_rows.py TCS RESULTS.jsonl [--smoke] [--rounds N] [--floor TCS_BENCH]
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = [10000, 100000]


def timecode(frames):
    return "%02d:%02d:%02d:%02d" % (frames // 108000, frames // 1800 % 60, frames // 30 % 60,
                                    frames % 30)


CHANNELS = ["V", "A", "A2", "AA/V"]


def clips_laid(n):
    """Clips a read of the list lays: one per channel of each event."""
    return sum(3 if CHANNELS[i % 4] == "AA/V" else 1 for i in range(n))


def write_list(n, path):
    lines = ["TITLE: SCALE %d" % n, "FCM: NON-DROP FRAME", ""]
    rec, src = 108000, 0
    channels = CHANNELS
    for i in range(n):
        length = 10 + (i * 7919) % 90
        lines.append("%03d  %-8s %-5s C        %s %s %s %s" % (
            i % 999 + 1, "R%05d" % (i % 1000), channels[i % 4], timecode(src),
            timecode(src + length), timecode(rec), timecode(rec + length)))
        lines.append("* FROM CLIP NAME: clip %d" % i)
        src += length
        rec += length
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def run_once(argv):
    """Wall seconds and peak memory (KB) of one run; fails on a nonzero exit."""
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.monotonic() - t0
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if proc.returncode != 0:
        raise SystemExit("%s failed (%d): %s" % (" ".join(argv), proc.returncode, err))
    return seconds, usage.ru_maxrss


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    smoke = "--smoke" in argv
    rounds = 1 if smoke else 3
    if "--rounds" in argv:
        rounds = int(argv[argv.index("--rounds") + 1])
        args = [a for a in args if a != str(rounds)]
    floor = None
    if "--floor" in argv:
        floor = argv[argv.index("--floor") + 1]
        args = [a for a in args if a != floor]
    if len(args) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    tcs, results = args
    sizes = SIZES[:1] if smoke else SIZES
    with tempfile.TemporaryDirectory(prefix="tcs_bench_tool_") as work:
        commands = []
        for n in sizes:
            path = os.path.join(work, "list_%d.edl" % n)
            write_list(n, path)
            out = os.path.join(work, "out_%d.edl" % n)
            commands.append(("tcs_show", n, [tcs, "show", path]))
            commands.append(("tcs_edit", n, [tcs, "edit", path, "-o", out, "extract",
                                             "01:00:00:00", "01:00:10:00"]))
            if floor:
                commands.append(("floor", n, [floor, "--lay-floor", str(clips_laid(n))]))
        samples = {(row, n): [] for row, n, _ in commands}
        for r in range(rounds):
            # Rotated each round, so that no command always runs first.
            shift = r % len(commands)
            for row, n, command in commands[shift:] + commands[:shift]:
                samples[(row, n)].append(run_once(command))
            print("  tool rows: round %d of %d done" % (r + 1, rounds), file=sys.stderr)
    with open(results, "a", encoding="utf-8") as f:
        for (row, n), runs in samples.items():
            if row == "floor":
                continue
            subjects = {"lib": {"ns": statistics.median(s for s, _ in runs) * 1e9,
                                "max_rss_kb": statistics.median(m for _, m in runs)}}
            ratio = None
            bound = samples.get(("floor", n))
            if bound:
                subjects["bound"] = {"ns": statistics.median(s for s, _ in bound) * 1e9}
                ratio = statistics.median(s / b for (s, _), (b, _) in zip(runs, bound))
            record = {"row": row, "n": n, "rounds": rounds, "smoke": smoke,
                      "subjects": subjects, "lib_over_bound": ratio, "peer_over_lib": None}
            f.write(json.dumps(record) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
