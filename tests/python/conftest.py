"""Shared fixtures of the Python module's tests (run by ctest, tests/python.cmake).

The environment names what the build made: PYTHONPATH holds the package,
TCS_BINARY the tcs tool, to compare the module's answers with the tool's.
"""
import json
import os
import subprocess

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(os.path.dirname(HERE), "data")
PROGRAMME = os.path.join(os.path.dirname(os.path.dirname(HERE)), "examples", "programme.edl")


def data(*parts):
    return os.path.join(DATA, *parts)


def tcs(*args):
    """Runs the tcs tool; returns (exit code, stdout, stderr)."""
    r = subprocess.run([os.environ["TCS_BINARY"], *args], capture_output=True, text=True)
    return r.returncode, r.stdout, r.stderr


def tcs_json(*args):
    code, out, err = tcs(*args)
    assert code == 0, err
    return json.loads(out)


def timecode_text(frame, fps):
    """HH:MM:SS:FF of a non-drop frame count, written independently of the library."""
    ff = frame % fps
    s = frame // fps
    return "%02d:%02d:%02d:%02d" % (s // 3600, s // 60 % 60, s % 60, ff)


def write_edl(path, events, fps=25, title="GENERATED"):
    """A CMX 3600 list of (reel, source in, length, channel field) events laid
    end to end from 01:00:00:00."""
    lines = ["TITLE: " + title, "FCM: NON-DROP FRAME", ""]
    record = 3600 * fps
    for n, (reel, src, length, field) in enumerate(events, 1):
        lines.append(
            "%03d  %-8s %-5s C        %s %s %s %s"
            % (
                n % 1000,
                reel,
                field,
                timecode_text(src, fps),
                timecode_text(src + length, fps),
                timecode_text(record, fps),
                timecode_text(record + length, fps),
            )
        )
        lines.append("* FROM CLIP NAME: shot %d" % n)
        record += length
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


@pytest.fixture
def long_list(tmp_path):
    """A list of 3000 picture-and-sound events, 2 s each."""
    path = tmp_path / "long.edl"
    write_edl(path, [("R%04d" % (n % 500), 50 * n, 50, "AA/V") for n in range(3000)])
    return str(path)
