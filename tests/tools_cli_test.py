#!/usr/bin/env python3
"""End-to-end tests of tcs as a command-line tool: standard streams and
special output paths, inputs, messages, help and --quiet.

    tools_cli_test.py TCS_BINARY DATA_DIR [unittest names...]
"""
import json
import os
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

TCS = ""
DATA = ""
PROGRAMME_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")


def run(*args, cwd=None, **kw):
    return subprocess.run([TCS, *args], cwd=cwd or DATA, capture_output=True, text=True, **kw)


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tcs-cli-test-")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def path(self, name):
        return os.path.join(self.tmp, name)


class QuietTest(TempDirTest):
    def test_quiet_drops_notes_and_wrote_lines_before_or_after_the_command(self):
        out = self.path("out.edl")
        loud = run("convert", "notes.edl", out)
        self.assertEqual(loud.returncode, 0, loud.stderr)
        self.assertIn("note:", loud.stderr)
        self.assertIn("wrote", loud.stdout)
        for args in (["--quiet", "convert", "notes.edl", out], ["convert", "notes.edl", out, "-q"]):
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))

    def test_quiet_keeps_results_errors_and_strict(self):
        r = run("show", "-q", "notes.edl")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertIn("first", r.stdout)
        r = run("show", "-q", "--strict", "notes.edl")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--strict", r.stderr)
        self.assertIn("2 notes", r.stderr)
        r = run("show", "-q", "missing.edl")
        self.assertEqual(r.returncode, 2)
        self.assertIn("missing.edl", r.stderr)


def dead_pid():
    """The id of a process that has ended."""
    p = subprocess.Popen(["true"])
    p.wait()
    return p.pid


