"""Writing lists: .edl and .otio, per-track lists, reel widths, failures."""
import os

import pytest

import tcspace
from conftest import PROGRAMME, data, tcs


def shown(t):
    return [(e.number, e.channels, int(e.record_in), int(e.record_out), int(e.source_in),
             int(e.source_out), e.reel, e.name, e.comments,
             e.transition and (e.transition.code, e.transition.frames), e.speed)
            for e in t.events()]


@pytest.mark.parametrize("source,fps", [
    (PROGRAMME, 25), (data("edl", "speed_m2.edl"), 24), (data("edl", "keys_fades.edl"), 30),
    (data("otio", "transitions.otio"), 30),
])
@pytest.mark.parametrize("ext", [".edl", ".otio"])
def test_round_trip_keeps_every_event(tmp_path, source, fps, ext):
    t = tcspace.read(source, fps=fps)
    out = str(tmp_path / ("out" + ext))
    assert t.write(out) == [out]
    back = tcspace.read(out, fps=fps)
    assert back.title == t.title
    # An EDL numbers events that came without numbers.
    numbered = [e.number is not None for e in t.events()]
    assert [s if n else s[1:] for s, n in zip(shown(back), numbered)] == [
        s if n else s[1:] for s, n in zip(shown(t), numbered)]


def test_edl_is_the_list_tcs_convert_writes(tmp_path):
    ours, theirs = str(tmp_path / "ours.edl"), str(tmp_path / "theirs.edl")
    tcspace.read(PROGRAMME, fps=25).write(ours)
    code, _, err = tcs("convert", "--fps", "25", PROGRAMME, theirs)
    assert code == 0, err
    assert open(ours, "rb").read() == open(theirs, "rb").read()


def test_otio_is_the_file_tcs_convert_writes(tmp_path):
    ours, theirs = str(tmp_path / "ours.otio"), str(tmp_path / "theirs.otio")
    tcspace.read(PROGRAMME, fps=25).write(ours)
    code, _, err = tcs("convert", "--fps", "25", PROGRAMME, theirs)
    assert code == 0, err
    assert open(ours, "rb").read() == open(theirs, "rb").read()


def test_per_track_lists_are_those_tcs_convert_writes(tmp_path):
    t = tcspace.read(PROGRAMME, fps=25)
    written = t.write(str(tmp_path / "cut.edl"), per_track=True)
    assert written == [str(tmp_path / "cut.V1.edl"), str(tmp_path / "cut.V2.edl")]
    os.mkdir(tmp_path / "tool")
    code, _, err = tcs("convert", "--fps", "25", "--per-track", PROGRAMME,
                       str(tmp_path / "tool" / "cut.edl"))
    assert code == 0, err
    for name in ("cut.V1.edl", "cut.V2.edl"):
        assert open(tmp_path / name, "rb").read() == open(tmp_path / "tool" / name, "rb").read()
    v2 = tcspace.read(written[1], fps=25)
    assert {e.reel for e in v2.events() if "V1" in e.channels} == {"GFX"}


def test_reel_width(tmp_path):
    t = tcspace.Timeline(fps=25)
    out = str(tmp_path / "w.edl")
    src = tmp_path / "long_reel.edl"
    src.write_text("TITLE: LONG\nFCM: NON-DROP FRAME\n\n"
                   "001  A_0113C007_250602_103141_h1D4P V     C        "
                   "00:00:10:00 00:00:14:00 01:00:00:00 01:00:04:00\n")
    t = tcspace.read(src, fps=25)
    t.write(out, reel_width=32)
    assert tcspace.read(out, fps=25).events()[0].reel == "A_0113C007_250602_103141_h1D4P"
    with pytest.raises(ValueError):
        t.write(out, reel_width=10)


@pytest.mark.parametrize("name,kwargs", [
    ("x.otio", {"per_track": True}), ("x.otio", {"reel_width": 32}), ("x.mov", {}), ("x", {}),
])
def test_layout_options_and_names_that_do_not_fit(tmp_path, name, kwargs):
    t = tcspace.read(PROGRAMME, fps=25)
    with pytest.raises(ValueError):
        t.write(str(tmp_path / name), **kwargs)
    assert not os.listdir(tmp_path)


@pytest.mark.parametrize("ext", [".edl", ".otio"])
def test_write_failures_give_the_system_reason(tmp_path, ext):
    t = tcspace.read(PROGRAMME, fps=25)
    out = str(tmp_path / "no" / "such" / ("folder" + ext))
    with pytest.raises(OSError) as e:
        t.write(out)
    assert e.value.errno == 2 and e.value.filename == out


def test_title_is_written(tmp_path):
    t = tcspace.read(PROGRAMME, fps=25)
    t.title = "FINAL CUT"
    out = str(tmp_path / "t.edl")
    t.write(out)
    assert open(out).readline() == "TITLE: FINAL CUT\n"
    assert tcspace.read(out, fps=25).title == "FINAL CUT"


def test_an_empty_timeline_writes_an_empty_list(tmp_path):
    t = tcspace.Timeline(fps=25, title="EMPTY")
    assert t.events() == []
    out = str(tmp_path / "e.otio")
    t.write(out)
    back = tcspace.read(out, fps=25)
    assert back.title == "EMPTY" and back.events() == []


def test_titles_the_writers_cannot_hold_are_refused(tmp_path):
    t = tcspace.read(PROGRAMME, fps=25)
    t.title = "T" * 256
    with pytest.raises(ValueError):
        t.write(str(tmp_path / "long.edl"))
    with pytest.raises(ValueError):
        t.title = "A\0B"
    with pytest.raises(ValueError):
        t.rename_reel("GFX", "G\0X")
    assert not os.listdir(tmp_path)
