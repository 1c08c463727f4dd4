// The compiled part of the Python module `tcspace` (imported as
// tcspace._tcspace; python/tcspace/__init__.py re-exports it).
//
// A Timeline owns one space of the library. Everything it does is a library
// call or a call of the tool's list reading (tools/tcs_session.h): this file
// only turns Python values into those calls' arguments and their results and
// reports into Python values and exceptions.
//
// Threads. Long calls (read, write, the walk, edits) run without the
// interpreter lock. A Timeline's own lock is shared by the calls that read
// its space (events, at, write) and taken alone by the calls that change it,
// so a walk or an export never sees half an edit and a clip found by `at` is
// copied before any edit can free it. The lock is always taken with the
// interpreter lock released, so a thread waiting for it never stalls the
// others.
//
// Reports. The library reports through one process-wide handler. The module
// installs its own at import: each report goes to the collector of the thread
// that made it (the library makes every report on its caller's thread), or
// to stderr when that thread has none.
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "tcs_reading.h"
#include "tcs_session.h"
#include "tcspace.h"

namespace py = pybind11;

namespace {

// ---- Reports ----------------------------------------------------------------

thread_local std::vector<std::string>* tReports = nullptr;

void routeReport(void*, const char* message) {
  if (tReports)
    tReports->emplace_back(message);
  else
    std::fprintf(stderr, "%s\n", message);
}

// Collects the library's reports made on this thread during its lifetime.
class Reports {
 public:
  Reports() : outer_(tReports) { tReports = &items; }
  ~Reports() { tReports = outer_; }
  Reports(const Reports&) = delete;
  Reports& operator=(const Reports&) = delete;
  std::vector<std::string> items;

 private:
  std::vector<std::string>* outer_;
};

constexpr std::string_view kLibraryPrefix = "TCSpace: ";

// A report of the library about `path`, taken apart: "TCSpace: PATH:LINE:
// text" or "TCSpace: PATH: text". Other reports keep their whole text.
struct Located {
  std::optional<unsigned> line;
  std::string text;
};

Located locate(std::string report, const std::string& path) {
  if (report.compare(0, kLibraryPrefix.size(), kLibraryPrefix) == 0)
    report.erase(0, kLibraryPrefix.size());
  const std::string head = path + ":";
  if (report.compare(0, head.size(), head) != 0) return {std::nullopt, report};
  std::string rest = report.substr(head.size());
  Located l;
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits > 0 && digits <= 9 && digits < rest.size() && rest[digits] == ':') {
    l.line = static_cast<unsigned>(std::stoul(rest.substr(0, digits)));
    rest.erase(0, digits + 1);
  }
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  l.text = rest;
  return l;
}

// ---- Exceptions ---------------------------------------------------------------

// The module's exception types, made at import and kept by the module.
PyObject* gError = nullptr;
PyObject* gReadError = nullptr;
PyObject* gRefused = nullptr;

// Raises an exception of `type` with `message` and the attributes given.
[[noreturn]] void raise(PyObject* type, const std::string& message,
                        std::initializer_list<std::pair<const char*, py::object>> attrs = {}) {
  py::object e = py::reinterpret_borrow<py::object>(type)(message);
  for (const auto& [name, value] : attrs) e.attr(name) = value;
  PyErr_SetObject(type, e.ptr());
  throw py::error_already_set();
}

// Runs a call of the tool's helpers; their usage errors (a bad timecode, a
// bad channel) become ValueError, their input errors tcspace.Error.
template <typename F>
auto toolCall(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const ToolError& e) {
    if (e.code == kExitUsage) throw py::value_error(e.message);
    raise(gError, e.message);
  }
}

py::object optionalLine(const std::optional<unsigned>& line) {
  return line ? py::object(py::int_(*line)) : py::object(py::none());
}

// ---- Frames and rates ---------------------------------------------------------

// How one timeline's frames read as timecode; shared by its frames.
struct Rate {
  TimecodeMode mode;
  std::string format(unsigned frames) const { return formatTimecode(frames, mode); }
};

// tcspace.Frame, an int with its timecode as .tc (made at import).
py::object gFrame;

py::object frameObject(unsigned value, const std::shared_ptr<const Rate>& rate) {
  return gFrame(value, py::cast(rate));
}

// The rate an `fps` argument names, as `tcs --fps` takes it: a text
// ("29.97"), an int (25) or a float (23.976). drop_frame, when given, sets
// the counting of a 30 or 60 fps rate.
TimecodeMode modeOf(const py::handle& fps, const py::handle& dropFrame = py::none()) {
  std::string name;
  if (fps.is_none()) {
    name = "30";
  } else if (py::isinstance<py::str>(fps)) {
    name = fps.cast<std::string>();
  } else if (py::isinstance<py::bool_>(fps)) {
    throw py::type_error("fps: give a frame rate such as 25 or \"29.97\"");
  } else if (py::isinstance<py::int_>(fps)) {
    name = std::to_string(fps.cast<long long>());
  } else if (py::isinstance<py::float_>(fps)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", fps.cast<double>());
    name = text;
  } else {
    throw py::type_error("fps: give a frame rate such as 25 or \"29.97\"");
  }
  TimecodeMode mode;
  try {
    mode = timecodeMode(name);
  } catch (const ToolError&) {
    throw py::value_error("fps " + py::repr(fps).cast<std::string>() + ": use " + kFrameRateHelp);
  }
  if (!dropFrame.is_none()) {
    const bool drop = dropFrame.cast<bool>();
    if (drop && mode.fps != 30 && mode.fps != 60)
      throw py::value_error("drop_frame: drop-frame counting is for 29.97 and 59.94 fps, not " +
                            mode.describe());
    mode.dropFrame = drop;
  }
  return mode;
}