class OutputTest(TempDirTest):
    def test_dash_is_standard_output_and_the_report_goes_to_standard_error(self):
        expected = self.path("expected.edl")
        self.assertEqual(run("convert", "small.edl", expected).returncode, 0)
        with open(expected, encoding="utf-8") as f:
            text = f.read()
        r = run("convert", "small.edl", "-")
        self.assertEqual((r.returncode, r.stdout), (0, text), r.stderr)
        r = run("edit", "small.edl", "-o", "-", "lift", "01:00:10:00", "01:00:11:00")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith("TITLE: SMALL\n"), r.stdout)
        self.assertIn("lift 01:00:10:00 01:00:11:00", r.stderr)
        self.assertNotIn("lift", r.stdout)
        self.assertNotIn("wrote", r.stdout + r.stderr)
        self.assertFalse(os.path.exists(os.path.join(DATA, "-")))
        r = run("convert", "small.edl", "-", "--to", "otio")
        self.assertEqual(json.loads(r.stdout)["OTIO_SCHEMA"], "Timeline.1")
        r = run("render", "small.edl", "-o", "-")
        self.assertTrue(r.stdout.startswith("<svg") or r.stdout.startswith("<?xml"), r.stdout[:40])

    def test_a_symlink_is_written_through_to_its_target(self):
        target = self.path("target.edl")
        with open(target, "w") as f:
            f.write("old\n")
        os.symlink("target.edl", self.path("link.edl"))
        os.symlink("link.edl", self.path("link2.edl"))
        os.symlink("new.edl", self.path("dangling.edl"))
        for link in ("link2.edl", "dangling.edl"):
            r = run("convert", "small.edl", self.path(link))
            self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.islink(self.path("link.edl")))
        self.assertTrue(os.path.islink(self.path("link2.edl")))
        self.assertTrue(os.path.islink(self.path("dangling.edl")))
        for name in ("target.edl", "new.edl"):
            with open(self.path(name), encoding="utf-8") as f:
                self.assertTrue(f.read().startswith("TITLE: SMALL\n"))
        self.assertEqual(sorted(os.listdir(self.tmp)),
                         ["dangling.edl", "link.edl", "link2.edl", "new.edl", "target.edl"])

    def test_a_fifo_is_written_into_never_replaced(self):
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        reader = subprocess.Popen(["cat", fifo], stdout=subprocess.PIPE, text=True)
        r = run("convert", "small.edl", fifo)
        got = reader.communicate(timeout=30)[0]
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(got.startswith("TITLE: SMALL\n"), got)
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        # The picture goes the same way.
        reader = subprocess.Popen(["cat", fifo], stdout=subprocess.PIPE, text=True)
        r = run("render", "small.edl", "-o", fifo)
        self.assertIn("</svg>", reader.communicate(timeout=30)[0])
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertEqual(os.listdir(self.tmp), ["pipe"])

    def test_a_full_device_gives_the_systems_reason(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        for args in (["convert", "small.edl", "/dev/full"],
                     ["render", "small.edl", "-o", "/dev/full"]):
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2)
                self.assertIn("/dev/full: cannot write: No space left on device", r.stderr)

    def test_stale_temporary_files_of_ended_runs_are_removed(self):
        out = self.path("out.edl")
        dead, alive = dead_pid(), os.getpid()
        stale = [f"out.edl.tmp{dead}", f"out.edl.tmp{dead}-7", f"out.edl.tmp{dead}.tmp{dead}-0"]
        kept = [f"out.edl.tmp{alive}-1", "out.edl.tmpfile", f"other.edl.tmp{dead}-1"]
        for name in stale + kept:
            with open(self.path(name), "w") as f:
                f.write("partial")
        for args in (["convert", "small.edl", out], ["render", "small.edl", "-o", out, "--force"]):
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(sorted(os.listdir(self.tmp)), sorted(kept + ["out.edl"]))

    def test_the_extension_names_the_kind_unless_to_does(self):
        small = os.path.join(DATA, "small.edl")
        for args, code in [(["convert", small, "x.mov"], 1),
                           (["convert", small, "noext"], 1),
                           (["edit", small, "-o", "x.mov", "gap", "0", "1"], 1),
                           (["record", small, "-o", "x.txt", "--command", "14"], 1),
                           (["render", small, "-o", "x.png"], 1),
                           (["convert", small, "x.mov", "--to", "otio"], 0),
                           (["convert", small, "X.EDL"], 0),
                           (["edit", small, "-o", "x.list", "--to", "edl", "gap", "0", "1"], 0)]:
            with self.subTest(args=args):
                r = run(*args, cwd=self.tmp)
                self.assertEqual(r.returncode, code, r.stderr)
                if code:
                    self.assertRegex(r.stderr, r"give --to edl or --to otio|named \.svg")
        with open(self.path("x.mov"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["OTIO_SCHEMA"], "Timeline.1")
        self.assertEqual(sorted(os.listdir(self.tmp)), ["X.EDL", "x.list", "x.mov"])

class InputTest(TempDirTest):
    def test_dash_reads_standard_input_for_every_reading_command(self):
        with open(os.path.join(DATA, "small.edl"), encoding="utf-8") as f:
            edl = f.read()
        otio = run("convert", "small.edl", "-", "--to", "otio").stdout
        by_name = json.loads(run("show", "--json", "small.edl").stdout)["clips"]
        for text in (edl, otio):
            with self.subTest(kind="otio" if text is otio else "edl"):
                r = run("show", "--json", "-", input=text)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(json.loads(r.stdout)["clips"], by_name)
        for args in (["at", "-", "01:00:02:00"], ["render", "-", "-o", self.path("x.svg")],
                     ["edit", "-", "--dry-run", "gap", "0", "1"],
                     ["record", "-", "--command", "14"], ["convert", "-", self.path("x.edl")]):
            with self.subTest(args=args[0]):
                r = run(*args, input=edl)
                self.assertEqual(r.returncode, 0, r.stderr)
        r = run("edit", "small.edl", "--dry-run", "--script", "-", input="gap 0 1\nbogus 1\n")
        self.assertEqual(r.returncode, 1)
        self.assertIn("<stdin>:2:", r.stderr)

    def test_a_bad_standard_input_is_named_as_such(self):
        r = run("show", "-", input="001  AAA  V  C  01:00:00:00 01:00:01:00 xx 01:00:01:00\n")
        self.assertEqual(r.returncode, 2)
        self.assertIn("tcs: <stdin>:1:", r.stderr)
        self.assertNotIn("tcs-", r.stderr)

    def test_a_fifo_input_is_refused_at_once_with_the_way_to_read_it(self):
        fifo = self.path("pipe.edl")
        os.mkfifo(fifo)
        for args in (["show", fifo], ["convert", fifo, self.path("x.edl")]):
            with self.subTest(args=args[0]):
                r = run(*args, timeout=30)
                self.assertEqual(r.returncode, 2)
                self.assertIn("pipe.edl: not a regular file (to read a pipe or a device, give -",
                              r.stderr)

    def test_the_reader_hands_back_title_rate_and_counting_of_an_otio_file(self):
        otio = self.path("pal.otio")
        r = run("convert", "small.edl", otio, "--fps", "25")
        self.assertEqual(r.returncode, 0, r.stderr)
        doc = json.loads(run("show", "--json", otio).stdout)
        self.assertEqual((doc["title"], doc["fps"], doc["dropFrame"]), ("SMALL", 25, False))
        self.assertEqual(doc["clips"][0]["recordIn"], "01:00:00:00")
        df = self.path("df.edl")
        with open(df, "w") as f:
            f.write("TITLE: DF\nFCM: DROP FRAME\n\n001  AAA      V     C        "
                    "00:00:00;00 00:00:01;00 01:00:00;00 01:00:01;00\n")
        for fps, drop in (("29.97", True), ("30", True)):
            r = run("convert", df, otio, "--fps", fps)
            self.assertEqual(r.returncode, 0, r.stderr)
            doc = json.loads(run("show", "--json", otio).stdout)
            self.assertEqual((doc["fps"], doc["dropFrame"]), (29.97, drop))
            self.assertEqual(doc["clips"][0]["recordIn"], "01:00:00;00")
        # --fps still decides: the file's times are counted at it.
        doc = json.loads(run("show", "--json", "--fps", "59.94", otio).stdout)
        self.assertEqual(doc["fps"], 59.94)

    def test_deeply_nested_metadata_is_read_once_without_a_crash(self):
        deep = self.path("deep.otio")
        n = 300000
        with open(deep, "w") as f:
            f.write('{"OTIO_SCHEMA": "Timeline.1", "name": "deep", "metadata": {"x": ' +
                    "[" * n + "]" * n +
                    '}, "tracks": {"OTIO_SCHEMA": "Stack.1", "children": []}}')
        for args in (["show", deep], ["convert", deep, self.path("x.edl")]):
            with self.subTest(args=args[0]):
                r = run(*args, timeout=60)
                self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("TITLE: deep", run("show", deep).stdout)

    def test_scratch_folders_of_ended_runs_are_removed(self):
        scratch = self.path("tmp")
        os.mkdir(scratch)
        dead = dead_pid()
        os.makedirs(os.path.join(scratch, f"tcs-{dead}-abcdef"))
        os.makedirs(os.path.join(scratch, f"tcs-{os.getpid()}-abcdef"))
        r = run("show", "-", input="TITLE: X\n", env={**os.environ, "TMPDIR": scratch})
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(os.listdir(scratch), [f"tcs-{os.getpid()}-abcdef"])


class MessageTest(TempDirTest):
    def test_a_frame_count_past_the_rate_names_the_rate_and_the_option(self):
        r = run("show", "sixty.edl")
        self.assertEqual(r.returncode, 2)
        self.assertIn("sixty.edl:3: frame count past the frame rate in timecode '01:00:03:58' "
                      "(read at 30 fps; give --fps 60 if the list runs at 60 fps)", r.stderr)
        self.assertEqual(run("show", "--fps", "60", "sixty.edl").returncode, 0)

    def test_a_timecode_in_the_other_counting_is_a_note_and_read_in_the_lists(self):
        # (list, timecode given, the same in the list's counting)
        for edl, given, own in (("small.edl", "01:00:05;00", "01:00:05:00"),
                                ("drop.edl", "01:00:30:00", "01:00:30;00")):
            with self.subTest(given=given):
                r = run("at", "--json", edl, given)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(f"tcs: note: timecode '{given}' is written", r.stderr)
                self.assertIn(f"but the list counts", r.stderr)
                self.assertIn(f"read as {own}", r.stderr)
                same = run("at", "--json", edl, own)
                self.assertEqual(same.stderr, "")
                self.assertEqual(json.loads(r.stdout), json.loads(same.stdout))
        self.assertEqual(run("at", "-q", "small.edl", "01:00:05;00").stderr, "")

    def test_out_of_memory_is_said_in_words_before_its_code(self):
        if os.environ.get("TCS_TOOL_SANITIZED"):
            self.skipTest("a sanitized tool needs more address space than the limit")
        import resource
        big = self.path("big.edl")
        with open(big, "w") as f:
            f.write("TITLE: BIG\n" + "* a comment line that the reader keeps going\n" * 1500000)

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (160 << 20, 160 << 20))
        r = subprocess.run([TCS, "show", big], capture_output=True, text=True, preexec_fn=limit)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("big.edl: out of memory (TCSERR_OUT_OF_MEMORY, 0xA808F020)", r.stderr)
        self.assertNotIn("TCSpace(", r.stderr)

    def test_a_failed_write_names_the_output_and_the_systems_reason(self):
        for out in ("no/such/out.edl", "no/such/out.otio"):
            with self.subTest(out=out):
                r = run("convert", "small.edl", self.path(out))
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stderr, "tcs: " + self.path(out) +
                                 ": cannot write: No such file or directory\n")


