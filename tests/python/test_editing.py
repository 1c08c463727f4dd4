"""Edits through the editing layer: every verb as `tcs edit` makes it, its
change report, refusals, dry runs, undo and redo."""
import json
import os

import pytest

import tcspace
from conftest import PROGRAMME, data, tcs

EDITS = data("tools", "edits.edl")

# (list, verb and arguments, options), every verb at least once.
CASES = [
    (EDITS, ["lift", "01:00:02:00", "01:00:06:00"], {}),
    (EDITS, ["lift", "01:00:02:00", "01:00:06:00"], {"channels": "V2,A1"}),
    (EDITS, ["extract", "01:00:02:00", "01:00:06:00"], {}),
    (EDITS, ["gap", "01:00:02:00", "01:00:07:00"], {}),
    (EDITS, ["overwrite", "01:00:03:00", "NEW", "00:10:00:00", "00:10:03:00"],
     {"channels": "V1", "name": "New"}),
    (EDITS, ["splice", "01:00:03:00", "NEW", "00:10:00:00", "00:10:03:00"], {"name": "New"}),
    (EDITS, ["trim-in", "01:00:05:00", "01:00:06:00"], {"channels": "V1"}),
    (EDITS, ["trim-in", "01:00:07:00", "01:00:08:00"], {"ripple": True}),
    (EDITS, ["trim-out", "01:00:05:00", "01:00:08:00"], {"channels": "V1"}),
    (EDITS, ["trim-out", "01:00:17:00", "01:00:19:00"], {"ripple": True}),
    (EDITS, ["roll", "01:00:04:00", "01:00:06:00"], {"channels": "V1"}),
    (EDITS, ["slip", "01:00:05:00", "+15"], {}),
    (EDITS, ["slide", "01:00:07:00", "+30"], {"channels": "V2"}),
    (EDITS, ["move", "01:00:02:00", "01:00:10:00"], {"channels": "V1"}),
    (EDITS, ["move", "01:00:02:00", "01:00:16:00"], {"channels": "V1", "overwrite": True}),
    (PROGRAMME, ["extract", "01:00:40:00", "01:00:52:00"], {}),
    (PROGRAMME, ["trim-out", "01:00:30:00", "01:00:38:00"], {"ripple": True}),
]
FPS = {EDITS: "30", PROGRAMME: "25"}


def tool_args(words, channels=None, ripple=False, overwrite=False, name=None):
    args = list(words)
    if channels:
        args += ["--channels", channels]
    if ripple:
        args.append("--ripple")
    if overwrite:
        args.append("--overwrite")
    if name:
        args += ["--name", name]
    return args


def state(t):
    return [(e.number, e.channels, int(e.record_in), int(e.record_out), int(e.source_in),
             int(e.source_out), e.reel, e.name, e.comments,
             e.transition and (e.transition.code, e.transition.frames, e.transition.name))
            for e in t.events()]


def case_id(case):
    return os.path.basename(case[0]) + ":" + " ".join(case[1]) + "".join(
        " --%s" % k for k in case[2])


@pytest.mark.parametrize("path,words,options", CASES, ids=[case_id(c) for c in CASES])
def test_every_verb_as_tcs_edit_makes_it(tmp_path, path, words, options):
    fps = FPS[path]
    out = str(tmp_path / "tool.edl")
    code, stdout, err = tcs("edit", path, "-o", out, "--fps", fps, "--json",
                            *tool_args(words, **options))
    assert code == 0, err
    expected = json.loads(stdout)["edits"][0]

    t = tcspace.read(path, fps=fps)
    before = state(t)
    verb, args = words[0], words[1:]
    dry = t.edit(verb, *args, dry_run=True, **options)
    assert state(t) == before
    assert dry.dry_run and dry.changes == expected["changes"]

    r = t.edit(verb, *args, **options)
    assert not r.dry_run
    assert r.edit.startswith(" ".join(words))
    assert r.changes == expected["changes"]
    assert r.changes, "an edit that is kept changes something"
    after = state(t)
    # The list the tool wrote holds the same events (an EDL renumbers events
    # whose numbers no longer rise).
    assert [s[1:] for s in after] == [s[1:] for s in state(tcspace.read(out, fps=fps))]

    assert t.undo() is not None and state(t) == before
    assert t.redo() is not None and state(t) == after


def test_frames_as_ints_and_texts_make_the_same_edit():
    a = tcspace.read(EDITS, fps=30)
    b = tcspace.read(EDITS, fps=30)
    ra = a.edit("extract", "01:00:02:00", "01:00:06:00")
    rb = b.edit("extract", a.frame("01:00:02:00"), 108180)
    assert ra.changes == rb.changes and state(a) == state(b)


def test_underscores_name_the_verbs_too():
    a = tcspace.read(EDITS, fps=30)
    b = tcspace.read(EDITS, fps=30)
    a.edit("trim-in", "01:00:05:00", "01:00:06:00", channels="V1")
    b.edit("trim_in", "01:00:05:00", "01:00:06:00", channels=["V1"])
    assert state(a) == state(b)


