#!/usr/bin/env python3
"""End-to-end tests of the tcs tool on OpenTimelineIO files (.otio).

    tools_otio_test.py TCS_BINARY SOURCE_DIR [unittest names...]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TCS = ""
SOURCE = ""


def src(*parts):
    return os.path.join(SOURCE, *parts)


def programme():
    return src("examples", "programme.edl")


def speed_list():
    return src("tests", "data", "edl", "speed_m2.edl")


def run(*args, cwd=None):
    return subprocess.run([TCS, *args], cwd=cwd, capture_output=True, text=True)


def read(path):
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def rt(value, rate=30.0):
    return {"OTIO_SCHEMA": "RationalTime.1", "rate": rate, "value": value}


def clip(name, start, duration, **extra):
    c = {"OTIO_SCHEMA": "Clip.2", "name": name,
         "source_range": {"OTIO_SCHEMA": "TimeRange.1", "start_time": rt(start),
                          "duration": rt(duration)}}
    c.update(extra)
    return c


def timeline(*children, name="small"):
    return json.dumps({"OTIO_SCHEMA": "Timeline.1", "name": name,
                       "global_start_time": rt(108000),
                       "tracks": {"OTIO_SCHEMA": "Stack.1", "children": [
                           {"OTIO_SCHEMA": "Track.1", "name": "V1", "kind": "Video",
                            "children": list(children)}]}})


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tcs-otio-test-")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def ok(self, *args):
        r = run(*args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r

    def to_otio(self, edl, name="list.otio", *options):
        out = self.path(name)
        self.ok("convert", *options, edl, out)
        return out


class ConvertTest(TempDirTest):
    def test_edl_to_otio_to_edl_gives_the_same_list_byte_for_byte(self):
        # The sample programme (every walked channel kind, dissolves, a
        # wipe, comments) and a list with M2 speed lines and a freeze.
        for edl in (programme(), speed_list()):
            with self.subTest(edl=os.path.basename(edl)):
                otio = self.to_otio(edl)
                back = self.path("back.edl")
                r = self.ok("convert", otio, back)
                self.assertEqual(r.stdout, "wrote %s\n" % back)
                self.assertEqual(read(back), read(edl))

    def test_speeds_are_time_effects_of_their_clips(self):
        doc = json.loads(read(self.to_otio(speed_list())))
        clips = doc["tracks"]["children"][0]["children"]
        effects = [[(e["OTIO_SCHEMA"], e["time_scalar"]) for e in c["effects"]]
                   for c in clips if c["OTIO_SCHEMA"] == "Clip.2"]
        self.assertEqual(effects, [[("LinearTimeWarp.1", 47.6 / 30)],
                                   [("FreezeFrame.1", 0.0)], []])

    def test_the_rate_and_the_title_go_into_the_timeline(self):
        # Without an FCM line 29.97 counts drop-frame.
        df = self.path("df.edl")
        write(df, "TITLE: NTSC\n\n001  A001     V     C        "
                  "00:00:10:00 00:00:14:00 01:00:00:00 01:00:04:00\n")
        title = "HARBOUR LIGHTS EP3 ROUGH CUT"
        # fps, list, its title, rate written, drop-frame flag, FCM line after the way back
        cases = [("25", programme(), title, 25.0, False, "FCM: NON-DROP FRAME"),
                 ("23.976", programme(), title, 24000 / 1001, False, "FCM: NON-DROP FRAME"),
                 ("29.97", programme(), title, 30000 / 1001, False, "FCM: NON-DROP FRAME"),
                 ("29.97", df, "NTSC", 30000 / 1001, True, "FCM: DROP FRAME")]
        for fps, edl, name, rate, drop, fcm in cases:
            with self.subTest(fps=fps, drop=drop):
                otio = self.to_otio(edl, "r.otio", "--fps", fps)
                doc = json.loads(read(otio))
                self.assertEqual(doc["name"], name)
                self.assertAlmostEqual(doc["global_start_time"]["rate"], rate, places=9)
                self.assertEqual(doc["metadata"]["tcspace"]["drop_frame"], drop)
                back = self.path("r.edl")
                self.ok("convert", "--fps", fps, otio, back)
                lines = read(back).splitlines()
                self.assertEqual(lines[:2], ["TITLE: " + name, fcm])
                self.assertEqual(self.ok("show", "--fps", fps, otio).stdout,
                                 self.ok("show", "--fps", fps, edl).stdout)

    def test_from_and_to_force_the_format_and_extensions_ignore_case(self):
        otio = self.to_otio(programme(), "PROG.OTIO")
        self.assertEqual(json.loads(read(otio))["OTIO_SCHEMA"], "Timeline.1")
        renamed = self.path("prog.json")
        shutil.copy(otio, renamed)
        out = self.path("out.edl")
        r = run("convert", renamed, out)  # read as an EDL
        self.assertEqual(r.returncode, 2)
        self.assertFalse(os.path.exists(out))
        self.ok("convert", "--from", "otio", renamed, out)
        self.assertEqual(read(out), read(programme()))
        txt = self.path("out.txt")
        self.ok("convert", "--to", "otio", programme(), txt)
        self.assertEqual(json.loads(read(txt))["OTIO_SCHEMA"], "Timeline.1")
        self.ok("convert", "--from", "edl", "--to", "edl", programme(), self.path("plain.txt"))
        self.assertEqual(read(self.path("plain.txt")), read(programme()))
        self.assertEqual(run("convert", "--to", "xml", programme(), txt).returncode, 1)


class ReadingTest(TempDirTest):
    def test_show_of_the_otio_equals_show_of_the_edl(self):
        for edl in (programme(), speed_list()):
            with self.subTest(edl=os.path.basename(edl)):
                otio = self.to_otio(edl)
                self.assertEqual(self.ok("show", otio).stdout, self.ok("show", edl).stdout)
                got = json.loads(self.ok("show", "--json", otio).stdout)
                want = json.loads(self.ok("show", "--json", edl).stdout)
                self.assertEqual(got.pop("file"), otio)
                want.pop("file")
                self.assertEqual(got, want)

    def test_at_shows_the_source_frame_at_the_clips_speed(self):
        otio = self.to_otio(speed_list())
        for tc in ("00:00:00:10", "00:00:01:10", "00:00:02:00"):
            with self.subTest(tc=tc):
                got = json.loads(self.ok("at", "--json", otio, tc).stdout)
                want = json.loads(self.ok("at", "--json", speed_list(), tc).stdout)
                self.assertEqual(got, want)
                self.assertTrue(got["covers"])

    def test_render_and_record_read_otio(self):
        otio = self.to_otio(programme())
        svg_otio, svg_edl = self.path("a.svg"), self.path("b.svg")
        self.ok("render", otio, "-o", svg_otio)
        self.ok("render", programme(), "-o", svg_edl)
        self.assertEqual(read(svg_otio), read(svg_edl))
        r = self.ok("record", otio, "--command", "14", "--query", "97", "--sub-code", "16",
                    "--position", "01:00:05:00")
        self.assertIn('text       "Harbour at dawn, wide"', r.stdout)

    def test_notes_are_printed_and_counted_and_strict_refuses(self):
        otio = self.path("notes.otio")
        write(otio, timeline({"OTIO_SCHEMA": "Sticker.1"},
                             clip("a", 0, 30, effects=[{"OTIO_SCHEMA": "VideoBlur.1"}])))
        r = self.ok("show", otio)
        self.assertIn(otio + ": note: V1 item 1: 'Sticker' skipped\n", r.stderr)
        self.assertIn(otio + ": note: V1 item 2: effect 'VideoBlur' ignored\n", r.stderr)
        self.assertIn("2 notes\n", r.stderr)
        self.assertIn("TITLE: small\n", r.stdout)
        out = self.path("out.edl")
        for args in (["show", otio], ["convert", otio, out]):
            with self.subTest(cmd=args[0]):
                r = run(*args, "--strict")
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("--strict", r.stderr)
        self.assertFalse(os.path.exists(out))


class WritingTest(TempDirTest):
    LIFT = ["lift", "01:00:20:00", "01:00:30:00"]

    def test_edit_writes_otio_as_the_edl_it_would_write(self):
        # From an EDL and from an .otio, to an EDL and to an .otio: the same
        # list each way.
        want = self.path("want.edl")
        self.ok("edit", programme(), "-o", want, *self.LIFT)
        otio_in = self.to_otio(programme(), "in.otio")
        for source in (programme(), otio_in):
            with self.subTest(source=os.path.basename(source)):
                cut = self.path("cut.otio")
                r = self.ok("edit", source, "-o", cut, *self.LIFT)
                self.assertIn("wrote " + cut, r.stdout)
                self.assertEqual(r.stderr, "")  # no V2-V4 note for an .otio
                back = self.path("cut.edl")
                self.ok("convert", cut, back)
                self.assertEqual(read(back), read(want))
                self.ok("edit", source, "-o", back, *self.LIFT)
                self.assertEqual(read(back), read(want))

    def test_record_writes_otio(self):
        out = self.path("erased.otio")
        self.ok("record", programme(), "-o", out, "--command", "8", "--flags", "masks,in,out",
                "--in", "01:00:00:00", "--out", "01:00:08:00", "--masks", "0x1,0x0")
        doc = json.loads(read(out))
        v1 = doc["tracks"]["children"][0]
        self.assertEqual(v1["name"], "V1")
        self.assertEqual(v1["children"][0]["OTIO_SCHEMA"], "Gap.1")
        self.assertEqual(v1["children"][0]["source_range"]["duration"]["value"], 240)

    def test_a_failed_write_gives_the_system_reason_and_leaves_nothing(self):
        out = self.path("no/such/folder/out.otio")
        r = run("convert", programme(), out)
        self.assertEqual(r.returncode, 2)
        self.assertIn(out + ": cannot write: No such file or directory", r.stderr)
        self.assertEqual(os.listdir(self.tmp), [])


class RefusalTest(TempDirTest):
    def test_no_otio_over_a_file_of_another_kind_without_force(self):
        edl = self.path("keep.edl")
        shutil.copy(programme(), edl)
        otio = self.to_otio(programme(), "keep.otio")
        before = read(otio)
        for args, message in (
                (["convert", "--to", "otio", programme(), edl],
                 "would write an OpenTimelineIO file over an existing EDL"),
                (["convert", "--to", "edl", programme(), otio],
                 "would write an EDL over an existing OpenTimelineIO file"),
                (["render", programme(), "-o", otio],
                 "would write an SVG picture over an existing OpenTimelineIO file")):
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(message + "; give --force", r.stderr)
        self.assertEqual(read(edl), read(programme()))
        self.assertEqual(read(otio), before)
        self.ok("convert", "--to", "otio", "--force", programme(), edl)
        self.assertEqual(json.loads(read(edl))["OTIO_SCHEMA"], "Timeline.1")

    def test_edl_layout_options_with_an_otio_output_are_usage_errors(self):
        out = self.path("out.otio")
        lift = ["lift", "01:00:00:00", "01:00:01:00"]
        for args, option in ((["convert", "--per-track", programme(), out], "--per-track"),
                             (["convert", "--reel-width", "32", programme(), out], "--reel-width"),
                             (["convert", "--to", "otio", "--reel-width", "8", programme(),
                               self.path("x.edl")], "--reel-width"),
                             (["edit", programme(), "-o", out, "--per-track", *lift], "--per-track"),
                             (["edit", programme(), "-o", out, "--reel-width", "128", *lift],
                              "--reel-width")):
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(option, r.stderr)
                self.assertIn("does not apply to an .otio output", r.stderr)
        self.assertEqual(os.listdir(self.tmp), [])

    def test_a_broken_otio_is_bad_input_naming_the_item(self):
        bad = {
            "negative.otio": (timeline(clip("a", 0, 30), clip("b", 0, -3)),
                              "V1 item 2: negative duration"),
            "fraction.otio": (timeline(clip("a", 0, 30.5)),
                              "V1 item 1 duration: is not a whole frame"),
            "notjson.otio": ('{"OTIO_SCHEMA": "Timeline.1", ', "not JSON"),
            "clip.otio": (json.dumps(clip("a", 0, 3)), "not an OpenTimelineIO timeline"),
        }
        out = self.path("out.edl")
        for name, (text, message) in bad.items():
            path = self.path(name)
            write(path, text)
            for args in (["show", path], ["convert", path, out],
                         ["edit", path, "-o", self.path("o.otio"), "lift", "0", "1"]):
                with self.subTest(file=name, cmd=args[0]):
                    r = run(*args)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn("tcs: " + path + ": " + message, r.stderr)
        self.assertFalse(os.path.exists(out))
        self.assertFalse(os.path.exists(self.path("o.otio")))


if __name__ == "__main__":
    TCS, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