COMMANDS = ["show", "at", "edit", "record", "render", "convert", "demo", "help"]
VERBS = ["lift", "extract", "gap", "overwrite", "splice", "trim-in", "trim-out", "roll", "slip",
         "slide", "move", "undo", "redo"]


def examples_of(text):
    """The command lines under "Example:" or "Examples:" in a help text."""
    found, inside = [], False
    for line in text.splitlines():
        if line.startswith("Example"):
            inside = True
        elif inside and line.startswith("  ") and " tcs " in " " + line:
            found.append(line.strip())
        else:
            inside = False
    return found


class HelpTest(TempDirTest):
    def test_help_of_the_tool_every_command_and_every_verb(self):
        r = run("help")
        self.assertEqual(r.returncode, 0, r.stderr)
        for c in COMMANDS:
            self.assertIn("  " + c + " ", r.stdout)
        for c in COMMANDS:
            with self.subTest(command=c):
                a, b = run("help", c), run(c, "--help")
                self.assertEqual((a.returncode, b.returncode), (0, 0), a.stderr + b.stderr)
                self.assertEqual(a.stdout, b.stdout)
                self.assertIn("Usage: tcs " + c, a.stdout)
                self.assertTrue(examples_of(a.stdout), a.stdout)
        for v in VERBS:
            with self.subTest(verb=v):
                forms = [run("help", "edit", v), run("edit", v, "--help"),
                         run("edit", "small.edl", "-o", "x.edl", v, "--help")]
                for f in forms:
                    self.assertEqual(f.returncode, 0, f.stderr)
                    self.assertEqual(f.stdout, forms[0].stdout)
                self.assertRegex(f.stdout, "^Usage: (tcs edit FILE -o OUT \\[OPTIONS\\] " + v +
                                 " |a line '" + v + "' of tcs edit FILE --script)")
                self.assertEqual(len(examples_of(f.stdout)), 1, f.stdout)
                self.assertIn(v, run("help", "edit").stdout)
        self.assertEqual(os.listdir(DATA).count("x.edl"), 0)

    def test_every_example_runs(self):
        shutil.copy(os.path.join(PROGRAMME_DIR, "programme.edl"), self.tmp)
        self.assertEqual(run("convert", "programme.edl", "programme.otio", cwd=self.tmp).returncode, 0)
        lines = []
        for topic in [[c] for c in COMMANDS] + [["edit", v] for v in VERBS]:
            lines += examples_of(run("help", *topic).stdout)
        self.assertGreater(len(lines), len(COMMANDS) + len(VERBS))
        for line in lines:
            with self.subTest(example=line):
                r = subprocess.run(line.replace("tcs ", shlex.quote(TCS) + " ", 1), shell=True,
                                   cwd=self.tmp, capture_output=True, text=True)
                self.assertEqual(r.returncode, 0, r.stderr)

    def test_misspelt_commands_options_and_verbs_get_a_suggestion(self):
        for args, suggestion in [(["sho", "small.edl"], "did you mean 'show'?"),
                                 (["conver", "a", "b"], "did you mean 'convert'?"),
                                 (["--quite", "show", "small.edl"], "did you mean '--quiet'?"),
                                 (["show", "small.edl", "--jsn"], "did you mean '--json'?"),
                                 (["edit", "small.edl", "--dryrun", "gap", "0", "1"],
                                  "did you mean '--dry-run'?"),
                                 (["at", "small.edl", "0", "--chanel", "V1"],
                                  "did you mean '--channel'?"),
                                 (["edit", "small.edl", "--dry-run", "trimin", "0", "1"],
                                  "did you mean 'trim-in'?"),
                                 (["help", "edti"], "did you mean 'edit'?"),
                                 (["help", "edit", "slid"], "did you mean 'slip' or 'slide'?")]:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(suggestion, r.stderr)
        # A negative frame count is an argument, not an option.
        r = run("edit", "small.edl", "--dry-run", "--channels", "V1", "slip", "01:00:05:00", "-12")
        self.assertEqual(r.returncode, 0, r.stderr)
        r = run("edit", "small.edl", "--dry-run", "--script", "-", input="gap 0 1\nsplise 0 1\n")
        self.assertIn("<stdin>:2: unknown edit 'splise' (did you mean 'splice'?)", r.stderr)

    def test_the_man_page_holds_every_command_option_and_verb(self):
        page = run("help", "--man").stdout
        self.assertTrue(page.startswith(".TH TCS 1 "))
        for c in COMMANDS:
            self.assertIn('.SS "tcs ' + c, page)
        for v in VERBS:
            self.assertIn(".B " + v.replace("-", "\\-") + " ", page)
        for option in ("json", "dry\\-run", "per\\-track", "quiet", "fps"):
            self.assertIn("\\-\\-" + option, page)
        if shutil.which("groff"):
            r = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=page,
                               capture_output=True, text=True)
            self.assertEqual(r.stderr, "")

    def test_bash_completion_completes_commands_options_verbs_and_values(self):
        if not shutil.which("bash"):
            self.skipTest("no bash")
        script = self.path("tcs.bash")
        with open(script, "w") as f:
            f.write(run("help", "--bash-completion").stdout)

        def complete(*words):
            line = " ".join(shlex.quote(w) for w in ("tcs",) + words)
            r = subprocess.run(["bash", "-c", f"complete() {{ :; }}; . {shlex.quote(script)}; "
                                f"COMP_WORDS=({line}); COMP_CWORD={len(words)}; _tcs; "
                                'printf "%s\\n" "${COMPREPLY[@]}"'],
                               cwd=DATA, capture_output=True, text=True)
            self.assertEqual(r.stderr, "")
            return set(r.stdout.split())
        self.assertEqual(complete("sh"), {"show"})
        self.assertIn("--json", complete("show", "small.edl", "--js"))
        self.assertEqual(complete("edit", "small.edl", "trim"), {"trim-in", "trim-out"})
        self.assertEqual(complete("convert", "--to", ""), {"edl", "otio"})
        self.assertEqual(complete("show", "--fps", "29"), {"29.97"})
        self.assertIn("small.edl", complete("show", "sma"))
        self.assertEqual(complete("help", "edit", "sl"), {"slip", "slide"})


