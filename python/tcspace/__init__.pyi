"""Type stubs of the tcspace module (docs/python.md describes it)."""
import os
from typing import Any, Iterable, Iterator, Literal, Optional, Union, overload

# A frame as an argument: a frame number, or a timecode text in the
# timeline's rate ("01:00:10:00", "01:00:10;00" drop-frame, "90250").
FrameLike = Union[int, str]
# A frame rate as `tcs --fps` takes it: 23.976, 24, 25, 29.97 (drop-frame
# 30), 30, 50, 59.94 or 60, as a number or a text.
Fps = Union[int, float, str]
Find = Literal["exact", "nearest", "prev", "next"]
StrPath = Union[str, "os.PathLike[str]"]

class Error(Exception):
    """A failure of the tcspace library."""

class ReadError(Error):
    """A list the library would not read (or, with strict=True, read with notes)."""

    file: str
    line: Optional[int]
    reason: str
    notes: list[tuple[Optional[int], str]]
    errno: Optional[int]

class Refused(Error):
    """An edit the library refused; nothing changed."""

    reason: str
    edit: str

class Frame(int):
    """A frame number of a timeline, with its timecode text as .tc."""

    @property
    def tc(self) -> str: ...

class Transition:
    """The transition at an event's start."""

    @property
    def kind(self) -> Literal["dissolve", "wipe"]: ...
    @property
    def code(self) -> int: ...
    @property
    def frames(self) -> int: ...
    @property
    def name(self) -> str: ...

class Event:
    """One event of the walk: a clip and every channel that plays it from its start."""

    @property
    def number(self) -> Optional[int]: ...
    @property
    def channels(self) -> tuple[str, ...]: ...
    @property
    def record_in(self) -> Frame: ...
    @property
    def record_out(self) -> Frame: ...
    @property
    def source_in(self) -> Frame: ...
    @property
    def source_out(self) -> Frame: ...
    @property
    def length(self) -> int: ...
    @property
    def reel(self) -> str: ...
    @property
    def name(self) -> str: ...
    @property
    def transition(self) -> Optional[Transition]: ...
    @property
    def speed(self) -> Optional[float]: ...
    @property
    def comments(self) -> list[str]: ...

class Clip(Event):
    """The clip Timeline.at found, as an event of the channel searched."""

    @property
    def covers(self) -> bool: ...
    @property
    def source_frame(self) -> Optional[Frame]: ...

class EditResult:
    """What one edit, undo or redo did."""

    @property
    def edit(self) -> str: ...
    @property
    def changes(self) -> list[dict[str, Any]]: ...
    @property
    def notes(self) -> list[str]: ...
    @property
    def dry_run(self) -> bool: ...

class Timeline:
    """A timeline of the library: read from a list, searched, edited, written."""

    def __init__(self, fps: Optional[Fps] = None, title: str = "") -> None: ...
    title: str
    @property
    def fps(self) -> Union[int, float]: ...
    @property
    def drop_frame(self) -> bool: ...
    @property
    def notes(self) -> list[tuple[Optional[int], str]]: ...
    def events(self) -> list[Event]: ...
    def __iter__(self) -> Iterator[Event]: ...
    def at(self, frame: FrameLike, *, channel: str = "V1", find: Find = "exact") -> Optional[Clip]: ...
    def frame(self, value: FrameLike) -> Frame: ...
    def edit(
        self,
        verb: str,
        *args: Union[FrameLike, str],
        channels: Union[str, Iterable[str], None] = None,
        dry_run: bool = False,
        ripple: bool = False,
        overwrite: bool = False,
        name: Optional[str] = None,
        strict: bool = False,
    ) -> EditResult: ...
    def undo(self) -> Optional[EditResult]: ...
    def redo(self) -> Optional[EditResult]: ...
    @property
    def undo_count(self) -> int: ...
    @property
    def redo_count(self) -> int: ...
    def set_history_limit(self, limit: int) -> None: ...
    def rename_reel(self, old: str, new: str) -> int: ...
    def write(
        self, path: StrPath, *, reel_width: Optional[int] = None, per_track: bool = False
    ) -> list[str]: ...

def read(path: StrPath, *, fps: Optional[Fps] = None, strict: bool = False) -> Timeline: ...
@overload
def timecode(value: str, *, fps: Optional[Fps] = None, drop_frame: Optional[bool] = None) -> Frame: ...
@overload
def timecode(value: int, *, fps: Optional[Fps] = None, drop_frame: Optional[bool] = None) -> str: ...