// A frame argument: an int or a timecode text ("01:00:10:00", a frame
// number as text) in `mode`, at most the timeline's last frame.
unsigned frameArg(const py::handle& value, const TimecodeMode& mode, const char* what) {
  if (py::isinstance<py::str>(value)) {
    const std::string text = value.cast<std::string>();
    return toolCall([&] { return parseTimecode(text, mode, what); });
  }
  if (py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value)) {
    const long long n = value.cast<long long>();
    if (n < 0 || n > TCS_TC_MAX)
      throw py::value_error(std::string(what) + " " + std::to_string(n) +
                            ": frames run from 0 to " + std::to_string(TCS_TC_MAX));
    return static_cast<unsigned>(n);
  }
  throw py::type_error(std::string(what) + ": give a frame number or a timecode text");
}

// tcspace.timecode: a timecode text to its frame, a frame to its text.
py::object timecode(const py::handle& value, const py::handle& fps, const py::handle& dropFrame) {
  auto rate = std::make_shared<const Rate>(Rate{modeOf(fps, dropFrame)});
  if (py::isinstance<py::str>(value)) {
    const std::string text = value.cast<std::string>();
    return frameObject(toolCall([&] { return parseFrameUnlimited(text, rate->mode, "timecode"); }),
                       rate);
  }
  if (py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value)) {
    const long long n = value.cast<long long>();
    if (n < 0 || n > 0xFFFFFFFFll)
      throw py::value_error("timecode: frame " + std::to_string(n) + " is not a frame number");
    return py::str(rate->format(static_cast<unsigned>(n)));
  }
  throw py::type_error("timecode: give a frame number or a timecode text");
}

// ---- Events ---------------------------------------------------------------------

// One event of the walk, or the clip `at` found (as an event of its channel).
struct Event {
  TimelineEvent ev;
  std::shared_ptr<const Rate> rate;
};

// What `at` found: the clip and, when it covers the frame, the source frame.
struct Clip : Event {
  bool covers = false;
  unsigned sourceFrame = 0;
};

py::tuple channelNames(const ChannelMasks& m) {
  std::vector<std::string> names;
  for (unsigned i = 0; i < kWalkChannels; ++i)
    if (channelInMasks(i, m)) names.push_back(channelName(i));
  return py::cast(names);
}

py::list commentLines(const std::string& comment) {
  py::list lines;
  size_t pos = 0;
  while (pos < comment.size()) {
    size_t end = comment.find('\n', pos);
    if (end == std::string::npos) end = comment.size();
    std::string line = comment.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.append(line);
    pos = end + 1;
  }
  return lines;
}

// A transition at the start of an event: its code (0 a dissolve, 1-999 a
// wipe), its length in frames and its name.
struct Transition {
  unsigned code = 0;
  unsigned frames = 0;
  std::string name;
};

// A marker of an event: the record frame it marks, its colour
// (OpenTimelineIO's names such as RED; may be empty) and its text.
struct Marker {
  unsigned frame = 0;
  std::string colour, text;
  std::shared_ptr<const Rate> rate;
};

py::list markerList(const Event& e) {
  py::list out;
  for (const TimelineEvent::Marker& m : e.ev.markers)
    out.append(py::cast(Marker{m.frame, m.colour, m.text, e.rate}));
  return out;
}

std::string eventRepr(const Event& e) {
  const TimelineEvent& ev = e.ev;
  std::string r = "<Event ";
  r += ev.event ? std::to_string(ev.event) : "-";
  r += " " + channelsText(ev.channels) + " " + e.rate->format(ev.recIn) + "-" +
       e.rate->format(ev.recOut);
  if (!ev.reel.empty()) r += " reel " + py::repr(py::str(ev.reel)).cast<std::string>();
  if (!ev.name.empty()) r += " " + py::repr(py::str(ev.name)).cast<std::string>();
  return r + ">";
}

// ---- Timeline -------------------------------------------------------------------

// The registry of open spaces is not locked by the library.
std::mutex gRegistry;

struct Note {
  std::optional<unsigned> line;
  std::string text;
};

class Timeline {
 public:
  explicit Timeline(TimecodeMode mode, std::string title = {})
      : rate_(std::make_shared<const Rate>(Rate{mode})), title_(std::move(title)) {
    std::lock_guard<std::mutex> registry(gRegistry);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    if (!space_) throw std::bad_alloc();
  }
  ~Timeline() {
    // Emptying a long timeline takes a while: without the interpreter lock
    // when this thread holds it (Python drops the last reference).
    std::optional<py::gil_scoped_release> nogil;
    if (PyGILState_Check()) nogil.emplace();
    std::lock_guard<std::mutex> registry(gRegistry);
    tcsClose(space_);
  }
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;