def long_list(path, n):
    """A list of n one-second clips on V1, numbered as lists number them:
    001 to 999, then 001 again."""
    def tc(frames):
        s, f = divmod(frames, 30)
        m, s = divmod(s, 60)
        h, m = divmod(m, 60)
        return f"{h + 1:02d}:{m:02d}:{s:02d}:{f:02d}"
    with open(path, "w") as f:
        f.write("TITLE: LONG\nFCM: NON-DROP FRAME\n\n")
        for i in range(n):
            f.write(f"{i % 999 + 1:03d}  R{i % 7:<7d} V     C        "
                    f"{tc(i * 30)} {tc(i * 30 + 30)} {tc(i * 30)} {tc(i * 30 + 30)}\n"
                    f"* FROM CLIP NAME: clip {i}\n")


class ShowDetailTest(TempDirTest):
    EDL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "edl")

    def show(self, name):
        r = run("show", "--json", os.path.join(self.EDL, name))
        self.assertEqual(r.returncode, 0, r.stderr)
        return json.loads(r.stdout)["clips"]

    def test_speed_freeze_keys_and_kept_lines_in_show_json_and_text(self):
        clips = self.show("speed_m2.edl")
        self.assertEqual([c["speed"] for c in clips],
                         [{"fps": 47.6, "freeze": False, "rate": 30},
                          {"fps": 0.0, "freeze": True, "rate": 30}, None])
        keys = [c["key"] for c in self.show("keys_fades.edl") if c["key"]]
        self.assertEqual(keys, [
            {"kind": "key", "reel": "TITLE", "sourceIn": "00:02:00:00", "sourceInFrame": 3600,
             "frames": 10},
            {"kind": "key out", "reel": "BUG", "sourceIn": "00:05:00:00", "sourceInFrame": 9000,
             "frames": 15}])
        kept = self.show("kept_comments.edl")
        # LOC lines are markers; the other comment lines stay kept lines.
        self.assertEqual(kept[0]["kept"][0], "* SOURCE FILE: /media/day1/a.mov")
        self.assertEqual(kept[0]["markers"][0]["text"], "check focus")
        self.assertEqual(kept[1]["kept"], ["SPLIT:    AUDIO DELAY=  00:00:00:05"])
        text = run("show", os.path.join(self.EDL, "speed_m2.edl")).stdout
        self.assertIn("\n      speed   47.6 fps (M2, at 30 fps)\n", text)
        self.assertIn("\n      speed   freeze (M2 000.0)\n", text)
        text = run("show", os.path.join(self.EDL, "keys_fades.edl")).stdout
        self.assertIn("\n      key     key out of BUG from 00:05:00:00, 15 frames\n", text)
        text = run("show", os.path.join(self.EDL, "kept_comments.edl")).stdout
        self.assertIn("\n      kept    *ASC_SAT 1.0\n", text)

    def test_at_names_the_event_its_speed_and_kept_lines(self):
        r = run("at", os.path.join(self.EDL, "speed_m2.edl"), "00:00:01:10")
        self.assertIn("\n  event       2\n", r.stdout)
        self.assertIn("\n  speed       freeze (M2 000.0)\n", r.stdout)
        r = run("at", "--json", os.path.join(self.EDL, "kept_comments.edl"), "00:00:12:00")
        clip = json.loads(r.stdout)["clip"]
        self.assertEqual((clip["event"], clip["kept"]), (2, ["SPLIT:    AUDIO DELAY=  00:00:00:05"]))

    def test_counts_count_events_and_clips_not_event_numbers(self):
        edl = self.path("long.edl")
        long_list(edl, 1200)
        r = run("show", edl)
        self.assertEqual(r.stdout.splitlines()[1], "1200 events, 1200 clips, 30 fps")
        svg = self.path("long.svg")
        self.assertEqual(run("render", edl, "-o", svg).returncode, 0)
        with open(svg, encoding="utf-8") as f:
            self.assertIn("1200 events, 1200 clips", f.read())

    def test_a_ripple_of_many_clips_is_one_line_and_json_keeps_every_change(self):
        edl = self.path("long.edl")
        long_list(edl, 1200)
        r = run("edit", edl, "--dry-run", "extract", "01:00:00:00", "01:00:01:00")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual(len(lines), 4, r.stdout)
        self.assertRegex(lines[2], r"^  V1 +moved    1199 clips, #2 'clip 1' to #201 'clip 1199'  "
                                   r"01:00:01:00-01:20:00:00 -> 01:00:00:00-01:19:59:00 "
                                   r"\(-30 frames\)$")
        r = run("edit", edl, "--dry-run", "--json", "extract", "01:00:00:00", "01:00:01:00")
        changes = json.loads(r.stdout)["edits"][0]["changes"]
        self.assertEqual(sum(c["change"] == "moved" for c in changes), 1199)
        # Two clips moved alike stay two lines.
        short = self.path("short.edl")
        long_list(short, 3)
        r = run("edit", short, "--dry-run", "extract", "01:00:00:00", "01:00:01:00")
        self.assertEqual(len(r.stdout.splitlines()), 5, r.stdout)


