#!/usr/bin/env python3
"""End-to-end tests of tcs as a command-line tool: standard streams and
special output paths, inputs, messages, help and --quiet.

    tools_cli_test.py TCS_BINARY DATA_DIR [unittest names...]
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