  // What read() found in a list: its notes, and the reports of a refusal.
  struct ReadOutcome {
    unsigned result = 0;
    std::vector<std::string> notes, errors;
  };
  // Reads `path` into the (new, empty) space. No interpreter lock needed.
  ReadOutcome load(const std::string& path) {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    Reports reports;
    ReadOutcome out;
    TimecodeMode mode = rate_->mode;
    std::string title;
    out.result = readListInto(space_, path, listFormatOfName(path), mode, title);
    out.notes = takeReaderNotes(reports.items);
    out.errors = std::move(reports.items);
    if (out.result == 0 && out.errors.empty()) {
      rate_ = std::make_shared<const Rate>(Rate{mode});
      std::lock_guard<std::mutex> state(state_);
      title_ = title;
    }
    return out;
  }

  std::vector<TimelineEvent> events() {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    return walkEvents(space_);
  }

  ClipAt at(unsigned tc, unsigned channel, const std::string& find) {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    return clipAt(space_, tc, channel, find);
  }

  struct WriteOutcome {
    unsigned result = 0;
    int error = 0;  // errno after a failed write
    std::string path;
    std::vector<std::string> reports;
  };
  // Writes the lists; stops at the first that fails. `written` gets the
  // paths written.
  WriteOutcome write(const std::string& path, ListFormat format, unsigned reelWidth, bool perTrack,
                     std::vector<std::string>& written) {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    const std::string title = this->title();
    std::vector<std::pair<std::string, unsigned>> lists;  // path, video track
    if (perTrack) {
      for (unsigned track : perTrackVideoTracks(space_))
        lists.emplace_back(trackListPath(path, track), track);
    } else {
      lists.emplace_back(path, 0);
    }
    for (const auto& [listPath, track] : lists) {
      Reports reports;
      errno = 0;
      WriteOutcome out;
      out.result = writeListFrom(space_, listPath.c_str(), format, rate_->mode, title,
                                 EdlLayout{reelWidth, track});
      out.error = errno;
      out.path = listPath;
      out.reports = std::move(reports.items);
      if (out.result != 0 || !out.reports.empty()) return out;
      written.push_back(listPath);
    }
    return {};
  }

  // Gives every clip of reel `from` on the walk's channels the reel `to`,
  // laying a copy with the new reel over each (tcsAddClip), so the space
  // changes through its own calls. Refused (the text says why, nothing
  // changed) where such a clip overlaps a neighbour, which the lay would cut.
  struct RenameOutcome {
    unsigned renamed = 0;
    std::string refusal;
    std::vector<std::string> reports;
  };
  RenameOutcome renameReel(const std::string& from, const std::string& to) {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    RenameOutcome out;
    std::vector<std::pair<unsigned, CClip>> lays;  // channel index, the renamed copy
    for (unsigned index = 0; index < kWalkChannels; ++index) {
      const CTCLookup* lookup = space_->lookups[channelSlot(index)];
      if (!lookup) continue;
      const auto& entries = lookup->entries;
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        const CClip* clip = it->clip;
        if (!clip || (clip->reel ? clip->reel : "") != from) continue;
        const auto next = std::next(it);
        const bool overlaps =
            (next != entries.end() && next->start - it->start < it->length) ||
            (it != entries.begin() && it->start - std::prev(it)->start < std::prev(it)->length);
        if (overlaps) {
          out.refusal = "reel '" + from + "' on " + channelName(index) + " at " +
                        rate_->format(it->start) +
                        ": the clip overlaps a neighbour, which laying it again would cut";
          return out;
        }
        lays.emplace_back(index, *clip);
        lays.back().second.SetReel(to.c_str());
      }
    }
    Reports reports;
    for (auto& [index, copy] : lays)
      if (tcsAddClip(space_, &copy, channelSlot(index)) == 0) ++out.renamed;
    out.reports = std::move(reports.items);
    return out;
  }

  // One call of the editing layer; its refusals come back in the result's
  // message, so the reports they also make are dropped.
  CEditResult edit(const TCSEDIT& e) {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    Reports reports;
    return withReports(CSpaceEditor(space_).Edit(e), reports);
  }
  CEditResult undo() {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    Reports reports;
    return withReports(CSpaceEditor(space_).Undo(), reports);
  }
  CEditResult redo() {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    Reports reports;
    return withReports(CSpaceEditor(space_).Redo(), reports);
  }
  void setHistoryLimit(unsigned limit) {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    CSpaceEditor(space_).SetHistoryLimit(limit);
  }
  std::pair<unsigned, unsigned> history() {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    const CSpaceEditor editor(space_);
    return {editor.UndoCount(), editor.RedoCount()};
  }

  std::shared_ptr<const Rate> rate() const { return rate_; }
  std::string title() const {
    std::lock_guard<std::mutex> state(state_);
    return title_;
  }
  void setTitle(std::string title) {
    std::lock_guard<std::mutex> state(state_);
    title_ = std::move(title);
  }
  std::vector<Note> notes;  // set once by read(), before the timeline is shared

 private:
  // A failed call without a message of its own gets the library's reports.
  static CEditResult withReports(CEditResult r, const Reports& reports) {
    if (r.result != 0 && r.result != TCS_NOT_FOUND && r.message.empty())
      for (const std::string& line : reports.items)
        r.message += (r.message.empty() ? "" : "\n") + line;
    return r;
  }

  CTimeCodeSpace* space_ = nullptr;
  // Shared by the calls that read the space, alone by those that change it.
  std::shared_mutex mutex_;
  std::shared_ptr<const Rate> rate_;  // set by load() before the timeline is shared
  mutable std::mutex state_;          // guards title_
  std::string title_;
};

