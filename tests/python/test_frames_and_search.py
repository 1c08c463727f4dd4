"""Frames and timecode both ways, and what plays at a frame (Timeline.at)."""
import pickle

import pytest

import tcspace
from conftest import PROGRAMME, data, tcs_json


@pytest.mark.parametrize("text,fps,frames", [
    ("01:00:00:00", 25, 90000), ("00:00:01:00", 24, 24), ("01:00:00;00", "29.97", 107892),
    ("00:01:00;02", "29.97", 1800), ("23:59:59:29", 30, 2591999), ("90250", 25, 90250),
    ("01:00:00:00", 23.976, 86400), ("00:00:00:59", "59.94", 59),
])
def test_timecode_both_ways(text, fps, frames):
    f = tcspace.timecode(text, fps=fps)
    assert f == frames and isinstance(f, tcspace.Frame)
    if ":" in text or ";" in text:
        assert tcspace.timecode(frames, fps=fps) == text
        assert f.tc == text


def test_drop_frame_can_be_switched_off():
    assert tcspace.timecode(1800, fps="29.97") == "00:01:00;02"
    assert tcspace.timecode(1800, fps="29.97", drop_frame=False) == "00:01:00:00"
    assert tcspace.timecode(3600, fps="59.94", drop_frame=True) == "00:01:00;04"
    with pytest.raises(ValueError):
        tcspace.timecode(1800, fps=25, drop_frame=True)


@pytest.mark.parametrize("value", ["01:00:00:25", "1:2", "00:61:00:00", "", "ab:cd:ef:gh"])
def test_bad_timecodes_are_value_errors(value):
    with pytest.raises(ValueError):
        tcspace.timecode(value, fps=25)


@pytest.mark.parametrize("value,error", [(-1, ValueError), (2**32, ValueError), (1.5, TypeError),
                                         (None, TypeError), (True, TypeError)])
def test_bad_frames(value, error):
    with pytest.raises(error):
        tcspace.timecode(value, fps=25)


def test_frames_are_ints():
    f = tcspace.timecode("01:00:00:10", fps=25)
    assert f + 1 == 90011 and type(f + 1) is int
    assert repr(f) == "Frame(90010, tc='01:00:00:10')"
    assert pickle.loads(pickle.dumps(f)) == 90010
    assert {f: 1}[90010] == 1


def test_timeline_frames_accept_ints_and_texts():
    t = tcspace.read(PROGRAMME, fps=25)
    assert t.frame("01:00:10:00") == 90250 == t.frame(90250)
    assert t.frame(90250).tc == "01:00:10:00"
    with pytest.raises(ValueError):
        t.frame(10692001)  # past the timeline's last frame
    with pytest.raises(ValueError):
        t.frame("120:00:00:00")


# (frame, channel, find) as `tcs at` takes them.
AT_CASES = [
    ("01:00:10:00", "V1", "exact"), ("01:00:10:00", "A1", "exact"), ("01:00:30:00", "V2", "exact"),
    ("01:00:01:00", "V2", "exact"), ("01:00:01:00", "V2", "next"), ("01:00:01:00", "V2", "prev"),
    ("01:00:35:00", "V2", "prev"), ("01:00:35:00", "V2", "nearest"), ("00:00:00:00", "V1", "prev"),
    ("02:00:00:00", "A5", "next"), ("01:00:20:00", "A16", "nearest"), ("01:01:39:24", "A4", "exact"),
]


@pytest.mark.parametrize("frame,channel,find", AT_CASES)
def test_at_finds_what_tcs_at_finds(frame, channel, find):
    t = tcspace.read(PROGRAMME, fps=25)
    expected = tcs_json("at", "--json", "--fps", "25", "--channel", channel, "--find", find,
                        PROGRAMME, frame)
    c = t.at(frame, channel=channel, find=find)
    if not expected["found"]:
        assert c is None
        return
    assert c is not None
    assert c.covers == expected["covers"]
    clip = expected["clip"]
    assert (list(c.channels), c.reel, c.name) == (clip["channels"], clip["reel"], clip["name"])
    if "event" in clip:
        assert c.number == clip["event"]
    assert (c.record_in, c.record_out) == (clip["recordInFrame"], clip["recordOutFrame"])
    if c.covers:
        assert c.source_frame == expected["sourceFrameNumber"]
        assert c.source_frame.tc == expected["sourceFrame"]
    else:
        assert c.source_frame is None


def test_at_takes_frames_as_ints_too():
    t = tcspace.read(PROGRAMME, fps=25)
    a, b = t.at("01:00:10:00"), t.at(90250)
    assert (a.name, a.source_frame) == (b.name, b.source_frame)
    assert repr(a).startswith("<Clip 6 V1 01:00:08:00-01:00:18:00")


def test_at_at_a_speed_change():
    t = tcspace.read(data("edl", "speed_m2.edl"), fps=24)
    expected = tcs_json("at", "--json", "--fps", "24", data("edl", "speed_m2.edl"), "00:00:00:12")
    assert t.at("00:00:00:12").source_frame == expected["sourceFrameNumber"]


@pytest.mark.parametrize("kwargs", [{"channel": "V5"}, {"channel": "B1"}, {"find": "closest"}])
def test_at_refuses_bad_arguments(kwargs):
    with pytest.raises(ValueError):
        tcspace.read(PROGRAMME, fps=25).at("01:00:10:00", **kwargs)
