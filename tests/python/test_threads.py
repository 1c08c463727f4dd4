"""A Timeline shared by several Python threads, and long calls that let the
other threads run."""
import sys
import threading

import tcspace
from conftest import PROGRAMME, write_edl


def run_threads(count, work):
    errors = []

    def guarded(i):
        try:
            work(i)
        except BaseException as e:  # reported by the main thread
            errors.append(e)

    threads = [threading.Thread(target=guarded, args=(i,)) for i in range(count)]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    assert errors == []


def test_many_threads_read_search_and_write_one_timeline(tmp_path, long_list):
    t = tcspace.read(long_list, fps=25)
    expected = [(int(e.record_in), e.reel) for e in t.events()]
    assert len(expected) == 3000

    def work(i):
        for round in range(3):
            if i % 3 == 0:
                assert [(int(e.record_in), e.reel) for e in t.events()] == expected
            elif i % 3 == 1:
                out = str(tmp_path / ("t%d_%d%s" % (i, round, ".otio" if round % 2 else ".edl")))
                t.write(out)
            else:
                for k in range(0, 3000, 97):
                    c = t.at(90000 + 50 * k + 7, channel="A2")
                    assert c.reel == expected[k][1] and c.source_frame == 50 * k + 7

    run_threads(6, work)
    for path in tmp_path.glob("t1_*"):
        assert len(tcspace.read(str(path), fps=25).events()) == 3000


def test_threads_read_their_own_timelines_with_their_own_notes(tmp_path, long_list):
    noted = tmp_path / "noted.edl"
    noted.write_text(open(PROGRAMME).read() + "\n999  BAD      V9    C        "
                     "00:00:00:00 00:00:01:00 02:00:00:00 02:00:01:00\n")
    results = {}

    def work(i):
        path = str(noted) if i % 2 else long_list
        for _ in range(3):
            t = tcspace.read(path, fps=25)
            results.setdefault(i, set()).add((len(t.events()), tuple(t.notes)))

    run_threads(6, work)
    for i, seen in results.items():
        # Each read saw exactly its own list's notes, never another thread's.
        assert len(seen) == 1
        (count, notes), = seen
        if i % 2:
            last_line = len(noted.read_text().splitlines())
            assert count == 21 and notes == ((last_line, "channel 'V9' has no channel here: event skipped"),)
        else:
            assert count == 3000 and notes == ()


def ticks_during(call):
    """How often this thread counts while another thread is inside `call`.

    The switch interval is longer than the call, so the other thread keeps
    the interpreter lock from its start until it enters the call and, if
    the call keeps it, until it has finished: this thread counts only if
    the call lets go of the lock."""
    started, finished = threading.Event(), threading.Event()
    failures = []

    def worker():
        started.set()
        try:
            call()
        except BaseException as e:
            failures.append(e)
        finished.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(0.5)
    try:
        th = threading.Thread(target=worker)
        th.start()
        started.wait()
        ticks = 0
        while not finished.is_set():
            ticks += 1
        th.join()
    finally:
        sys.setswitchinterval(interval)
    assert failures == []
    return ticks


def test_long_calls_let_other_threads_run(tmp_path):
    path = str(tmp_path / "list.edl")
    write_edl(path, [("R%04d" % n, 50 * n, 50, "AA/V") for n in range(1000)])
    t = tcspace.read(path, fps=25)
    kept = []  # the timelines read, freed after the measurements
    calls = {
        "read": lambda: kept.append(tcspace.read(path, fps=25)),
        "events": t.events,
        "write .edl": lambda: t.write(str(tmp_path / "w.edl")),
        "write .otio": lambda: t.write(str(tmp_path / "w.otio")),
        "edit": lambda: t.edit("extract", "01:00:00:00", "01:00:10:00"),
        "undo": t.undo,
    }
    # A loaded machine may not run this thread before a short call ends:
    # some of the tries must see it run.
    ran = {name: any(ticks_during(call) > 0 for _ in range(20)) for name, call in calls.items()}
    kept.clear()

    def freed_while_counting():
        kept.append(tcspace.read(path, fps=25))
        return ticks_during(lambda: kept.clear()) > 0

    ran["freeing a timeline"] = any(freed_while_counting() for _ in range(20))
    assert all(ran.values()), ran


def test_walks_see_an_edit_whole_or_not_at_all(long_list):
    t = tcspace.read(long_list, fps=25)

    def shown():
        return [(int(e.record_in), int(e.record_out), e.reel, e.channels) for e in t.events()]

    before = shown()
    t.edit("extract", "01:00:10:00", "01:00:30:00")
    after = shown()
    t.undo()
    assert shown() == before and after != before
    stop = threading.Event()
    seen = []

    def editor(i):
        try:
            for _ in range(15):
                assert t.redo() is not None
                assert t.undo() is not None
        finally:
            stop.set()

    def walker(i):
        while not stop.is_set():
            state = shown()
            assert state in (before, after)
            seen.append(state == after)
            c = t.at("01:00:20:00", channel="A1")
            assert c is not None and c.reel in ("R0010", "R0020")

    run_threads(4, lambda i: editor(i) if i == 0 else walker(i))
    assert shown() == before and t.redo_count == 1
    assert seen