// Releases the interpreter lock for a long call; the Timeline is kept alive
// by the Python object that the call came through.
using NoGil = py::gil_scoped_release;

std::string pathArg(const py::handle& path) {
  py::object p = py::module_::import("os").attr("fspath")(path);
  if (!py::isinstance<py::str>(p)) throw py::type_error("path: give a str or os.PathLike of str");
  return p.cast<std::string>();
}

std::shared_ptr<Timeline> readTimeline(const py::handle& pathObj, const py::handle& fps,
                                       bool strict) {
  const std::string path = pathArg(pathObj);
  auto timeline = std::make_shared<Timeline>(modeOf(fps));
  Timeline::ReadOutcome out;
  {
    NoGil nogil;
    out = timeline->load(path);
  }
  py::list noteList;
  for (const std::string& n : out.notes) {
    Located l = locate(n, path);
    // "note: text" after the place.
    if (l.text.compare(0, 6, "note: ") == 0) l.text.erase(0, 6);
    timeline->notes.push_back({l.line, l.text});
    noteList.append(py::make_tuple(optionalLine(l.line), l.text));
  }
  if (out.result != 0 || !out.errors.empty()) {
    std::string message;
    std::optional<unsigned> line;
    std::string reason;
    for (const std::string& e : out.errors) {
      const Located l = locate(e, path);
      if (reason.empty()) {
        reason = l.text;
        line = l.line;
      }
      if (!message.empty()) message += "\n";
      message += e.compare(0, kLibraryPrefix.size(), kLibraryPrefix) == 0
                     ? e.substr(kLibraryPrefix.size())
                     : e;
    }
    if (message.empty()) message = reason = path + ": not read";
    // A file the system would not open or read gives its error number.
    const py::object error =
        out.result != 0 && out.result < 0x10000 ? py::object(py::int_(out.result)) : py::none();
    raise(gReadError, message,
          {{"file", py::str(path)},
           {"line", optionalLine(line)},
           {"reason", py::str(reason)},
           {"notes", noteList},
           {"errno", error}});
  }
  if (strict && !timeline->notes.empty()) {
    const Note& first = timeline->notes.front();
    std::string message = path + (first.line ? ":" + std::to_string(*first.line) : "") +
                          ": note: " + first.text + " (strict: the reader's notes are errors";
    if (timeline->notes.size() > 1)
      message += "; " + std::to_string(timeline->notes.size()) + " notes in all";
    message += ")";
    raise(gReadError, message,
          {{"file", py::str(path)},
           {"line", optionalLine(first.line)},
           {"reason", py::str(first.text)},
           {"notes", noteList},
           {"errno", py::none()}});
  }
  return timeline;
}

ListFormat writeFormatOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".otio") return ListFormat::Otio;
  if (ext == ".edl") return ListFormat::Edl;
  throw py::value_error(path + ": name the list .edl or .otio");
}

py::list writeTimeline(Timeline& t, const py::handle& pathObj, const py::handle& reelWidthObj,
                       bool perTrack) {
  const std::string path = pathArg(pathObj);
  const ListFormat format = writeFormatOf(path);
  unsigned reelWidth = EdlLayout{}.reelWidth;
  if (format == ListFormat::Otio && (perTrack || !reelWidthObj.is_none()))
    throw py::value_error(path + ": reel_width and per_track lay out EDLs, not .otio files");
  if (!reelWidthObj.is_none()) {
    const long long w = reelWidthObj.cast<long long>();
    if (w != 8 && w != 32 && w != 128) throw py::value_error("reel_width: use 8, 32 or 128");
    reelWidth = static_cast<unsigned>(w);
  }
  // The writers' options hold the title in 256 bytes.
  if (t.title().size() > 255)
    throw py::value_error("title of " + std::to_string(t.title().size()) +
                          " bytes: the writers hold at most 255");
  std::vector<std::string> written;
  Timeline::WriteOutcome out;
  {
    NoGil nogil;
    out = t.write(path, format, reelWidth, perTrack, written);
  }
  if (out.result != 0 || !out.reports.empty()) {
    std::string message;
    for (const std::string& r : out.reports) {
      if (!message.empty()) message += "\n";
      message += r.compare(0, kLibraryPrefix.size(), kLibraryPrefix) == 0
                     ? r.substr(kLibraryPrefix.size())
                     : r;
    }
    // The library gives a file's failure as the system's error number
    // (.otio) or as 0xFFFFFFFF with errno set (EDL).
    const int error = out.result != 0 && out.result < 0x10000 ? static_cast<int>(out.result)
                      : out.result == 0xFFFFFFFFu             ? out.error
                                                              : 0;
    if (error != 0) {
      if (message.empty()) message = out.path + ": cannot write: " + std::strerror(error);
      PyErr_SetObject(PyExc_OSError, py::make_tuple(error, message, out.path).ptr());
      throw py::error_already_set();
    }
    if (message.empty()) message = out.path + ": not written";
    raise(gError, message, {{"file", py::str(out.path)}});
  }
  return py::cast(written);
}

// A text the library keeps as a C string: no NUL inside.
std::string textArg(const std::string& text, const char* what) {
  if (text.find('\0') != std::string::npos)
    throw py::value_error(std::string(what) + ": a NUL character cannot be kept");
  return text;
}

