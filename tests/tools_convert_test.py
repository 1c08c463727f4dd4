#!/usr/bin/env python3
"""End-to-end tests of tcs convert and of the reader's notes in the tool.

    tools_convert_test.py TCS_BINARY EDL_DATA_DIR [unittest names...]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TCS = ""
DATA = ""


def run(*args):
    return subprocess.run([TCS, *args], cwd=DATA, capture_output=True, text=True)


def read(path):
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tcs-convert-test-")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def path(self, name):
        return os.path.join(self.tmp, name)


class ConvertTest(TempDirTest):
    def test_a_list_of_ours_comes_back_byte_for_byte(self):
        for name in ["speed_m2.edl", "kept_comments.edl", "keys_fades.edl"]:
            with self.subTest(name=name):
                out = self.path(name)
                r = run("convert", name, out)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, "")
                self.assertEqual(read(out), read(os.path.join(DATA, name)))

    def test_a_foreign_list_is_normalised(self):
        out = self.path("out.edl")
        r = run("convert", "channels_wide.edl", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(out), read(os.path.join(DATA, "channels_wide.golden.edl")))
        self.assertIn("channels_wide.edl:7: note: channel 'NONE'", r.stderr)
        self.assertIn("2 notes\n", r.stderr)
        self.assertIn("note: the list holds V2-V4", r.stderr)

    def test_strict_makes_a_note_an_error_and_writes_nothing(self):
        out = self.path("out.edl")
        r = run("convert", "--strict", "channels_wide.edl", out)
        self.assertEqual(r.returncode, 2)
        self.assertIn("channels_wide.edl:7: note:", r.stderr)
        self.assertFalse(os.path.exists(out))
        self.assertEqual(run("convert", "--strict", "speed_m2.edl", out).returncode, 0)

    def test_per_track_writes_one_list_per_video_channel(self):
        out = self.path("prog.edl")
        r = run("convert", "--per-track", "channels_wide.edl", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.tmp)), ["prog.V1.edl", "prog.V2.edl"])
        v1, v2 = read(self.path("prog.V1.edl")), read(self.path("prog.V2.edl"))
        self.assertIn("PIC      V ", v1)
        self.assertNotIn("GFX", v1)
        self.assertIn("GFX      V ", v2)
        self.assertNotIn("PIC      V ", v2)
        self.assertNotIn(" V2 ", v1 + v2)

    def test_reel_width(self):
        src = self.path("long.edl")
        with open(src, "w", encoding="utf-8") as f:
            f.write("TITLE: LONG\nFCM: NON-DROP FRAME\n\n"
                    "001  A001_C003_0612XY_001 V     C        "
                    "00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n")
        for width, field in [("8", "A001_C00 "), ("32", "A001_C003_0612XY_001" + " " * 13)]:
            with self.subTest(width=width):
                out = self.path("out%s.edl" % width)
                r = run("convert", "--reel-width", width, src, out)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("001  " + field + "V ", read(out))
        self.assertEqual(run("convert", "--reel-width", "16", src, self.path("x.edl")).returncode, 1)

    def test_bad_input_exits_2_and_the_input_is_never_the_output(self):
        r = run("convert", "not_an_edl.txt", self.path("out.edl"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("no EDL events", r.stderr)
        copy = self.path("in.edl")
        shutil.copy(os.path.join(DATA, "speed_m2.edl"), copy)
        self.assertEqual(run("convert", copy, copy).returncode, 1)
        self.assertEqual(read(copy), read(os.path.join(DATA, "speed_m2.edl")))


class NotesTest(unittest.TestCase):
    def test_show_prints_notes_and_strict_refuses(self):
        r = run("show", "channels_wide.edl")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("channels_wide.edl:7: note: channel 'NONE' has no channel here", r.stderr)
        self.assertEqual(run("show", "--strict", "channels_wide.edl").returncode, 2)
        self.assertEqual(run("show", "--strict", "speed_m2.edl").returncode, 0)

    def test_speed_changes_show_the_lists_source_points(self):
        r = run("show", "--json", "speed_m2.edl")
        self.assertEqual(r.returncode, 0, r.stderr)
        clips = json.loads(r.stdout)["clips"]
        self.assertEqual([(c["recordIn"], c["recordOut"], c["sourceIn"], c["sourceOut"])
                          for c in clips],
                         [("00:00:00:00", "00:00:01:00", "01:00:00:00", "01:00:01:18"),
                          ("00:00:01:00", "00:00:01:17", "02:00:10:00", "02:00:10:01"),
                          ("00:00:01:17", "00:00:02:17", "03:00:00:00", "03:00:01:00")])
        # The freeze shows its one source frame at every record frame.
        r = run("at", "speed_m2.edl", "00:00:01:10")
        self.assertIn("plays       source frame 02:00:10:00", r.stdout)

    def test_every_reading_command_takes_strict(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.edl")
            for cmd in (["at", "channels_wide.edl", "01:00:00:00"],
                        ["edit", "channels_wide.edl", "-o", out, "lift", "01:00:00:00", "01:00:01:00"]):
                with self.subTest(cmd=cmd[0]):
                    self.assertEqual(run(*cmd).returncode, 0)
                    r = run(*cmd, "--strict")
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn("channels_wide.edl:7: note:", r.stderr)
            os.remove(out)
            r = run("edit", "channels_wide.edl", "-o", out, "--strict", "lift", "01:00:00:00",
                    "01:00:01:00")
            self.assertFalse(os.path.exists(out))

    def test_edit_writes_one_list_per_video_track(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "cut.edl")
            r = run("edit", "channels_wide.edl", "-o", out, "--per-track", "--reel-width", "32",
                    "lift", "01:00:00:00", "01:00:01:00")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(sorted(os.listdir(tmp)), ["cut.V1.edl", "cut.V2.edl"])
            self.assertIn("wrote " + os.path.join(tmp, "cut.V2.edl"), r.stdout)

    def test_render_strict_refuses_and_draws_nothing(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.svg")
            r = run("render", "--strict", "channels_wide.edl", "-o", out)
            self.assertEqual(r.returncode, 2)
            self.assertIn("2 notes", r.stderr)
            self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    TCS, DATA = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
