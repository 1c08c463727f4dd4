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


def write(path, text, mode="w"):
    with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8", "newline": ""})) as f:
        f.write(text)


def otio_clip_at(source, rate):
    rt = lambda v: {"OTIO_SCHEMA": "RationalTime.1", "rate": rate, "value": v}
    clip = {"OTIO_SCHEMA": "Clip.2", "name": "far",
            "source_range": {"OTIO_SCHEMA": "TimeRange.1", "start_time": rt(source),
                             "duration": rt(10)}}
    track = {"OTIO_SCHEMA": "Track.1", "name": "V1", "kind": "Video", "children": [clip]}
    return json.dumps({"OTIO_SCHEMA": "Timeline.1", "name": "far",
                       "tracks": {"OTIO_SCHEMA": "Stack.1", "children": [track]}})


class NothingLostTest(TempDirTest):
    """Nothing a list holds is cut, dropped or written as another value without a word."""

    HEADER = "TITLE: LONG TEXTS\nFCM: NON-DROP FRAME\n\n"
    EVENT = "001  R        V     C        01:00:00:00 01:00:01:00 01:00:00:00 01:00:01:00\n"

    def test_a_source_past_two_digit_hours_refuses_the_export_at_every_rate(self):
        rates = [("24", 24), ("25", 25), ("29.97", 30000 / 1001), ("30", 30), ("50", 50),
                 ("60", 60)]
        for fps, rate in rates:
            with self.subTest(fps=fps):
                src, out = self.path("far.otio"), self.path("far.edl")
                write(src, otio_clip_at(50000000, rate))
                r = run("convert", "--fps", fps, src, out)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("cannot be written with two-digit hours", r.stderr)
                self.assertFalse(os.path.exists(out))
        src, out = self.path("one.edl"), self.path("slipped.edl")
        write(src, self.HEADER + self.EVENT)
        r = run("edit", src, "-o", out, "slip", "01:00:00:10", "99999999")
        self.assertNotEqual(r.returncode, 0, r.stdout)
        self.assertIn("two-digit hours", r.stderr)
        self.assertFalse(os.path.exists(out))

    def test_long_texts_and_many_kept_lines_come_back_whole(self):
        name = "take " + "n" * 10000
        reel = "REEL_" + "r" * 300
        # Markers, written back in the padded form editing systems write.
        locs = ["* LOC: 01:00:00:%02d RED     marker %d" % (i % 30, i) for i in range(100)]
        long_line = "* " + "c" * 5000
        comment = ["* COMMENT: " + "m" * 6000, "* COMMENT: second line"]
        src = self.path("long.edl")
        write(src, self.HEADER + self.EVENT.replace("R       ", "R0001   ") +
              "\n".join(["* FROM CLIP NAME: " + name, *comment, "* TCS REEL: " + reel,
                         *locs, long_line]) + "\n")
        direct, otio, back = self.path("direct.edl"), self.path("via.otio"), self.path("back.edl")
        for args in [("convert", src, direct), ("convert", src, otio), ("convert", otio, back)]:
            r = run(*args)
            self.assertEqual(r.returncode, 0, r.stderr)
            # The only notes: the widest reel field, which holds no reel of 305
            # characters.
            expected = "" if args[2] == otio else (
                args[2] + ": note: reels of up to 305 characters: reel field 128 columns wide "
                "(--reel-width 8 writes the standard 8)\n" +
                args[2] + ": note: 1 reel name longer than 128 characters cut in the reel field, "
                "whole in \"* TCS REEL:\" comments\n")
            self.assertEqual(r.stderr, expected)
        for out in [direct, back]:
            with self.subTest(out=os.path.basename(out)):
                text = read(out)
                for line in ["* FROM CLIP NAME: " + name, *comment, "* TCS REEL: " + reel,
                             *locs, long_line]:
                    self.assertIn("\n" + line + "\n", text, line[:40])

    def test_a_title_longer_than_the_options_hold_is_shortened_with_a_note(self):
        title = "T" * 250 + "\u00e9" * 10  # 270 bytes; the cut falls inside a character
        src = self.path("titled.edl")
        write(src, "TITLE: " + title + "\nFCM: NON-DROP FRAME\n\n" + self.EVENT)
        for out in [self.path("out.edl"), self.path("out.otio")]:
            with self.subTest(out=os.path.basename(out)):
                r = run("convert", src, out)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(out + ": note: title of 270 bytes shortened to its first 254",
                              r.stderr)
                self.assertIn(title[:252], read(out))
                self.assertNotIn(title[:253], read(out))

    def test_a_nul_in_a_text_is_refused_with_its_place(self):
        src, out = self.path("nul.edl"), self.path("out.edl")
        write(src, (self.HEADER + self.EVENT + "* FROM CLIP NAME: take\0 2\n").encode(), "wb")
        r = run("convert", src, out)
        self.assertEqual(r.returncode, 2)
        self.assertIn("nul.edl:5: NUL byte at column 23", r.stderr)
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    TCS, DATA = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