unsigned renameReel(Timeline& t, const std::string& from, const std::string& to) {
  textArg(from, "old");
  textArg(to, "new");
  Timeline::RenameOutcome out;
  {
    NoGil nogil;
    out = t.renameReel(from, to);
  }
  if (!out.refusal.empty()) raise(gRefused, out.refusal, {{"reason", py::str(out.refusal)}});
  if (!out.reports.empty()) {
    std::string message;
    for (const std::string& r : out.reports) message += (message.empty() ? "" : "\n") + r;
    raise(gError, message);
  }
  return out.renamed;
}

unsigned channelArg(const std::string& name) {
  unsigned index = 0;
  if (!parseChannel(name, index))
    throw py::value_error("channel '" + name + "': use V1-V4 or A1-A16");
  return index;
}

py::object atFrame(Timeline& t, const py::handle& tcObj, const std::string& channelName,
                   const std::string& find) {
  const unsigned channel = channelArg(channelName);
  if (find != "exact" && find != "nearest" && find != "prev" && find != "next")
    throw py::value_error("find '" + find + "': use exact, nearest, prev or next");
  const auto rate = t.rate();
  const unsigned tc = frameArg(tcObj, rate->mode, "frame");
  ClipAt found;
  {
    NoGil nogil;
    found = t.at(tc, channel, find);
  }
  if (!found.found) return py::none();
  auto clip = std::make_shared<Clip>();
  clip->ev = std::move(found.clip);
  clip->rate = rate;
  clip->covers = found.covers;
  clip->sourceFrame = found.sourceFrame;
  return py::cast(clip);
}

py::list eventList(Timeline& t) {
  std::vector<TimelineEvent> evs;
  {
    NoGil nogil;
    evs = t.events();
  }
  const auto rate = t.rate();
  py::list out(evs.size());
  for (size_t i = 0; i < evs.size(); ++i)
    out[i] = py::cast(std::make_shared<Event>(Event{std::move(evs[i]), rate}));
  return out;
}

// ---- Edits ------------------------------------------------------------------------

// The verbs by the names `tcs edit` gives them ("trim_in" is taken for
// "trim-in" too), with the arguments each takes after AT.
struct VerbName {
  const char* name;
  unsigned verb;
  enum Args { InOut, Source, To, Frames } args;
};
constexpr VerbName kVerbs[] = {{"lift", TCS_VERB_LIFT, VerbName::InOut},
                               {"extract", TCS_VERB_EXTRACT, VerbName::InOut},
                               {"gap", TCS_VERB_GAP, VerbName::InOut},
                               {"overwrite", TCS_VERB_OVERWRITE, VerbName::Source},
                               {"splice", TCS_VERB_SPLICE, VerbName::Source},
                               {"trim-in", TCS_VERB_TRIM_IN, VerbName::To},
                               {"trim-out", TCS_VERB_TRIM_OUT, VerbName::To},
                               {"roll", TCS_VERB_ROLL, VerbName::To},
                               {"slip", TCS_VERB_SLIP, VerbName::Frames},
                               {"slide", TCS_VERB_SLIDE, VerbName::Frames},
                               {"move", TCS_VERB_MOVE, VerbName::To}};

const char* const kVerbUsage[] = {"lift IN OUT",
                                  "extract IN OUT",
                                  "gap IN OUT",
                                  "overwrite AT REEL SRCIN SRCOUT",
                                  "splice AT REEL SRCIN SRCOUT",
                                  "trim-in AT NEWIN",
                                  "trim-out AT NEWOUT",
                                  "roll AT NEWCUT",
                                  "slip AT FRAMES",
                                  "slide AT FRAMES",
                                  "move AT NEWSTART"};

// One edit's result as Python sees it: the report's values.
struct EditResult {
  CEditResult result;
  std::shared_ptr<const Rate> rate;
};

// A piece of a change as `tcs edit --json` writes it.
py::dict pieceDict(const CEditPiece& p, const Rate& rate) {
  py::dict d;
  d["recordIn"] = rate.format(p.start);
  d["recordOut"] = rate.format(p.end);
  d["sourceIn"] = rate.format(p.srcIn);
  d["recordInFrame"] = p.start;
  d["recordOutFrame"] = p.end;
  d["sourceInFrame"] = p.srcIn;
  return d;
}

// The changes as `tcs edit --json` writes them.
py::list changeList(const EditResult& r) {
  py::list out;
  for (const CEditChange& c : r.result.changes) {
    py::dict d;
    d["channel"] = c.channelName;
    d["change"] = c.kindName;
    d["name"] = c.name;
    d["reel"] = c.reel;
    d["event"] = c.event;
    py::list before, after;
    for (const CEditPiece& p : c.before) before.append(pieceDict(p, *r.rate));
    for (const CEditPiece& p : c.after) after.append(pieceDict(p, *r.rate));
    d["before"] = before;
    d["after"] = after;
    if (c.kind == TCS_CHANGE_MOVED || c.kind == TCS_CHANGE_SLIPPED) d["frames"] = c.frames;
    out.append(d);
  }
  return out;
}

ChannelMasks channelsArg(const py::handle& channels) {
  if (py::isinstance<py::str>(channels)) {
    const std::string text = channels.cast<std::string>();
    return toolCall([&] { return parseChannelList(text); });
  }
  ChannelMasks m;
  for (const py::handle& item : channels) {
    if (!py::isinstance<py::str>(item)) throw py::type_error("channels: give names such as 'V1'");
    const unsigned index = channelArg(item.cast<std::string>());
    if (index < kVideoChannels)
      m.video |= 1u << index;
    else
      m.audio |= 1u << (index - kVideoChannels);
  }
  if (m.video == 0 && m.audio == 0) throw py::value_error("channels: name at least one channel");
  return m;
}

