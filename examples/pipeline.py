#!/usr/bin/env python3
"""A pipeline check of a cut list with the tcspace module: report the clips
longer than a limit, fix a mistyped reel name, and hand the list on as an
OpenTimelineIO file.

    pipeline.py LIST OUT.otio [--fps 25] [--longer-than 00:00:12:00] [--reel OLD=NEW ...]

From the build tree: PYTHONPATH=build/python examples/pipeline.py examples/programme.edl out.otio
"""
import argparse
import sys

import tcspace


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("list", help="the cut list (.edl or .otio)")
    parser.add_argument("output", help="the .otio file to write")
    parser.add_argument("--fps", default="25", help="the list's frame rate (default 25)")
    parser.add_argument("--longer-than", default="00:00:12:00",
                        help="report clips longer than this (timecode or frames)")
    parser.add_argument("--reel", action="append", default=[], metavar="OLD=NEW",
                        help="rename a reel (may be given more than once)")
    args = parser.parse_args(argv)

    try:
        timeline = tcspace.read(args.list, fps=args.fps)
    except tcspace.ReadError as e:
        print("cannot read the list: %s" % e, file=sys.stderr)
        return 2
    for line, text in timeline.notes:
        print("%s:%s: note: %s" % (args.list, line or "-", text), file=sys.stderr)

    limit = timeline.frame(args.longer_than)
    print("%s: %s" % (args.list, timeline.title or "(untitled)"))
    print("clips longer than %s:" % limit.tc)
    for event in timeline.events():
        if event.length > limit:
            print("  #%-4s %-10s %s-%s  %-8s %s" % (
                event.number or "-", ",".join(event.channels), event.record_in.tc,
                event.record_out.tc, event.reel, event.name))

    for fix in args.reel:
        old, _, new = fix.partition("=")
        count = timeline.rename_reel(old, new)
        print("reel %s -> %s: %d clip%s" % (old, new, count, "" if count == 1 else "s"))

    timeline.write(args.output)
    print("wrote %s" % args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
