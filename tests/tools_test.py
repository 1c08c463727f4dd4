#!/usr/bin/env python3
"""End-to-end tests of the tcs tool on small fixture EDLs.

    tools_test.py TCS_BINARY DATA_DIR [unittest names...]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

TCS = ""
DATA = ""
PROGRAMME_DIR = ""
SVG = "{http://www.w3.org/2000/svg}"


def run(*args, cwd=None):
    return subprocess.run([TCS, *args], cwd=cwd or DATA, capture_output=True, text=True)


def show_json(path, cwd=None):
    r = run("show", "--json", path, cwd=cwd)
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout)


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tcs-test-")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def path(self, name):
        return os.path.join(self.tmp, name)


class ShowTest(unittest.TestCase):
    def test_table_and_json_match_the_expected_output(self):
        for args, expected in [(["show", "small.edl"], "small.show.txt"),
                               (["show", "--json", "small.edl"], "small.show.json")]:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(os.path.join(DATA, expected), encoding="utf-8") as f:
                    self.assertEqual(r.stdout, f.read())

    def test_json_is_valid_and_names_every_event(self):
        doc = show_json("small.edl")
        self.assertEqual(doc["fps"], 30)
        kinds = [c["transition"]["kind"] for c in doc["clips"]]
        self.assertEqual(kinds.count("dissolve"), 1)
        self.assertEqual(kinds.count("wipe"), 1)
        self.assertEqual(doc["clips"][3]["comment"], 'check "levels"')


    def test_events_carry_the_lists_own_numbers_and_lanes(self):
        programme = os.path.join(PROGRAMME_DIR, "programme.edl")
        clips = show_json(programme)["clips"]
        # 23 events; the music of events 003/004 and 014/015 is one clip on
        # A3 and A4, shown once under the first number; event 018/019 is one
        # clip of different lengths on V1 and A1-A2.
        numbers = [n for n in range(1, 24) if n not in (4, 15)]
        self.assertEqual(sorted({c["event"] for c in clips}), numbers)
        self.assertEqual([c["channels"] for c in clips if c["event"] == 3], [["A3", "A4"]])
        self.assertEqual([c["channels"] for c in clips if c["event"] in (18, 19)],
                         [["V1"], ["A1", "A2"]])
        r = run("show", programme)
        self.assertIn("21 events, 21 clips, 30 fps", r.stdout)
        self.assertRegex(r.stdout, r"\n11 +V1,A1,A2 +01:00:40:00  01:00:52:00 ")

    # The list numbers its events 10, 20, 30: shown as the list numbers them.
    def test_numbers_that_are_not_the_places_in_the_list(self):
        self.assertEqual([c["event"] for c in show_json("numbered.edl")["clips"]], [10, 20, 30])

    def test_frame_rates_by_name(self):
        # (--fps, FCM line, the frame of 01:00:00:00, drop-frame)
        cases = [("23.976", "NON-DROP FRAME", 86400, False), ("24", "NON-DROP FRAME", 86400, False),
                 ("25", "NON-DROP FRAME", 90000, False), ("29.97", None, 107892, True),
                 ("29.97", "NON-DROP FRAME", 108000, False), ("30", "DROP FRAME", 107892, True),
                 ("30", None, 108000, False), ("50", "NON-DROP FRAME", 180000, False),
                 ("59.94", "NON-DROP FRAME", 216000, False), ("60", None, 216000, False)]
        with tempfile.TemporaryDirectory() as tmp:
            for fps, fcm, frame, drop in cases:
                with self.subTest(fps=fps, fcm=fcm):
                    edl = os.path.join(tmp, "rate.edl")
                    sep = ";" if drop else ":"
                    with open(edl, "w") as f:
                        f.write("TITLE: RATE\n" + (f"FCM: {fcm}\n" if fcm else "") + "\n")
                        f.write(f"001  AAA      V     C        00:00:00:00 00:00:01:00 "
                                f"01:00:00{sep}00 01:00:01{sep}00\n")
                    r = run("show", "--json", "--fps", fps, edl)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    doc = json.loads(r.stdout)
                    self.assertEqual((doc["fps"], doc["dropFrame"]), (float(fps), drop))
                    self.assertEqual(doc["clips"][0]["recordInFrame"], frame)


class AtTest(unittest.TestCase):
    # (timecode, channel, find, name or None, source frame or None)
    CASES = [
        ("01:00:05:00", "V1", "exact", "Interview", 1830),
        ("108150", "V1", "exact", "Interview", 1830),  # a plain frame number
        ("01:00:02:00", "V2", "exact", "Caption", 30),
        ("01:00:05:00", "a1", "exact", "Room tone", 150),
        ("01:00:20:00", "V1", "exact", None, None),
        ("01:00:20:00", "V1", "prev", "Closing", None),
        ("01:00:20:00", "V1", "nearest", "Closing", None),
        ("01:00:20:00", "V1", "next", None, None),
        ("01:00:00:10", "V2", "next", "Caption", None),
        # Before the first clip there is nothing previous, even though the
        # library's search falls back to the clip after the frame.
        ("01:00:00:10", "V2", "prev", None, None),
        ("00:59:59:00", "V1", "prev", None, None),
        ("01:00:20:00", "A1", "next", None, None),
    ]

    def test_clip_and_source_frame(self):
        for tc, channel, find, name, source in self.CASES:
            with self.subTest(tc=tc, channel=channel, find=find):
                r = run("at", "small.edl", tc, "--channel", channel, "--find", find, "--json")
                self.assertEqual(r.returncode, 0, r.stderr)
                doc = json.loads(r.stdout)
                self.assertEqual(doc["found"], name is not None)
                if name is not None:
                    self.assertEqual(doc["clip"]["name"], name)
                    self.assertEqual(doc["covers"], source is not None)
                    self.assertEqual(doc.get("sourceFrameNumber"), source)

    def test_text_output_names_the_source_timecode(self):
        r = run("at", "small.edl", "01:00:05:00")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('"Interview"', r.stdout)
        self.assertIn("source frame 00:01:01:00 (frame 1830)", r.stdout)

    def test_a_miss_says_which_side_is_empty(self):
        for find, text in [("prev", "no clip before this frame"), ("next", "no clip after this frame"),
                           ("exact", "no clip covers this frame")]:
            with self.subTest(find=find):
                tc = "00:59:59:00" if find == "prev" else "01:00:20:00"
                r = run("at", "small.edl", tc, "--find", find)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(text, r.stdout)


class RecordTest(TempDirTest):
    """tcs record: one raw mode record, as a host sends it."""

    def v1(self, path):
        return [(c["recordInFrame"], c["recordOutFrame"], c["sourceInFrame"], c["name"])
                for c in show_json(path)["clips"] if "V1" in c["channels"]]

    # (record arguments, the V1 clips after it: record in, record out, source in, name)
    CASES = [
        (["--command", "9", "--flags", "masks,in,out,ripple", "--in", "01:00:05:00",
          "--out", "01:00:06:00", "--masks", "0x1,0"],
         [(108000, 108120, 300, "Opening"), (108120, 108150, 1800, "Interview"),
          (108150, 108270, 1860, "Interview"), (108270, 108420, 3600, "Closing")]),
        (["--command", "9", "--flags", "0x520", "--in", "01:00:05:00", "--out", "01:00:06:00",
          "--masks", "1,0"],
         [(108000, 108120, 300, "Opening"), (108120, 108150, 1800, "Interview"),
          (108180, 108300, 1860, "Interview"), (108300, 108450, 3600, "Closing")]),
        # The library's ripple insert opens one frame more than its stretch.
        (["--command", "7", "--flags", "masks,in,out,ripple", "--in", "01:00:04:00",
          "--out", "01:00:05:00", "--masks", "0x1,0x0"],
         [(108000, 108120, 300, "Opening"), (108151, 108331, 1800, "Interview"),
          (108331, 108481, 3600, "Closing")]),
        (["--command", "8", "--flags", "masks,in,out,ripple", "--in", "01:00:00:00",
          "--out", "01:00:04:00", "--masks", "0x1,0x0"],
         [(108000, 108180, 1800, "Interview"), (108180, 108330, 3600, "Closing")]),
        (["--command", "10", "--flags", "masks,in,out", "--position", "01:00:10:00",
          "--in", "00:02:01:00", "--out", "00:02:03:00", "--masks", "0x1,0x0"],
         [(108000, 108120, 300, "Opening"), (108120, 108300, 1800, "Interview"),
          (108330, 108390, 3630, "Closing")]),  # the start follows the new in-point
        (["--command", "10", "--flags", "masks,position", "--position", "01:00:10:00",
          "--in", "01:00:20:00", "--masks", "0x1,0x0"],
         [(108000, 108120, 300, "Opening"), (108120, 108300, 1800, "Interview"),
          (108600, 108750, 3600, "Closing")]),
    ]

    def test_records_reach_the_library_unchanged(self):
        for args, expected in self.CASES:
            with self.subTest(args=args):
                out = self.path("out.edl")
                r = run("record", "small.edl", "-o", out, *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.v1(out), expected)

    def test_prints_the_record_that_comes_back(self):
        # A get of the clip's name at a frame: the library writes the text
        # and the result fields back into the record.
        r = run("record", "small.edl", "--command", "14", "--query", "97", "--sub-code", "16",
                "--position", "01:00:05:00")
        self.assertEqual(r.returncode, 0, r.stderr)
        fields = dict(line.split(None, 1) for line in r.stdout.splitlines() if line.strip())
        self.assertEqual(fields["result"], "0x0001A676")  # the frame asked for, 108150
        self.assertEqual(fields["text"], '"Interview"')
        self.assertTrue(fields["position"].startswith("1 "))
        self.assertIn("text", fields["modeFlags"])
        self.assertEqual(os.listdir(self.tmp), [])

    def test_a_refused_record_is_named_and_writes_nothing(self):
        out = self.path("out.edl")
        r = run("record", "small.edl", "-o", out, "--command", "9", "--in", "0", "--out", "10")
        self.assertEqual(r.returncode, 2)
        # Codes stand after their names.
        self.assertIn("result     TCSERR_BAD_PARAMETER (0xA8087013)", r.stdout)
        self.assertIn("record: the library refused it: the fields the command needs are missing "
                      "or invalid (TCSERR_BAD_PARAMETER, 0xA8087013); check --flags", r.stderr)
        self.assertFalse(os.path.exists(out))


CHANNELS = [f"V{i}" for i in range(1, 5)] + [f"A{i}" for i in range(1, 17)]


def frame_map(path):
    """For every channel and frame: the reel, name and source frame that plays there."""
    frames = {}
    for c in show_json(path)["clips"]:
        for ch in c["channels"]:
            lane = frames.setdefault(ch, {})
            for f in range(c["recordInFrame"], c["recordOutFrame"]):
                assert f not in lane, f"{path}: two clips at frame {f} on {ch}"
                lane[f] = (c["reel"], c["name"], c["sourceInFrame"] + f - c["recordInFrame"])
    return frames


class FrameModel:
    """What each edit does to one channel's frames, from the edit's definition alone."""

    def __init__(self, fps=30):
        self.fps = fps

    def frame(self, text):
        if text.isdigit():
            return int(text)
        h, m, s, f = (int(x) for x in text.replace(";", ":").split(":"))
        return ((h * 60 + m) * 60 + s) * self.fps + f

    @staticmethod
    def clip(lane, f):
        """The run of frames around f that plays one piece of source without a break."""
        if f not in lane:
            return None
        reel, name, _ = lane[f]
        same = lambda a, b: a in lane and lane[a][:2] == (reel, name) and lane[a][2] == lane[b][2] + (a - b)
        s, e = f, f + 1
        while same(s - 1, s):
            s -= 1
        while same(e, e - 1):
            e += 1
        return s, e

    @staticmethod
    def shifted(lane, at, by):
        return {(f + by if f >= at else f): v for f, v in lane.items()}

    @staticmethod
    def without(lane, a, b):
        return {f: v for f, v in lane.items() if not a <= f < b}

    @staticmethod
    def fill(lane, a, b, reel, name, src):
        lane = dict(lane)
        for f in range(a, b):
            lane[f] = (reel, name, src + f - a)
        return lane

    def apply(self, lane, words, ripple=False, overwrite=False, name=""):
        verb, args = words[0], words[1:]
        fr = self.frame
        if verb in ("lift", "extract", "gap"):
            a, b = fr(args[0]), fr(args[1])
            if verb == "gap":
                return self.shifted(lane, a, b - a)
            lane = self.without(lane, a, b)
            return self.shifted(lane, b, a - b) if verb == "extract" else lane
        if verb in ("overwrite", "splice"):
            at, src, out = fr(args[0]), fr(args[2]), fr(args[3])
            if verb == "splice":
                lane = self.shifted(lane, at, out - src)
            return self.fill(lane, at, at + out - src, args[1], name, src)
        at = fr(args[0])
        if verb == "roll":
            for cut in (at, at + 1):
                if cut in lane and cut - 1 in lane and self.clip(lane, cut)[0] == cut:
                    break
            else:
                return lane
            new = fr(args[1])
            reel, nm, src = lane[cut - 1] if new > cut else lane[cut]
            if new > cut:
                return self.fill(lane, cut, new, reel, nm, src + 1)
            return self.fill(lane, new, cut, reel, nm, src - (cut - new))
        found = self.clip(lane, at)
        if not found:
            return lane
        s, e = found
        reel, nm, src = lane[s]
        if verb == "trim-in":
            new = fr(args[1])
            if ripple:
                if new > s:  # the head loses frames; everything after moves up
                    return self.shifted(self.without(lane, s, new), new, s - new)
                return self.fill(self.shifted(lane, e, s - new), s, e + s - new, reel, nm, src - (s - new))
            if new > s:
                return self.without(lane, s, new)
            return self.fill(lane, new, s, reel, nm, src - (s - new))
        if verb == "trim-out":
            new = fr(args[1])
            if new < e:
                lane = self.without(lane, new, e)
                return self.shifted(lane, e, new - e) if ripple else lane
            if ripple:
                lane = self.shifted(lane, e, new - e)
            return self.fill(lane, e, new, reel, nm, src + (e - s))
        if verb == "slip":
            return self.fill(lane, s, e, reel, nm, src + int(args[1]))
        if verb == "slide":
            by = int(args[1])
            prev = lane.get(s - 1)
            nxt = lane.get(e)
            lane = self.without(lane, s, e)
            if by > 0:
                lane = self.without(lane, s, s + by)
                if prev:
                    lane = self.fill(lane, s, s + by, prev[0], prev[1], prev[2] + 1)
            else:
                lane = self.without(lane, e + by, e)
                if nxt:
                    lane = self.fill(lane, e + by, e, nxt[0], nxt[1], nxt[2] + by)
            return self.fill(lane, s + by, e + by, reel, nm, src)
        if verb == "move":
            new = fr(args[1])
            return self.fill(self.without(lane, s, e), new, new + e - s, reel, nm, src)
        raise AssertionError("no model for " + verb)

    def default_channels(self, before, words, events):
        """The channels an edit without --channels works on, as an editor means
        them: a verb naming a clip takes the channels of that clip's event (on
        the first channel with a clip, or a cut, at AT); overwrite and splice
        lay on V1, A1, A2; the rest work on every channel."""
        verb = words[0]
        if verb in ("overwrite", "splice"):
            return ["V1", "A1", "A2"]
        if verb in ("lift", "extract", "gap"):
            return CHANNELS
        at = self.frame(words[1])

        def event_at(ch, f):
            return next((e for e in events if ch in e["channels"]
                         and e["recordInFrame"] <= f < e["recordOutFrame"]), None)

        for ch in CHANNELS:
            lane = before.get(ch, {})
            if verb == "roll":
                for cut in (at, at + 1):
                    if cut in lane and cut - 1 in lane and self.clip(lane, cut)[0] == cut:
                        left, right = event_at(ch, cut - 1), event_at(ch, cut)
                        return [c for c in left["channels"] if c in right["channels"]]
                continue
            if at in lane:
                return event_at(ch, at)["channels"]
        return []

    def followers(self, lane, words, before, named, ripple=False, **_):
        """What a ripple of the named channels does to a channel that is not
        named: it opens or takes out the same frames, so sync holds."""
        verb = words[0]
        fr = self.frame
        if verb == "splice":
            at, src, out = fr(words[1]), fr(words[3]), fr(words[4])
            return self.shifted(lane, at, out - src)
        if verb in ("trim-in", "trim-out") and ripple:
            first = before[next(ch for ch in CHANNELS if ch in named and fr(words[1]) in before.get(ch, {}))]
            s, e = self.clip(first, fr(words[1]))
            new = fr(words[2])
            if verb == "trim-in":
                if s < new < e:
                    return self.shifted(self.without(lane, s, new), new, s - new)
                if new < s:
                    return self.shifted(lane, e, s - new)
            else:
                if s < new < e:
                    return self.shifted(self.without(lane, new, e), e, new - e)
                if new > e:
                    return self.shifted(lane, e, new - e)
        return lane

    def expected(self, before, words, channels, events=(), **opts):
        named = channels.split(",") if channels else self.default_channels(before, words, events)
        after = {}
        for ch in set(before) | set(named):
            lane = before.get(ch, {})
            if ch in named:
                after[ch] = self.apply(lane, words, **opts)
            elif not channels:
                after[ch] = self.followers(lane, words, before, named, **opts)
            else:
                after[ch] = lane
        return {ch: lane for ch, lane in after.items() if lane}


def edit_args(words, channels=None, ripple=False, overwrite=False, name=""):
    args = list(words)
    if channels:
        args += ["--channels", channels]
    if ripple:
        args.append("--ripple")
    if overwrite:
        args.append("--overwrite")
    if name:
        args += ["--name", name]
    return args


class EditModelTest(TempDirTest):
    """Every edit against the frame model: the frames its definition names
    change, every other frame stays or shifts by exactly the stated amount."""

    # (fixture, edit words, options)
    CASES = [
        ("edits.edl", ["lift", "01:00:02:00", "01:00:06:00"], {}),
        ("edits.edl", ["lift", "01:00:02:00", "01:00:06:00"], {"channels": "V2,A1"}),
        ("edits.edl", ["extract", "01:00:02:00", "01:00:06:00"], {}),
        ("edits.edl", ["extract", "01:00:02:00", "01:00:06:00"], {"channels": "V1"}),
        ("edits.edl", ["gap", "01:00:02:00", "01:00:07:00"], {}),
        ("edits.edl", ["gap", "01:00:02:00", "01:00:02:01"], {"channels": "V1,V2"}),  # one frame
        ("edits.edl", ["gap", "01:00:04:00", "01:00:04:02"], {"channels": "V1"}),  # at a cut
        ("edits.edl", ["overwrite", "01:00:03:00", "NEW", "00:10:00:00", "00:10:03:00"],
         {"channels": "V1", "name": "New"}),
        ("edits.edl", ["overwrite", "01:00:22:00", "NEW", "00:10:00:00", "00:10:03:00"], {}),
        ("edits.edl", ["splice", "01:00:03:00", "NEW", "00:10:00:00", "00:10:03:00"],
         {"name": "New"}),
        ("edits.edl", ["splice", "01:00:04:00", "NEW", "00:10:00:00", "00:10:00:01"],
         {"channels": "V1"}),
        ("edits.edl", ["trim-in", "01:00:05:00", "01:00:06:00"], {"channels": "V1"}),
        ("edits.edl", ["trim-in", "01:00:16:00", "01:00:12:00"], {"channels": "V1"}),
        ("edits.edl", ["trim-in", "01:00:05:00", "01:00:06:00"], {"channels": "V1", "ripple": True}),
        ("edits.edl", ["trim-in", "01:00:16:00", "01:00:12:00"], {"channels": "V1", "ripple": True}),
        ("edits.edl", ["trim-in", "01:00:07:00", "01:00:08:00"], {"ripple": True}),
        ("edits.edl", ["trim-out", "01:00:05:00", "01:00:08:00"], {"channels": "V1"}),
        ("edits.edl", ["trim-out", "01:00:05:00", "01:00:12:00"], {"channels": "V1"}),
        ("edits.edl", ["trim-out", "01:00:05:00", "01:00:08:00"], {"channels": "V1", "ripple": True}),
        ("edits.edl", ["trim-out", "01:00:17:00", "01:00:19:00"], {"ripple": True}),
        ("edits.edl", ["trim-out", "01:00:05:00", "01:00:12:00"], {"channels": "V1", "ripple": True}),
        ("edits.edl", ["trim-out", "01:00:21:00", "01:00:30:00"], {"ripple": True}),
        ("edits.edl", ["roll", "01:00:04:00", "01:00:06:00"], {"channels": "V1"}),
        ("edits.edl", ["roll", "01:00:03:29", "01:00:02:00"], {"channels": "V1"}),
        ("edits.edl", ["roll", "01:00:05:00", "01:00:07:15"], {}),  # V2 only has a cut there
        ("edits.edl", ["slip", "01:00:05:00", "+15"], {}),
        ("edits.edl", ["slip", "01:00:05:00", "-15"], {"channels": "V1,V2"}),
        ("edits.edl", ["slide", "01:00:07:00", "+30"], {"channels": "V2"}),
        ("edits.edl", ["slide", "01:00:07:00", "-30"], {"channels": "V2"}),
        ("edits.edl", ["slide", "01:00:05:00", "+30"], {"channels": "V1"}),  # into the gap after it
        ("edits.edl", ["slide", "01:00:05:00", "-30"], {"channels": "V1"}),
        ("edits.edl", ["slide", "01:00:16:00", "-45"], {"channels": "V1"}),  # out of a gap before it
        ("edits.edl", ["move", "01:00:02:00", "01:00:10:00"], {"channels": "V1"}),
        ("edits.edl", ["move", "01:00:02:00", "01:00:16:00"], {"channels": "V1", "overwrite": True}),
        ("edits.edl", ["move", "01:00:17:00", "01:00:13:00"], {"channels": "V1"}),  # over itself
        ("edits_end.edl", ["trim-out", "98:59:55:00", "99:00:00:00"], {}),  # to the very end
        ("edits_end.edl", ["move", "98:59:55:00", "98:59:52:00"], {}),
        ("programme.edl", ["lift", "01:00:40:00", "01:00:52:00"], {}),
        ("programme.edl", ["extract", "01:00:40:00", "01:00:52:00"], {}),
        ("programme.edl", ["extract", "01:00:41:00", "01:00:43:10"], {"channels": "V1,A1,A2"}),
        ("programme.edl", ["gap", "01:00:30:00", "01:00:35:00"], {}),
        ("programme.edl", ["splice", "01:00:26:00", "INSERT", "00:00:00:00", "00:00:02:00"],
         {"name": "Cutaway"}),
        ("programme.edl", ["overwrite", "01:00:30:00", "INSERT", "00:00:00:00", "00:00:02:00"],
         {"channels": "V1"}),
        ("programme.edl", ["trim-out", "01:00:41:00", "01:00:44:00"], {"channels": "V1,A1,A2", "ripple": True}),
        ("programme.edl", ["trim-in", "01:00:41:00", "01:00:39:00"], {"channels": "V1,A1,A2", "ripple": True}),
        ("programme.edl", ["roll", "01:00:40:00", "01:00:38:00"], {"channels": "V1,A1,A2"}),
        ("programme.edl", ["slip", "01:00:41:00", "-20"], {"channels": "V1,A1,A2"}),
        ("programme.edl", ["slide", "01:00:41:00", "-20"], {"channels": "V1"}),
        # Without --channels: the clip's own event, and every channel follows a ripple.
        ("programme.edl", ["trim-out", "01:00:30:00", "01:00:38:00"], {"ripple": True}),
        ("programme.edl", ["trim-in", "01:00:30:00", "01:00:20:00"], {"ripple": True}),
        ("programme.edl", ["slip", "01:00:20:00", "15"], {}),
        ("programme.edl", ["overwrite", "01:00:30:00", "INSERT", "00:00:00:00", "00:00:02:00"], {}),
        ("programme.edl", ["roll", "01:00:40:00", "01:00:38:00"], {}),
        ("programme.edl", ["move", "01:00:41:00", "01:00:42:00"], {"overwrite": True}),
    ]

    def fixture(self, name):
        if name == "programme.edl":
            return os.path.join(PROGRAMME_DIR, name)
        return os.path.join(DATA, name)

    def test_edits_change_exactly_what_they_define(self):
        model = FrameModel()
        for fixture, words, opts in self.CASES:
            with self.subTest(fixture=fixture, edit=" ".join(words), **opts):
                src = self.fixture(fixture)
                out = self.path("out.edl")
                r = run("edit", src, "-o", out, *edit_args(words, **opts))
                self.assertEqual(r.returncode, 0, r.stderr)
                channels = opts.get("channels")
                rest = {k: v for k, v in opts.items() if k != "channels"}
                want = model.expected(frame_map(src), words, channels,
                                      show_json(src)["clips"], **rest)
                got = frame_map(out)
                self.assertEqual(sorted(got), sorted(want))
                for ch in want:
                    self.assertEqual(got[ch], want[ch], ch)

    # (edit on V1 of edits.edl, the changes: channel, kind, name, frames moved or slipped)
    REPORTS = [
        (["extract", "01:00:02:00", "01:00:06:00"],  # Bravo loses its head and moves up
         [("V1", "cut", "Alpha", None), ("V1", "trimmed", "Bravo", None),
          ("V1", "moved", "Charlie", -120), ("V1", "moved", "Delta", -120)]),
        (["lift", "01:00:04:00", "01:00:10:00"], [("V1", "removed", "Bravo", None)]),
        (["lift", "01:00:16:00", "01:00:17:00"], [("V1", "split", "Charlie", None)]),
        (["overwrite", "01:00:16:00", "NEW", "00:00:00:00", "00:00:02:00", "--name", "New"],
         [("V1", "split", "Charlie", None), ("V1", "added", "New", None)]),
        (["slip", "01:00:05:00", "+15"], [("V1", "slipped", "Bravo", 15)]),
        (["roll", "01:00:04:00", "01:00:06:00"],
         [("V1", "extended", "Alpha", None), ("V1", "cut", "Bravo", None)]),
        (["move", "01:00:02:00", "01:00:10:00"], [("V1", "moved", "Alpha", 300)]),
    ]

    def test_the_change_report_names_each_change(self):
        for words, expected in self.REPORTS:
            with self.subTest(edit=" ".join(words)):
                r = run("edit", "edits.edl", "--dry-run", "--json", "--channels", "V1", *words)
                self.assertEqual(r.returncode, 0, r.stderr)
                [edit] = json.loads(r.stdout)["edits"]
                got = [(c["channel"], c["change"], c["name"], c.get("frames")) for c in edit["changes"]]
                self.assertEqual(sorted(got, key=str), sorted(expected, key=str))

    def test_the_text_report_shares_a_line_among_channels_with_the_same_change(self):
        programme = os.path.join(PROGRAMME_DIR, "programme.edl")
        r = run("edit", programme, "--dry-run", "--channels", "V1,A1,A2", "extract",
                "01:00:41:00", "01:00:43:10")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = [l.split()[:3] for l in r.stdout.splitlines()[1:-1]]
        # In the order the changes first appear: the split clip on all three
        # channels, then the video clips after it, then the sound; each run
        # of clips moved alike is one line naming its first and last clip.
        self.assertEqual(lines, [["V1,A1,A2", "split", "#11"], ["V1", "moved", "4"],
                                 ["A1,A2", "moved", "3"]])
        self.assertIn("moved    4 clips, #12 'Market hall, fish auction' to #22 ", r.stdout)
        self.assertIn("moved    3 clips, #13 'Market ambience' to #20 ", r.stdout)

    def test_a_split_reports_both_pieces(self):
        r = run("edit", "edits.edl", "--dry-run", "--json", "gap", "01:00:02:00", "01:00:03:00",
                "--channels", "V1")
        [edit] = json.loads(r.stdout)["edits"]
        split = next(c for c in edit["changes"] if c["change"] == "split")
        self.assertEqual(split["name"], "Alpha")
        self.assertEqual([(p["recordInFrame"], p["recordOutFrame"], p["sourceInFrame"])
                          for p in split["after"]], [(108000, 108060, 300), (108090, 108150, 360)])
        self.assertIn(("moved", "Delta", 30),
                      {(c["change"], c["name"], c.get("frames")) for c in edit["changes"]})


class EditRefusalTest(TempDirTest):
    # (fixture, edit arguments, words the message must hold)
    CASES = [
        ("edits.edl", ["trim-in", "01:00:12:00", "01:00:11:00", "--channels", "V1"],
         "nothing to trim: no clip under 01:00:12:00 on V1"),
        ("edits.edl", ["trim-out", "01:00:02:00", "01:00:06:00", "--channels", "V1"],
         "would remove 'Bravo' on V1"),
        ("edits.edl", ["trim-in", "01:00:05:00", "01:00:02:00", "--channels", "V1"],
         "would remove 'Alpha' on V1"),
        ("edits.edl", ["trim-in", "01:00:05:00", "01:00:10:00", "--channels", "V1"],
         "would leave nothing of 'Bravo'"),
        ("edits.edl", ["trim-in", "01:00:05:00", "00:59:55:00", "--channels", "A1"],
         "before 00:00:00:00"),
        ("edits.edl", ["move", "01:00:02:00", "01:00:16:00", "--channels", "V1"],
         "give --overwrite"),
        ("edits.edl", ["slip", "01:00:05:00", "-1", "--channels", "A1"], "before 00:00:00:00"),
        ("edits.edl", ["slip", "01:00:05:00", "0"], "nothing to slip"),
        ("edits.edl", ["roll", "01:00:04:00", "01:00:11:00", "--channels", "V1"],
         "goes past the end of 'Bravo'"),
        ("edits.edl", ["roll", "01:00:12:00", "01:00:13:00"], "nothing to roll: no cut"),
        ("edits.edl", ["slide", "01:00:05:00", "-150", "--channels", "V1"],
         "goes past the start of 'Alpha'"),
        ("edits.edl", ["slide", "01:00:07:00", "+150", "--channels", "V2"],
         "goes past the end of 'Zulu'"),
        ("edits.edl", ["slide", "01:00:16:00", "-180", "--channels", "V1"],
         "would remove 'Bravo'"),  # out of its gap onto the clip before
        ("edits.edl", ["lift", "01:00:10:00", "01:00:15:00", "--channels", "V1"],
         "nothing to lift"),
        ("edits.edl", ["gap", "01:00:30:00", "01:00:31:00"], "nothing to open"),
        ("edits.edl", ["overwrite", "98:59:59:00", "NEW", "00:00:00:00", "00:00:02:00"],
         "past the end of the timeline"),
        ("edits_end.edl", ["gap", "01:00:01:00", "01:00:04:00"],
         "would push 'Last' on V1 past the end of the timeline"),
        ("edits_end.edl", ["splice", "01:00:01:00", "NEW", "00:00:00:00", "00:00:03:00"],
         "past the end of the timeline"),
        ("edits_end.edl", ["trim-out", "98:59:55:00", "99:00:00:01"], "past the end of the timeline"),
        ("edits_end.edl", ["trim-out", "98:59:55:00", "99:00:01:00", "--ripple"],
         "past the end of the timeline"),
        ("edits_end.edl", ["move", "98:59:55:00", "98:59:50:00"], "nothing to move"),
        ("edits_end.edl", ["move", "01:00:01:00", "98:59:59:00"], "past the end of the timeline"),
        ("edits_end.edl", ["slide", "98:59:55:00", "+300"], "past the end of the timeline"),
    ]

    def test_refused_edits_exit_3_name_the_reason_and_write_nothing(self):
        for i, (fixture, args, message) in enumerate(self.CASES):
            with self.subTest(edit=" ".join(args)):
                out = self.path(f"out{i}.edl")
                r = run("edit", fixture, "-o", out, *args)
                self.assertEqual(r.returncode, 3, r.stdout + r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(out))
                self.assertEqual(os.listdir(self.tmp), [])

    def test_a_script_is_all_or_nothing(self):
        script = self.path("edits.txt")
        with open(script, "w") as f:
            f.write("# tighten the opening\nextract 01:00:02:00 01:00:03:00\n\n"
                    "trim-in 01:00:12:00 01:00:11:00 --ripple\n")
        out = self.path("out.edl")
        r = run("edit", "edits.edl", "-o", out, "--script", script, "--channels", "V1")
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertIn("edits.txt:4: refused: nothing to trim", r.stderr)
        self.assertFalse(os.path.exists(out))


class EditLayerToolTest(TempDirTest):
    """The tool over the library's editing layer: clips followed by identity,
    undo and redo lines, and sync notes."""

    def test_a_plain_trim_over_a_same_reel_neighbour_is_refused(self):
        for reel in ("R1", "R2"):
            with self.subTest(reel=reel):
                edl = self.path(f"same_{reel}.edl")
                with open(edl, "w") as f:
                    f.write("TITLE: SAME\nFCM: NON-DROP FRAME\n\n"
                            "001  R1       V     C        00:00:00:00 00:00:00:20 00:00:00:00 00:00:00:20\n"
                            f"002  {reel:<8} V     C        00:00:00:20 00:00:01:06 00:00:00:21 00:00:01:07\n")
                out = self.path(f"out_{reel}.edl")
                r = run("edit", edl, "-o", out, "--fps", "24", "--channels", "V1", "trim-in", "21", "15")
                self.assertEqual(r.returncode, 3, r.stdout + r.stderr)
                self.assertIn("would remove", r.stderr)
                self.assertFalse(os.path.exists(out))

    def test_undo_and_redo_lines_take_back_and_make_again(self):
        script = self.path("edits.txt")
        with open(script, "w") as f:
            f.write("extract 01:00:02:00 01:00:03:00 --channels V1\nundo\n"
                    "slip 01:00:05:00 +15 --channels V1\nundo\nredo\n")
        out = self.path("out.edl")
        r = run("edit", "edits.edl", "-o", out, "--script", script)
        self.assertEqual(r.returncode, 0, r.stderr)
        want = frame_map("edits.edl")
        want["V1"] = FrameModel().apply(want["V1"], ["slip", "01:00:05:00", "+15"])
        self.assertEqual(frame_map(out), want)
        self.assertIn("undo\n", r.stdout)
        with open(script, "w") as f:
            f.write("undo\n")
        r = run("edit", "edits.edl", "-o", out, "--script", script)
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertIn("nothing to undo", r.stderr)

    def test_moving_fewer_channels_notes_lost_sync_and_strict_refuses(self):
        programme = os.path.join(PROGRAMME_DIR, "programme.edl")
        r = run("edit", programme, "--dry-run", "--json", "--channels", "V1", "extract",
                "01:00:41:00", "01:00:43:10")
        self.assertEqual(r.returncode, 0, r.stderr)
        [edit] = json.loads(r.stdout)["edits"]
        self.assertTrue(any("A1,A2" in n and "lose sync with V1 by 70 frames" in n
                            for n in edit["notes"]), edit["notes"])
        r = run("edit", programme, "--dry-run", "--strict", "--channels", "V1", "extract",
                "01:00:41:00", "01:00:43:10")
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertIn("lose sync", r.stderr)


class EditCliTest(TempDirTest):
    def test_options_stand_before_or_after_the_edit(self):
        outputs = []
        for i, args in enumerate([
                ["edit", "edits.edl", "-o", "@", "--channels", "V1", "slip", "01:00:05:00", "-15"],
                ["edit", "--channels", "V1", "edits.edl", "slip", "01:00:05:00", "-15", "-o", "@"],
                ["edit", "edits.edl", "slip", "--channels", "V1", "01:00:05:00", "-15", "-o", "@"]]):
            out = self.path(f"out{i}.edl")
            r = run(*[out if a == "@" else a for a in args])
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out) as f:
                outputs.append(f.read())
        self.assertEqual(outputs[0], outputs[1])
        self.assertEqual(outputs[0], outputs[2])

    def test_a_script_applies_its_edits_in_order(self):
        script = self.path("edits.txt")
        with open(script, "w") as f:
            f.write("extract 01:00:02:00 01:00:03:00\n"
                    "splice 01:00:00:00 NEW 00:00:00:00 00:00:01:00 --name 'New head'\n")
        out = self.path("out.edl")
        r = run("edit", "edits.edl", "-o", out, "--script", script, "--channels", "V1")
        self.assertEqual(r.returncode, 0, r.stderr)
        model = FrameModel()
        want = frame_map("edits.edl")
        want["V1"] = model.apply(want["V1"], ["extract", "01:00:02:00", "01:00:03:00"])
        want["V1"] = model.apply(want["V1"], ["splice", "01:00:00:00", "NEW", "00:00:00:00",
                                              "00:00:01:00"], name="New head")
        self.assertEqual(frame_map(out), want)
        self.assertIn("extract 01:00:02:00 01:00:03:00\n", r.stdout)
        self.assertIn("added    'New head'", r.stdout)

    def test_dry_run_prints_the_changes_and_writes_nothing(self):
        out = self.path("out.edl")
        r = run("edit", "edits.edl", "-o", out, "--dry-run", "extract", "01:00:02:00",
                "01:00:06:00", "--channels", "V1")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("moved    #3 'Charlie'  01:00:15:00-01:00:20:00 -> 01:00:11:00-01:00:16:00 "
                      "(-120 frames)", r.stdout)
        self.assertIn("nothing written", r.stdout)
        self.assertEqual(os.listdir(self.tmp), [])

    def test_no_write_over_the_input_or_another_kind_without_force(self):
        edl = self.path("in.edl")
        shutil.copy(os.path.join(DATA, "edits.edl"), edl)
        svg = self.path("pic.svg")
        with open(svg, "w") as f:
            f.write("<svg/>")
        for args in (["edit", edl, "-o", edl, "lift", "01:00:00:00", "01:00:01:00"],
                     ["render", edl, "-o", edl],
                     ["edit", edl, "-o", svg, "--to", "edl", "lift", "01:00:00:00", "01:00:01:00"]):
            with self.subTest(args=args[0]):
                r = run(*args)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("--force", r.stderr)
        with open(os.path.join(DATA, "edits.edl")) as f, open(edl) as g:
            self.assertEqual(f.read(), g.read())
        r = run("edit", edl, "-o", edl, "--force", "lift", "01:00:00:00", "01:00:01:00")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn(108000, frame_map(edl)["V1"])

    def test_messages_give_the_system_reason(self):
        r = run("edit", "edits.edl", "-o", self.path("no/such/folder/out.edl"),
                "lift", "01:00:00:00", "01:00:01:00")
        self.assertEqual(r.returncode, 2)
        self.assertIn("no/such/folder/out.edl: cannot write: No such file or directory", r.stderr)
        r = run("show", "missing.edl")
        self.assertIn("missing.edl: cannot read the file: No such file or directory", r.stderr)


class RenderTest(TempDirTest):
    def render(self, edl, *extra, cwd=None):
        out = self.path("t.svg")
        r = run("render", edl, "-o", out, *extra, cwd=cwd)
        self.assertEqual(r.returncode, 0, r.stderr)
        return ET.parse(out).getroot()

    @staticmethod
    def blocks(root):
        return [g for g in root.iter(SVG + "g") if g.get("class") == "clip"]

    def test_one_block_per_clip_and_channel(self):
        root = self.render("small.edl")
        clips = show_json("small.edl")["clips"]
        blocks = self.blocks(root)
        self.assertEqual(len(blocks), sum(len(c["channels"]) for c in clips))
        for g in blocks:
            self.assertEqual(len([r for r in g.iter(SVG + "rect") if r.get("class") == "clip"]), 1)
        marks = [p.get("class") for p in root.iter(SVG + "polygon")]
        self.assertEqual(sorted(marks), ["transition dissolve", "transition wipe"])
        lanes = [g.get("data-channel") for g in root.iter(SVG + "g") if g.get("class") == "lane"]
        self.assertEqual(lanes, ["V1", "V2", "A1", "A2"])

    def test_range_keeps_only_the_clips_inside(self):
        root = self.render("small.edl", "--from", "01:00:10:00", "--to", "01:00:15:00")
        # Only "Closing", the list's event 004.
        self.assertEqual([g.get("data-event") for g in self.blocks(root)], ["4"])

    def test_long_timeline_stays_readable(self):
        # Over two hours of 300 clips on V1 and A1-A2, a few of them long
        # takes: labels only where they fit, a bounded number of ruler labels.
        edl = self.path("long.edl")
        with open(edl, "w") as f:
            f.write("TITLE: LONG\nFCM: NON-DROP FRAME\n\n")
            rec = 108000
            for i in range(300):
                length = 30 * (600 if i % 60 == 0 else 4 + (i * 37) % 45)
                for chan in ("V", "AA"):
                    f.write(f"{i + 1:03d}  R{i % 50:03d}     {chan:<5} C        00:00:00:00 "
                            f"{tc(length)} {tc(rec)} {tc(rec + length)}\n")
                    f.write(f"* FROM CLIP NAME: Shot number {i + 1}\n")
                rec += length
        root = self.render("long.edl", cwd=self.tmp)
        blocks = self.blocks(root)
        self.assertEqual(len(blocks), 300 * 3)
        labelled = 0
        for g in blocks:
            rect = next(r for r in g.iter(SVG + "rect"))
            for t in g.iter(SVG + "text"):
                labelled += 1
                self.assertLessEqual(len(t.text) * 6.4, float(rect.get("width")) + 0.1)
        self.assertGreater(labelled, 0)
        self.assertLess(labelled, len(blocks))
        ruler = next(g for g in root.iter(SVG + "g") if g.get("class") == "ruler")
        self.assertTrue(5 <= len(list(ruler.iter(SVG + "text"))) <= 20)


    def test_an_empty_timeline_keeps_its_message_apart_from_the_legend(self):
        edl = self.path("empty.edl")
        with open(edl, "w") as f:
            f.write("TITLE: EMPTY\nFCM: NON-DROP FRAME\n\n")
        root = self.render(edl)
        texts = {t.get("class"): float(t.get("y")) for t in root.iter(SVG + "text") if t.get("class")}
        self.assertGreaterEqual(texts["legend"] - texts["empty"], 14)  # two 12px lines apart
        self.assertLessEqual(texts["legend"], float(root.get("height")))
        self.assertEqual(self.blocks(root), [])

    def test_a_name_stays_legible_beside_a_ramp_that_fills_its_block(self):
        root = self.render("ramp.edl")
        [second] = [g for g in self.blocks(root) if g.get("data-event") == "2"]
        self.assertTrue(next(second.iter(SVG + "title")).text.startswith("2 Second shot"))
        [label] = list(second.iter(SVG + "text"))
        self.assertEqual(label.text, "Second shot")
        self.assertEqual(label.get("paint-order"), "stroke")  # outlined over the light ramp

    def test_many_clips_merge_into_runs_and_zoom_back_to_single_clips(self):
        # 3,000 short clips on V1 and A1: most narrower than a pixel.
        edl = self.path("many.edl")
        with open(edl, "w") as f:
            f.write("TITLE: MANY\nFCM: NON-DROP FRAME\n\n")
            rec = 108000
            for i in range(3000):
                length = 10 + (i * 7919) % 90
                f.write(f"{i % 999 + 1:03d}  R{i % 100:05d}   {'V' if i % 2 else 'A'}     C        "
                        f"00:00:00:00 {tc(length)} {tc(rec)} {tc(rec + length)}\n")
                rec += length
        out = self.path("t.svg")
        r = run("render", edl, "-o", out, cwd=self.tmp)
        self.assertEqual(r.returncode, 0, r.stderr)
        root = ET.parse(out).getroot()
        runs = [g for g in root.iter(SVG + "g") if g.get("class") == "run"]
        self.assertTrue(runs)
        # Every clip is drawn: as its own block or counted in a run.
        self.assertEqual(len(self.blocks(root)) + sum(int(g.get("data-clips")) for g in runs), 3000)
        self.assertLess(len(self.blocks(root)) + len(runs), 200)
        self.assertLess(os.path.getsize(out), 100_000)
        r = run("render", edl, "-o", out, "--from", "01:00:00:00", "--to", "01:00:30:00", cwd=self.tmp)
        self.assertEqual(r.returncode, 0, r.stderr)
        root = ET.parse(out).getroot()
        self.assertFalse([g for g in root.iter(SVG + "g") if g.get("class") == "run"])
        self.assertGreater(len(self.blocks(root)), 10)


def tc(frames, fps=30):
    s, f = divmod(frames, fps)
    return f"{s // 3600:02d}:{s // 60 % 60:02d}:{s % 60:02d}:{f:02d}"


class BadInputTest(TempDirTest):
    CASES = [
        ("bad_channel.edl", "bad_channel.edl:5: unknown channel 'X9'"),
        ("bad_timecode.edl", "bad_timecode.edl:6:"),
        ("missing.edl", "missing.edl: cannot read"),
    ]

    def test_exit_code_2_with_the_line_and_no_output(self):
        for edl, message in self.CASES:
            for cmd in (["show"], ["at", "@", "01:00:00:00"],
                        ["edit", "@", "-o", "OUT.edl", "lift", "0", "10"],
                        ["render", "@", "-o", "OUT.svg"]):
                args = [a.replace("@", edl).replace("OUT", self.path("out")) for a in cmd]
                if "@" not in cmd:
                    args.append(edl)
                # --strict: a line the reader cannot read refuses the list.
                args.append("--strict")
                with self.subTest(edl=edl, cmd=cmd[0]):
                    r = run(*args)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn(message, r.stderr)
                    self.assertEqual(os.listdir(self.tmp), [])

    def test_an_existing_output_survives_a_failed_edit(self):
        out = self.path("keep.edl")
        with open(out, "w") as f:
            f.write("old\n")
        r = run("edit", "bad_timecode.edl", "-o", out, "lift", "0", "10", "--strict")
        self.assertEqual(r.returncode, 2)
        with open(out) as f:
            self.assertEqual(f.read(), "old\n")
        self.assertEqual(os.listdir(self.tmp), ["keep.edl"])


class TolerantReadingTest(TempDirTest):
    def test_one_bad_event_is_skipped_with_a_note_naming_its_line(self):
        for edl, note in BadInputTest.CASES[:2]:
            with self.subTest(edl=edl):
                r = run("show", edl)
                self.assertEqual(r.returncode, 0, r.stderr)
                line = note.split(":")[1]
                self.assertRegex(r.stderr, rf"{edl}:{line}: note: .*: event skipped\n")
                self.assertTrue(r.stdout.strip())
                strict = run("show", edl, "--strict")
                self.assertEqual(strict.returncode, 2)
                self.assertEqual(strict.stdout, "")


class InterchangeNotesTest(TempDirTest):
    LONG = "A_0113C007_250602_103141_h1D4P"

    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def test_long_reels_widen_the_reel_field_with_a_note(self):
        edl = self.write("long.edl", "TITLE: LONG\n"
                         f"001  {self.LONG} V  C  00:00:00:00 00:00:01:00 01:00:00:00 01:00:01:00\n")
        out = self.path("out.edl")
        r = run("convert", edl, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("note: reels of up to 30 characters: reel field 32 columns wide", r.stderr)
        with open(out) as f:
            text = f.read()
        self.assertIn(f"001  {self.LONG}   V ", text)
        self.assertNotIn("* TCS REEL:", text)
        # The standard 8 columns cut the reel: a note says so.
        r = run("convert", edl, out, "--reel-width", "8", "--force")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("note: 1 reel name longer than 8 characters cut in the reel field", r.stderr)
        with open(out) as f:
            self.assertIn(f"* TCS REEL: {self.LONG}\n", f.read())
        # --quiet drops the notes, not the list.
        r = run("convert", edl, out, "--quiet", "--force")
        self.assertEqual((r.returncode, r.stderr), (0, ""))

    def test_repeated_notes_of_one_kind_are_one_line_with_their_lines(self):
        lines = ["TITLE: NOTES\n",
                 "001  A  V  C  00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n"]
        for n in range(2, 10):
            lines.append(f"{n:03d}  A  X{n}  C  00:00:00:00 00:00:01:00 00:00:0{n}:00 00:00:0{n}:10\n")
        edl = self.write("notes.edl", "".join(lines))
        r = run("show", edl)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(run("show", edl, "--quiet").stderr, "")
        notes = [l for l in r.stderr.splitlines() if ": note: " in l]
        self.assertEqual(notes, [f"{edl}:3: note: unknown channel 'X2': event skipped "
                                 "(8 times, lines 3, 4, 5, 6, 7, ...)"])
        self.assertIn("8 notes", r.stderr)

    def test_markers_are_shown_by_show_json_at_and_render(self):
        edl = self.write("m.edl", "TITLE: M\n"
                         "001  A001  V  C  00:00:00:00 00:00:10:00 01:00:00:00 01:00:10:00\n"
                         "LOC: 01:00:01:00 YELLOW DD509_0010\n")
        r = run("show", edl)
        self.assertIn("MARKERS\n1     V1     01:00:01:00 YELLOW DD509_0010\n", r.stdout)
        clip = json.loads(run("show", "--json", edl).stdout)["clips"][0]
        self.assertEqual(clip["markers"], [{"timecode": "01:00:01:00", "frame": 108030,
                                            "colour": "YELLOW", "text": "DD509_0010"}])
        r = run("at", edl, "01:00:05:00")
        self.assertIn("  marker      01:00:01:00 YELLOW DD509_0010\n", r.stdout)
        svg = self.path("m.svg")
        self.assertEqual(run("render", edl, "-o", svg).returncode, 0)
        root = ET.parse(svg).getroot()
        flags = [g for g in root.iter(SVG + "g") if g.get("class") == "marker"]
        self.assertEqual(len(flags), 1)
        self.assertIn("DD509_0010", flags[0].find(SVG + "title").text)


class UsageTest(unittest.TestCase):
    CASES = [
        [],
        ["show"],
        ["frobnicate"],
        ["at", "small.edl", "01:00:99:00"],
        ["at", "small.edl", "01:00:00:00", "--channel", "V9"],
        ["at", "small.edl", "01:00:00:00", "--find", "sideways"],
        ["edit", "small.edl", "-o", "x.edl"],
        ["edit", "small.edl", "lift", "0", "10"],  # no output and no --dry-run
        ["edit", "small.edl", "-o", "x.edl", "lift", "0", "10", "extract", "0", "10"],
        ["edit", "small.edl", "-o", "x.edl", "lift", "10", "5"],
        ["edit", "small.edl", "-o", "x.edl", "lift", "0", "10", "--ripple"],
        ["edit", "small.edl", "-o", "x.edl", "slip", "0", "10", "--overwrite"],
        ["edit", "small.edl", "-o", "x.edl", "slip", "0", "ten"],
        ["edit", "small.edl", "-o", "x.edl", "lift", "0", "10", "--name", "X"],
        ["edit", "small.edl", "-o", "x.edl", "chop", "0", "10"],
        ["edit", "small.edl", "-o", "x.edl", "lift", "0", "10", "--channels", "V1,B7"],
        ["edit", "small.edl", "-o", "x.edl", "--erase", "0", "10"],  # the old options are gone
        ["record", "small.edl", "--command", "9", "--flags", "masks,sideways"],
        ["show", "small.edl", "--fps", "0"],
        ["show", "small.edl", "--fps", "29.98"],
    ]

    def test_usage_errors_exit_1(self):
        for args in self.CASES:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertTrue(r.stderr.strip())
        self.assertFalse(os.path.exists(os.path.join(DATA, "x.edl")))

    def test_help_and_version(self):
        for sub in ["show", "at", "edit", "record", "render", "demo"]:
            with self.subTest(sub=sub):
                r = run(sub, "--help")
                self.assertEqual(r.returncode, 0)
                self.assertIn("Usage", r.stdout)
        r = run("--version")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout, r"^tcs \d+\.\d+\.\d+")


class DemoTest(TempDirTest):
    def test_demo_writes_its_files_and_ripples_every_channel(self):
        r = run("demo", cwd=self.tmp)
        self.assertEqual(r.returncode, 0, r.stderr)
        [folder] = os.listdir(self.tmp)
        self.assertRegex(folder, r"^tcs-demo-\d{8}-\d{6}$")
        d = os.path.join(self.tmp, folder)
        files = sorted(os.listdir(d))
        self.assertEqual(files, ["after.svg", "before.svg", "programme-edited.edl", "programme.edl"])
        for name in files:
            self.assertIn(os.path.join(folder, name), r.stdout)
        for svg in ["before.svg", "after.svg"]:
            ET.parse(os.path.join(d, svg))
        before = show_json(os.path.join(d, "programme.edl"))["clips"]
        after = show_json(os.path.join(d, "programme-edited.edl"))["clips"]
        end = lambda clips: max(c["recordOutFrame"] for c in clips)
        self.assertEqual(end(before) - end(after), 12 * 30)
        self.assertNotIn("Interview Tom, answer 2", [c["name"] for c in after])

    def test_demo_into_a_named_folder(self):
        r = run("demo", self.path("here"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(os.listdir(self.path("here"))), 4)


class WalkTest(unittest.TestCase):
    # A short clip followed by another on V1, beside a longer clip on A1-A2
    # from the same frame and a later clip on V2: the walk once passed over
    # "second", because V1 counted as done until the long clip's end.
    def test_show_lists_every_clip(self):
        names = [c["name"] for c in show_json("walk_done_channel.edl")["clips"]]
        self.assertEqual(names, ["first", "long sound", "second", "graphic"])

    def test_an_edit_keeps_every_clip(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.edl")
            r = run("edit", "walk_done_channel.edl", "-o", out, "gap", "0", "1")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(len(show_json(out)["clips"]), 4)


if __name__ == "__main__":
    TCS, DATA = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    PROGRAMME_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