int framesArg(const py::handle& value) {
  long long n = 0;
  if (py::isinstance<py::str>(value)) {
    const std::string text = value.cast<std::string>();
    size_t used = 0;
    try {
      n = std::stoll(text, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != text.size())
      throw py::value_error("FRAMES '" + text + "': give a whole number of frames");
  } else if (py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value)) {
    n = value.cast<long long>();
  } else {
    throw py::type_error("FRAMES: give a whole number of frames");
  }
  if (n < -static_cast<long long>(TCS_TC_MAX) || n > TCS_TC_MAX)
    throw py::value_error("FRAMES " + std::to_string(n) + ": more than the timeline holds");
  return static_cast<int>(n);
}

// Raises what a result of the editing layer says, or returns.
void raiseForEdit(const CEditResult& r) {
  if (r.result == 0) return;
  const std::string message =
      !r.message.empty() ? r.message
                         : "the editing layer failed (result " + std::to_string(r.result) + ")";
  if (r.result == TCSERR_EDIT_REFUSED)
    raise(gRefused, message, {{"reason", py::str(message)}, {"edit", py::str(r.edit)}});
  if (r.result == TCSERR_BAD_PARAMETER) throw py::value_error(message);
  if (r.result == TCSERR_OUT_OF_MEMORY) throw std::bad_alloc();
  raise(gError, message);
}

py::object editTimeline(Timeline& t, const std::string& verbName, const py::args& args,
                        const py::object& channels, bool dryRun, bool ripple, bool overwrite,
                        const py::object& name, bool strict) {
  std::string wanted = verbName;
  for (char& c : wanted)
    if (c == '_') c = '-';
  const VerbName* verb = nullptr;
  for (const VerbName& v : kVerbs)
    if (wanted == v.name) verb = &v;
  if (!verb) {
    std::string names;
    for (const VerbName& v : kVerbs) names += (names.empty() ? "" : ", ") + std::string(v.name);
    throw py::value_error("unknown edit '" + verbName + "': use " + names);
  }
  const size_t wantedArgs = verb->args == VerbName::Source ? 4 : 2;
  if (args.size() != wantedArgs)
    throw py::type_error(std::string("edit: give ") + kVerbUsage[verb - kVerbs]);
  const auto rate = t.rate();
  const TimecodeMode& mode = rate->mode;
  TCSEDIT edit;
  tcsInitEdit(&edit);
  edit.verb = verb->verb;
  edit.fps = mode.fps;
  edit.dropFrame = mode.dropFrame ? 1 : 0;
  std::string reel, clipName;
  switch (verb->args) {
    case VerbName::InOut:
      edit.at = frameArg(args[0], mode, "IN");
      edit.to = frameArg(args[1], mode, "OUT");
      break;
    case VerbName::Source:
      edit.at = frameArg(args[0], mode, "AT");
      if (!py::isinstance<py::str>(args[1])) throw py::type_error("REEL: give the reel's name");
      reel = args[1].cast<std::string>();
      edit.srcIn = frameArg(args[2], mode, "SRCIN");
      edit.srcOut = frameArg(args[3], mode, "SRCOUT");
      edit.reel = reel.c_str();
      break;
    case VerbName::To:
      edit.at = frameArg(args[0], mode, "AT");
      edit.to = frameArg(args[1], mode, verb->verb == TCS_VERB_MOVE ? "NEWSTART" : "TO");
      break;
    case VerbName::Frames:
      edit.at = frameArg(args[0], mode, "AT");
      edit.frames = framesArg(args[1]);
      break;
  }
  if (!name.is_none()) {
    clipName = name.cast<std::string>();
    edit.name = clipName.c_str();
  }
  if (!channels.is_none()) {
    const ChannelMasks m = channelsArg(channels);
    edit.flags |= TCS_EDITF_CHANNELS;
    edit.videoMask = m.video;
    edit.audioMask = m.audio;
  }
  if (dryRun) edit.flags |= TCS_EDITF_DRY_RUN;
  if (ripple) edit.flags |= TCS_EDITF_RIPPLE;
  if (overwrite) edit.flags |= TCS_EDITF_OVERWRITE;
  if (strict) edit.flags |= TCS_EDITF_STRICT;
  EditResult r{{}, rate};
  {
    NoGil nogil;
    r.result = t.edit(edit);
  }
  raiseForEdit(r.result);
  return py::cast(r);
}

py::object undoRedo(Timeline& t, bool undo) {
  EditResult r{{}, t.rate()};
  {
    NoGil nogil;
    r.result = undo ? t.undo() : t.redo();
  }
  if (r.result.result == TCS_NOT_FOUND) return py::none();
  raiseForEdit(r.result);
  return py::cast(r);
}

std::pair<unsigned, unsigned> historyOf(Timeline& t) {
  NoGil nogil;
  return t.history();
}

py::object fpsValue(const TimecodeMode& mode) {
  if (mode.rate.find('.') != std::string::npos) return py::float_(std::stod(mode.rate));
  return py::int_(std::stoi(mode.rate));
}

}  // namespace

