"""The example pipeline script (examples/pipeline.py) and the reel rename it uses."""
import os
import subprocess
import sys

import pytest

import tcspace
from conftest import PROGRAMME

EXAMPLE = os.path.join(os.path.dirname(PROGRAMME), "pipeline.py")


def test_example_reports_long_clips_fixes_a_reel_and_writes_otio(tmp_path):
    out = str(tmp_path / "out.otio")
    r = subprocess.run([sys.executable, EXAMPLE, PROGRAMME, out, "--longer-than", "00:00:14:00",
                        "--reel", "CAM_A01=CAM_A001"], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert lines[0] == PROGRAMME + ": HARBOUR LIGHTS EP3 ROUGH CUT"
    reported = [line.split()[0] for line in lines[2:] if line.startswith("  #")]
    t = tcspace.read(PROGRAMME, fps=25)
    assert reported == ["#%d" % e.number for e in t.events() if e.length > 14 * 25]
    assert "reel CAM_A01 -> CAM_A001: 6 clips" in lines
    written = tcspace.read(out, fps=25)
    assert written.title == t.title
    reels = [e.reel for e in written.events()]
    assert "CAM_A01" not in reels and reels.count("CAM_A001") == 2
    assert [e.reel.replace("CAM_A001", "CAM_A01") for e in written.events()] == [
        e.reel for e in t.events()]


def test_example_says_why_a_list_cannot_be_read(tmp_path):
    r = subprocess.run([sys.executable, EXAMPLE, str(tmp_path / "none.edl"),
                        str(tmp_path / "out.otio")], capture_output=True, text=True)
    assert r.returncode == 2 and "No such file or directory" in r.stderr
    assert not os.path.exists(tmp_path / "out.otio")


def test_rename_reel_keeps_everything_else():
    t = tcspace.read(PROGRAMME, fps=25)
    before = [(e.number, e.channels, int(e.record_in), int(e.record_out), int(e.source_in),
               e.name, e.comments, e.reel) for e in t.events()]
    assert t.rename_reel("GFX", "GRAPHICS") == 4  # one clip per channel: four on V2
    after = [(e.number, e.channels, int(e.record_in), int(e.record_out), int(e.source_in),
              e.name, e.comments, e.reel) for e in t.events()]
    assert after == [b[:-1] + ("GRAPHICS" if b[-1] == "GFX" else b[-1],) for b in before]
    assert t.rename_reel("GFX", "X") == 0