REFUSALS = [
    (["trim-in", "01:00:12:00", "01:00:11:00"], {"channels": "V1"}, "no clip under 01:00:12:00"),
    (["move", "01:00:02:00", "01:00:16:00"], {"channels": "V1"}, "give --overwrite"),
    (["slip", "01:00:05:00", "0"], {}, "nothing to slip"),
    (["lift", "01:00:10:00", "01:00:15:00"], {"channels": "V1"}, "nothing to lift"),
    (["gap", "01:00:30:00", "01:00:31:00"], {}, "nothing to open"),
]


@pytest.mark.parametrize("words,options,reason", REFUSALS, ids=[" ".join(w) for w, _, _ in REFUSALS])
def test_refusals_raise_with_the_library_reason_and_change_nothing(tmp_path, words, options, reason):
    t = tcspace.read(EDITS, fps=30)
    t.edit("lift", "01:00:22:00", "01:00:23:00")  # a history the refusal must keep
    before = state(t)
    undo_count = t.undo_count
    with pytest.raises(tcspace.Refused) as e:
        t.edit(words[0], *words[1:], **options)
    assert reason in e.value.reason and reason in str(e.value)
    assert isinstance(e.value, tcspace.Error)
    assert state(t) == before and t.undo_count == undo_count
    # The tool refuses it in the same words.
    code, _, err = tcs("edit", EDITS, "-o", str(tmp_path / "o.edl"), *tool_args(words, **options))
    assert code == 3 and reason in err


@pytest.mark.parametrize("call,error", [
    (lambda t: t.edit("cut", "01:00:00:00", "01:00:01:00"), ValueError),
    (lambda t: t.edit("lift", "01:00:00:00"), TypeError),
    (lambda t: t.edit("lift", "01:00:00:00", "01:00:01:00", "x"), TypeError),
    (lambda t: t.edit("lift", "01:00:00:00", "01:00:01:00", channels="V9"), ValueError),
    (lambda t: t.edit("lift", "01:00:00:00", "01:00:01:00", channels=[]), ValueError),
    (lambda t: t.edit("lift", "01:00:00:99", "01:00:01:00"), ValueError),
    (lambda t: t.edit("slip", "01:00:05:00", "fifteen"), ValueError),
    (lambda t: t.edit("overwrite", "01:00:03:00", 5, "00:10:00:00", "00:10:03:00"), TypeError),
    (lambda t: t.edit("lift", "01:00:06:00", "01:00:02:00"), ValueError),  # out before in
])
def test_bad_arguments(call, error):
    t = tcspace.read(EDITS, fps=30)
    before = state(t)
    with pytest.raises(error):
        call(t)
    assert state(t) == before


def test_undo_and_redo_walk_the_history():
    t = tcspace.read(PROGRAMME, fps=25)
    states = [state(t)]
    for verb, args, options in [
        ("extract", ("01:00:40:00", "01:00:52:00"), {}),
        ("slip", ("01:00:20:00", "15"), {}),
        ("splice", ("01:00:26:00", "INSERT", "00:00:00:00", "00:00:02:00"), {"name": "Cutaway"}),
        ("trim-out", ("01:00:30:00", "01:00:38:00"), {"ripple": True}),
    ]:
        t.edit(verb, *args, **options)
        states.append(state(t))
    assert (t.undo_count, t.redo_count) == (4, 0)
    for expected in reversed(states[:-1]):
        r = t.undo()
        assert r.changes and state(t) == expected
    assert t.undo() is None and state(t) == states[0]
    assert (t.undo_count, t.redo_count) == (0, 4)
    for expected in states[1:]:
        assert t.redo() is not None and state(t) == expected
    assert t.redo() is None
    # A new edit drops what could be redone.
    t.undo()
    t.edit("lift", "01:00:00:00", "01:00:01:00")
    assert t.redo_count == 0 and t.redo() is None


def test_history_limit_and_changes_outside_the_layer():
    t = tcspace.read(PROGRAMME, fps=25)
    t.set_history_limit(2)
    for start in ("01:00:00:00", "01:00:01:00", "01:00:02:00"):
        t.edit("lift", start, t.frame(t.frame(start) + 5))
    assert t.undo_count == 2
    # A reel rename is not an edit of the layer: it ends the history.
    t.rename_reel("GFX", "GRAPHICS")
    assert (t.undo_count, t.redo_count) == (0, 0) and t.undo() is None


def test_edit_result_repr_and_notes():
    t = tcspace.read(PROGRAMME, fps=25)
    r = t.edit("extract", "01:00:41:00", "01:00:43:10", channels="V1")
    assert r.notes and all(isinstance(n, str) for n in r.notes)
    assert repr(r).startswith("<EditResult extract 01:00:41:00 01:00:43:10")
    with pytest.raises(tcspace.Refused):
        tcspace.read(PROGRAMME, fps=25).edit("extract", "01:00:41:00", "01:00:43:10",
                                             channels="V1", strict=True)
