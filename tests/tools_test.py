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


class EditTest(TempDirTest):
    def v1(self, path):
        return [(c["recordInFrame"], c["recordOutFrame"], c["sourceInFrame"], c["name"])
                for c in show_json(path)["clips"] if "V1" in c["channels"]]

    # (edit arguments, the V1 clips after it: record in, record out, source in, name)
    CASES = [
        (["--delete", "01:00:05:00", "01:00:06:00", "--ripple", "--channels", "V1"],
         [(108000, 108120, 300, "Opening"), (108120, 108150, 1800, "Interview"),
          (108150, 108270, 1860, "Interview"), (108270, 108420, 3600, "Closing")]),
        (["--delete", "01:00:05:00", "01:00:06:00", "--channels", "V1"],
         [(108000, 108120, 300, "Opening"), (108120, 108150, 1800, "Interview"),
          (108180, 108300, 1860, "Interview"), (108300, 108450, 3600, "Closing")]),
        # A ripple insert opens one frame more than the stretch it is given.
        (["--insert", "01:00:04:00", "01:00:05:00", "--ripple", "--channels", "V1"],
         [(108000, 108120, 300, "Opening"), (108151, 108331, 1800, "Interview"),
          (108331, 108481, 3600, "Closing")]),
        (["--erase", "01:00:00:00", "01:00:04:00", "--ripple", "--channels", "V1"],
         [(108000, 108180, 1800, "Interview"), (108180, 108330, 3600, "Closing")]),
        (["--trim", "01:00:10:00", "00:02:01:00", "00:02:03:00", "--channels", "V1"],
         [(108000, 108120, 300, "Opening"), (108120, 108300, 1800, "Interview"),
          (108330, 108390, 3630, "Closing")]),  # the start follows the new in-point
        (["--shift", "01:00:10:00", "01:00:20:00", "--channels", "V1"],
         [(108000, 108120, 300, "Opening"), (108120, 108300, 1800, "Interview"),
          (108600, 108750, 3600, "Closing")]),
    ]

    def test_edits_through_the_mode_record(self):
        for args, expected in self.CASES:
            with self.subTest(args=args):
                out = self.path("out.edl")
                r = run("edit", "small.edl", "-o", out, *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.v1(out), expected)

    def test_channels_limit_the_edit(self):
        out = self.path("out.edl")
        r = run("edit", "small.edl", "-o", out, "--delete", "01:00:00:00", "01:00:01:00",
                "--ripple", "--channels", "A1-A2")
        self.assertEqual(r.returncode, 0, r.stderr)
        clips = show_json(out)["clips"]
        audio = [c for c in clips if c["channels"] == ["A1", "A2"]]
        self.assertEqual([(c["recordInFrame"], c["recordOutFrame"]) for c in audio], [(108000, 108270)])
        self.assertEqual(self.v1(out)[0][:2], (108000, 108120))  # V1 untouched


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
        self.assertEqual([g.get("data-event") for g in self.blocks(root)], ["5"])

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


def tc(frames, fps=30):
    s, f = divmod(frames, fps)
    return f"{s // 3600:02d}:{s // 60 % 60:02d}:{s % 60:02d}:{f:02d}"


class BadInputTest(TempDirTest):
    CASES = [
        ("bad_channel.edl", "bad_channel.edl:5: unknown channel 'V9'"),
        ("bad_timecode.edl", "bad_timecode.edl:6:"),
        ("missing.edl", "missing.edl: cannot read"),
    ]

    def test_exit_code_2_with_the_line_and_no_output(self):
        for edl, message in self.CASES:
            for cmd in (["show"], ["at", "@", "01:00:00:00"], ["edit", "@", "-o", "OUT", "--erase", "0", "10"],
                        ["render", "@", "-o", "OUT"]):
                args = [a.replace("@", edl).replace("OUT", self.path("out")) for a in cmd]
                if "@" not in cmd:
                    args.append(edl)
                with self.subTest(edl=edl, cmd=cmd[0]):
                    r = run(*args)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn(message, r.stderr)
                    self.assertEqual(os.listdir(self.tmp), [])

    def test_an_existing_output_survives_a_failed_edit(self):
        out = self.path("keep.edl")
        with open(out, "w") as f:
            f.write("old\n")
        r = run("edit", "bad_timecode.edl", "-o", out, "--erase", "0", "10")
        self.assertEqual(r.returncode, 2)
        with open(out) as f:
            self.assertEqual(f.read(), "old\n")
        self.assertEqual(os.listdir(self.tmp), ["keep.edl"])


class UsageTest(unittest.TestCase):
    CASES = [
        [],
        ["show"],
        ["frobnicate"],
        ["at", "small.edl", "01:00:99:00"],
        ["at", "small.edl", "01:00:00:00", "--channel", "V9"],
        ["at", "small.edl", "01:00:00:00", "--find", "sideways"],
        ["edit", "small.edl", "-o", "x.edl"],
        ["edit", "small.edl", "-o", "x.edl", "--erase", "0", "10", "--delete", "0", "10"],
        ["edit", "small.edl", "-o", "x.edl", "--erase", "10", "5"],
        ["edit", "small.edl", "-o", "x.edl", "--shift", "0", "10", "--ripple"],
        ["edit", "small.edl", "-o", "x.edl", "--erase", "0", "10", "--channels", "V1,B7"],
        ["show", "small.edl", "--fps", "0"],
    ]

    def test_usage_errors_exit_1(self):
        for args in self.CASES:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertTrue(r.stderr.strip())
        self.assertFalse(os.path.exists(os.path.join(DATA, "x.edl")))

    def test_help_and_version(self):
        for sub in ["show", "at", "edit", "render", "demo"]:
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
            r = run("edit", "walk_done_channel.edl", "-o", out, "--erase", "0", "1")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(len(show_json(out)["clips"]), 4)


if __name__ == "__main__":
    TCS, DATA = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
