"""Timelines of the tcspace library: read, searched, edited and written.

    import tcspace
    t = tcspace.read("list.edl", fps=25)
    for e in t.events():
        print(e.number, e.channels, e.record_in.tc, e.reel, e.name)
    t.write("list.otio")

See docs/python.md for the whole interface.
"""
from ._tcspace import (
    Clip,
    EditResult,
    Error,
    Event,
    Frame,
    Marker,
    ReadError,
    Refused,
    Timeline,
    Transition,
    read,
    timecode,
)

__all__ = [
    "Clip",
    "EditResult",
    "Error",
    "Event",
    "Frame",
    "Marker",
    "ReadError",
    "Refused",
    "Timeline",
    "Transition",
    "read",
    "timecode",
]

for _type in (Clip, EditResult, Event, Marker, Timeline, Transition):
    _type.__module__ = __name__
del _type