def run_on_terminal(*args, env=None):
    """Runs tcs with standard error on a terminal; returns (code, stderr)."""
    import pty
    leader, follower = pty.openpty()
    try:
        p = subprocess.Popen([TCS, *args], cwd=DATA, stdout=subprocess.DEVNULL,
                             stderr=follower, env={**os.environ, **(env or {})})
        os.close(follower)
        follower = -1
        chunks = []
        while True:
            try:
                data = os.read(leader, 4096)
            except OSError:  # the terminal closes with the last writer
                break
            if not data:
                break
            chunks.append(data)
        return p.wait(), b"".join(chunks).decode()
    finally:
        os.close(leader)
        if follower >= 0:
            os.close(follower)


class ProgressTest(TempDirTest):
    def test_long_work_shows_a_progress_line_on_a_terminal_and_wipes_it(self):
        out = self.path("out.edl")
        code, err = run_on_terminal("convert", "notes.edl", out,
                                    env={"TCS_PROGRESS_DELAY_MS": "0"})
        self.assertEqual(code, 0, err)
        self.assertIn("\rtcs: reading notes.edl (0 s)", err)
        self.assertIn("\r\x1b[K", err)

    def test_no_progress_line_for_short_work_when_quiet_or_off_a_terminal(self):
        out = self.path("out.edl")
        code, err = run_on_terminal("convert", "notes.edl", out)
        self.assertEqual(code, 0, err)
        self.assertNotIn("reading", err)
        code, err = run_on_terminal("convert", "-q", "notes.edl", out,
                                    env={"TCS_PROGRESS_DELAY_MS": "0"})
        self.assertEqual((code, err), (0, ""))
        r = run("convert", "notes.edl", out, env={**os.environ, "TCS_PROGRESS_DELAY_MS": "0"})
        self.assertNotIn("reading", r.stderr)


if __name__ == "__main__":
    TCS, DATA = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