PYBIND11_MODULE(_tcspace, m) {
  m.doc() = "tcspace: timelines of the tcspace library, read, searched, edited and written.";
  tcsSetErrorHandler(routeReport, nullptr);

  // Exceptions, named as the package shows them.
  gError = PyErr_NewExceptionWithDoc("tcspace.Error", "A failure of the tcspace library.",
                                     PyExc_Exception, nullptr);
  gReadError = PyErr_NewExceptionWithDoc(
      "tcspace.ReadError",
      "A list the library would not read: .file, .line (None when the failure has no line), "
      ".reason, .notes (the reader's notes so far) and .errno (the system's error number, or "
      "None).",
      gError, nullptr);
  gRefused = PyErr_NewExceptionWithDoc(
      "tcspace.Refused", "An edit the library refused: .reason says why.", gError, nullptr);
  m.add_object("Error", py::handle(gError));
  m.add_object("ReadError", py::handle(gReadError));
  m.add_object("Refused", py::handle(gRefused));

  py::class_<Rate, std::shared_ptr<Rate>>(m, "_Rate")
      .def("format", &Rate::format)
      .def("__repr__", [](const Rate& r) { return "<_Rate " + r.mode.describe() + ">"; });

  // Frame is an int, which a pybind11 class cannot be.
  py::dict scope;
  scope["__name__"] = "tcspace";
  py::exec(R"py(
class Frame(int):
    """A frame number (an int) of a timeline, with its timecode text as .tc."""

    def __new__(cls, value, rate):
        self = int.__new__(cls, value)
        self._rate = rate
        return self

    @property
    def tc(self):
        """The frame as timecode in its timeline's rate, "HH:MM:SS:FF"."""
        return self._rate.format(int(self))

    def __repr__(self):
        return "Frame(%d, tc=%r)" % (int(self), self.tc)

    def __reduce__(self):
        return (int, (int(self),))
)py",
           scope);
  gFrame = scope["Frame"];
  m.add_object("Frame", gFrame);

  py::class_<Transition>(m, "Transition",
                         "The transition at an event's start: kind, code (0 a dissolve, "
                         "1-999 a wipe), frames (its length) and name.")
      .def_property_readonly(
          "kind", [](const Transition& tr) { return tr.code == 0 ? "dissolve" : "wipe"; },
          "'dissolve' (code 0) or 'wipe'.")
      .def_readonly("code", &Transition::code)
      .def_readonly("frames", &Transition::frames)
      .def_readonly("name", &Transition::name)
      .def("__repr__", [](const Transition& tr) {
        return "Transition(code=" + std::to_string(tr.code) +
               ", frames=" + std::to_string(tr.frames) +
               ", name=" + py::repr(py::str(tr.name)).cast<std::string>() + ")";
      });

  py::class_<Marker>(m, "Marker",
                     "A marker of an event: frame (the record frame it marks), colour and text.")
      .def_property_readonly("frame",
                             [](const Marker& mk) { return frameObject(mk.frame, mk.rate); })
      .def_readonly("colour", &Marker::colour)
      .def_readonly("text", &Marker::text)
      .def("__repr__", [](const Marker& mk) {
        return "Marker(" + mk.rate->format(mk.frame) + ", " +
               py::repr(py::str(mk.colour)).cast<std::string>() + ", " +
               py::repr(py::str(mk.text)).cast<std::string>() + ")";
      });

  py::class_<Event, std::shared_ptr<Event>>(
      m, "Event", "One event of the walk: a clip and every channel that plays it from its start.")
      .def_property_readonly(
          "number",
          [](const Event& e) { return e.ev.event ? py::object(py::int_(e.ev.event)) : py::none(); },
          "The list's event number; None for a clip made by an edit.")
      .def_property_readonly(
          "channels", [](const Event& e) { return channelNames(e.ev.channels); },
          "The channels that play it: ('V1', 'A1', 'A2').")
      .def_property_readonly(
          "record_in", [](const Event& e) { return frameObject(e.ev.recIn, e.rate); },
          "First timeline frame.")
      .def_property_readonly(
          "record_out", [](const Event& e) { return frameObject(e.ev.recOut, e.rate); },
          "Timeline frame after the last (exclusive).")
      .def_property_readonly(
          "source_in", [](const Event& e) { return frameObject(e.ev.shownSrcIn(), e.rate); },
          "First source frame, as the list gives it.")
      .def_property_readonly(
          "source_out", [](const Event& e) { return frameObject(e.ev.shownSrcOut(), e.rate); },
          "Source frame after the last, as the list gives it.")
      .def_property_readonly("reel", [](const Event& e) { return e.ev.reel; })
      .def_property_readonly("name", [](const Event& e) { return e.ev.name; })
      .def_property_readonly(
          "transition",
          [](const Event& e) -> py::object {
            if (!e.ev.isTransition()) return py::none();
            return py::cast(Transition{e.ev.effectType, e.ev.effectDuration, e.ev.effectName});
          },
          "The transition at its start; None for a cut.")
      .def_property_readonly(
          "speed",
          [](const Event& e) -> py::object {
            if (e.ev.speedRate == 0) return py::none();
            return py::float_(e.ev.speedTenths / 10.0);
          },
          "The list's speed change (M2) in frames per second; None when it has none.")
      .def_property_readonly("markers", &markerList,
                             "The markers on the frames it plays, at their record frames.")
      .def_property_readonly(
          "comments", [](const Event& e) { return commentLines(e.ev.comment); },
          "The event's comment lines.")
      .def_property_readonly(
          "length", [](const Event& e) { return e.ev.recOut - e.ev.recIn; },
          "Its length in frames.")
      .def("__repr__", &eventRepr);

  py::class_<Clip, Event, std::shared_ptr<Clip>>(
      m, "Clip", "The clip Timeline.at found, as an event of the channel searched.")
      .def_property_readonly(
          "covers", [](const Clip& c) { return c.covers; },
          "True when it plays at the frame searched.")
      .def_property_readonly(
          "source_frame",
          [](const Clip& c) -> py::object {
            return c.covers ? frameObject(c.sourceFrame, c.rate) : py::none();
          },
          "The source frame it shows at the frame searched; None when it does not cover it.")
      .def("__repr__", [](const Clip& c) {
        std::string r = eventRepr(c);
        r.replace(0, 6, "<Clip");
        return r;
      });

  py::class_<EditResult>(m, "EditResult", "What one edit, undo or redo did.")
      .def_property_readonly(
          "edit", [](const EditResult& r) { return r.result.edit; },
          "The edit as text, as `tcs edit` writes it.")
      .def_property_readonly("changes", &changeList,
                             "The change report: one dict per channel and clip, as "
                             "`tcs edit --json` gives it.")
      .def_property_readonly(
          "notes", [](const EditResult& r) { return r.result.notes; },
          "Notes on the edit, such as channels that lose sync.")
      .def_property_readonly(
          "dry_run", [](const EditResult& r) { return r.result.dryRun; },
          "True for a dry run: nothing changed.")
      .def("__repr__", [](const EditResult& r) {
        return "<EditResult " + r.result.edit + ": " + std::to_string(r.result.changes.size()) +
               (r.result.changes.size() == 1 ? " change" : " changes") +
               (r.result.dryRun ? ", dry run>" : ">");
      });

  py::class_<Timeline, std::shared_ptr<Timeline>>(
      m, "Timeline", "A timeline of the library: read from a list, searched, edited, written.")
      .def(py::init([](const py::object& fps, const std::string& title) {
             return std::make_shared<Timeline>(modeOf(fps), textArg(title, "title"));
           }),
           py::arg("fps") = py::none(), py::arg("title") = "")
      .def_property(
          "title", &Timeline::title,
          [](Timeline& t, const std::string& title) { t.setTitle(textArg(title, "title")); })
      .def_property_readonly("fps", [](const Timeline& t) { return fpsValue(t.rate()->mode); })
      .def_property_readonly("drop_frame",
                             [](const Timeline& t) { return t.rate()->mode.dropFrame; })
      .def_property_readonly("notes",
                             [](const Timeline& t) {
                               py::list notes;
                               for (const Note& n : t.notes)
                                 notes.append(py::make_tuple(optionalLine(n.line), n.text));
                               return notes;
                             })
      .def("events", &eventList)
      .def("__iter__", [](Timeline& t) { return py::iter(eventList(t)); })
      .def("at", &atFrame, py::arg("frame"), py::kw_only(), py::arg("channel") = "V1",
           py::arg("find") = "exact")
      .def("write", &writeTimeline, py::arg("path"), py::kw_only(),
           py::arg("reel_width") = py::none(), py::arg("per_track") = false)
      .def("edit", &editTimeline, py::arg("verb"), py::kw_only(), py::arg("channels") = py::none(),
           py::arg("dry_run") = false, py::arg("ripple") = false, py::arg("overwrite") = false,
           py::arg("name") = py::none(), py::arg("strict") = false)
      .def(
          "undo", [](Timeline& t) { return undoRedo(t, true); },
          "Takes back the last edit; None when there is none.")
      .def(
          "redo", [](Timeline& t) { return undoRedo(t, false); },
          "Makes the last undone edit again; None when there is none.")
      .def_property_readonly(
          "undo_count", [](Timeline& t) { return historyOf(t).first; },
          "How many edits undo() can take back.")
      .def_property_readonly(
          "redo_count", [](Timeline& t) { return historyOf(t).second; },
          "How many edits redo() can make again.")
      .def("set_history_limit", &Timeline::setHistoryLimit, py::arg("limit"),
           "How many edits the history keeps (100 unless set; 0: none).")
      .def("rename_reel", &renameReel, py::arg("old"), py::arg("new"),
           "Gives every clip of reel `old` the reel `new`; returns how many clips (one per "
           "channel) changed. Not an edit of the editing layer: it ends the undo history.")
      .def(
          "frame",
          [](const Timeline& t, const py::handle& v) {
            const auto rate = t.rate();
            return frameObject(frameArg(v, rate->mode, "frame"), rate);
          },
          py::arg("value"))
      .def("__repr__", [](const Timeline& t) {
        const std::string title = t.title();
        return "<tcspace.Timeline " +
               (title.empty() ? std::string("(untitled)")
                              : py::repr(py::str(title)).cast<std::string>()) +
               ", " + t.rate()->mode.describe() + ">";
      });

  m.def("read", &readTimeline, py::arg("path"), py::kw_only(), py::arg("fps") = py::none(),
        py::arg("strict") = false);
  m.def("timecode", &timecode, py::arg("value"), py::kw_only(), py::arg("fps") = py::none(),
        py::arg("drop_frame") = py::none());
}
