"""Reading lists: title, rate, notes, the walk's events, and refusals."""
import os

import pytest

import tcspace
from conftest import PROGRAMME, data, tcs_json

LISTS = [
    (PROGRAMME, "25"),
    (data("tools", "small.edl"), "30"),
    (data("tools", "ramp.edl"), "24"),
    (data("edl", "speed_m2.edl"), "24"),
    (data("edl", "keys_fades.edl"), "30"),
    (data("edl", "sync_sound.edl"), "25"),
    (data("edl", "kept_comments.edl"), "30"),
    (data("otio", "transitions.otio"), "30"),
    (data("otio", "ntsc_start.otio"), "29.97"),
]


@pytest.mark.parametrize("path,fps", LISTS, ids=[os.path.basename(p) for p, _ in LISTS])
def test_events_are_the_walk_the_tool_shows(path, fps):
    shown = tcs_json("show", "--json", "--fps", fps, path)
    t = tcspace.read(path, fps=fps)
    assert t.title == shown["title"]
    assert t.drop_frame == shown["dropFrame"]
    events = t.events()
    assert len(events) == len(shown["clips"])
    for e, c in zip(events, shown["clips"]):
        assert e.number == c["event"]
        assert list(e.channels) == c["channels"]
        assert (e.record_in, e.record_out) == (c["recordInFrame"], c["recordOutFrame"])
        assert (e.source_in, e.source_out) == (c["sourceInFrame"], c["sourceOutFrame"])
        assert (e.record_in.tc, e.record_out.tc) == (c["recordIn"], c["recordOut"])
        assert (e.source_in.tc, e.source_out.tc) == (c["sourceIn"], c["sourceOut"])
        assert (e.reel, e.name) == (c["reel"], c["name"])
        assert "\n".join(e.comments) == c["comment"]
        assert [(m.frame, m.frame.tc, m.colour, m.text) for m in e.markers] == [
            (m["frame"], m["timecode"], m["colour"], m["text"]) for m in c.get("markers", [])]
        assert e.length == e.record_out - e.record_in
        tr = c["transition"]
        if tr["kind"] == "cut":
            assert e.transition is None
        else:
            assert (e.transition.kind, e.transition.code, e.transition.frames, e.transition.name) == (
                tr["kind"], tr["code"], tr["frames"], tr["name"])


def test_programme_header_and_first_events():
    t = tcspace.read(PROGRAMME, fps=25)
    assert (t.title, t.fps, t.drop_frame, t.notes) == ("HARBOUR LIGHTS EP3 ROUGH CUT", 25, False, [])
    first = next(iter(t))
    assert first.number == 1 and first.channels == ("V1",)
    assert first.record_in == 90000 and first.record_in.tc == "01:00:00:00"
    assert isinstance(first.record_in, int) and isinstance(first.record_in, tcspace.Frame)
    assert first.reel == "HBR_001" and first.name == "Harbour at dawn, wide"
    assert repr(first) == "<Event 1 V1 01:00:00:00-01:00:08:00 reel 'HBR_001' 'Harbour at dawn, wide'>"


def test_speed_changes_and_freezes():
    t = tcspace.read(data("edl", "speed_m2.edl"), fps=24)
    speeds = [e.speed for e in t.events()]
    assert speeds == [pytest.approx(47.6), 0.0, None]


@pytest.mark.parametrize("fps,value,drop", [
    (25, 25, False), ("25", 25, False), (23.976, 23.976, False), ("23.976", 23.976, False),
    (29.97, 29.97, True), ("59.94", 59.94, False), (None, 30, False), (60, 60, False),
])
def test_rates_as_tcs_takes_them(fps, value, drop):
    t = tcspace.read(data("tools", "small.edl"), fps=fps) if fps is not None else tcspace.read(data("tools", "small.edl"))
    assert t.fps == value
    # The list's FCM: NON-DROP FRAME line sets the counting.
    assert t.drop_frame is False
    assert tcspace.Timeline(fps=fps).drop_frame is drop


@pytest.mark.parametrize("fps", [26, "31", 29.9, "fast", True, [], -1])
def test_bad_rates_are_refused(fps):
    with pytest.raises((ValueError, TypeError)):
        tcspace.read(PROGRAMME, fps=fps)


def test_notes_are_line_and_text():
    t = tcspace.read(data("edl", "channels_wide.edl"))
    assert t.notes == [
        (7, "channel 'NONE' has no channel here: event skipped"),
        (12, "channel 'V9' has no channel here: event skipped"),
    ]


def test_strict_turns_notes_into_errors():
    path = data("edl", "channels_wide.edl")
    with pytest.raises(tcspace.ReadError) as e:
        tcspace.read(path, strict=True)
    assert e.value.file == path and e.value.line == 7
    assert e.value.reason == "channel 'NONE' has no channel here: event skipped"
    assert len(e.value.notes) == 2
    assert str(e.value).startswith(path + ":7: note: channel 'NONE'")
    # A list without notes reads the same with strict.
    assert len(tcspace.read(PROGRAMME, fps=25, strict=True).events()) == 21


def test_read_errors_name_file_and_line(tmp_path):
    bad = tmp_path / "bad.edl"
    bad.write_text("TITLE: BAD\n\n001  AAA      V     C        00:00:10:00 00:00:14:00 01:00:00:00\n")
    with pytest.raises(tcspace.ReadError) as e:
        tcspace.read(bad)
    assert e.value.file == str(bad) and e.value.line == 3
    assert e.value.reason and str(e.value).startswith(str(bad) + ":3: ")
    assert isinstance(e.value, tcspace.Error)


@pytest.mark.parametrize("name,content,reason,errno", [
    ("missing.edl", None, "cannot read the file: No such file or directory", 2),
    ("words.edl", "just some words\n", "no EDL events", None),
    ("broken.otio", "{\"OTIO_SCHEMA\": ", None, None),
    ("list.otio", "[]", None, None),
])
def test_unreadable_files(tmp_path, name, content, reason, errno):
    path = tmp_path / name
    if content is not None:
        path.write_text(content)
    with pytest.raises(tcspace.ReadError) as e:
        tcspace.read(path)
    assert e.value.file == str(path) and e.value.line is None
    if reason:
        assert e.value.reason.startswith(reason)
    assert e.value.errno == errno


def test_a_folder_is_not_a_list(tmp_path):
    with pytest.raises(tcspace.ReadError) as e:
        tcspace.read(tmp_path)
    assert "not a regular file" in e.value.reason


def test_paths_may_be_pathlike(tmp_path):
    import pathlib
    assert tcspace.read(pathlib.Path(PROGRAMME), fps=25).title == "HARBOUR LIGHTS EP3 ROUGH CUT"
    with pytest.raises(TypeError):
        tcspace.read(42)


def test_markers_are_data():
    t = tcspace.read(data("edl", "kept_comments.edl"), fps=30)
    first = t.events()[0]
    assert [(m.frame.tc, m.colour, m.text) for m in first.markers] == [
        ("00:00:01:00", "RED", "check focus")]
    assert repr(first.markers[0]) == "Marker(00:00:01:00, 'RED', 'check focus')"
