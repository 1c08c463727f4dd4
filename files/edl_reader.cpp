#include "files/edl_reader.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/edl_cmx3600.h"
#include "platform/edl_timecode.h"
#include "tcspace.h"

bool EdlEvent::sameAs(const EdlEvent& o) const {
  return srcIn == o.srcIn && srcOut == o.srcOut && recIn == o.recIn && recOut == o.recOut &&
         videoMask == o.videoMask && audioMask == o.audioMask && thirdMask == o.thirdMask &&
         reel == o.reel && nameText == o.nameText && clipName == o.clipName &&
         comment == o.comment && transition == o.transition && effectType == o.effectType &&
         effectDuration == o.effectDuration && listLength == o.listLength &&
         listSrcIn == o.listSrcIn && listSrcOut == o.listSrcOut && speedTenths == o.speedTenths &&
         speedRate == o.speedRate && speedTc == o.speedTc && key == o.key &&
         keyDuration == o.keyDuration && keySrcIn == o.keySrcIn && keyReel == o.keyReel &&
         kept == o.kept && markers == o.markers;
}

namespace {

struct ParseFailure {
  std::string message;
  unsigned line = 0;  // 0: the line being read
};

// The transition field of an event line.
enum class Form { Cut, Dissolve, Wipe, KeyBackground, KeyIn, KeyOut };

// A "LOC:" line as read: its record frame, colour and text.
struct Locator {
  unsigned rec = 0;
  std::string colour, text, line;
  unsigned lineNumber = 0;
};

// An event as read, with what only the reading needs.
struct RawEvent {
  EdlEvent event;
  Form form = Form::Cut;
  bool reelRestored = false;
  bool hasOutgoing = false;  // the second line of a two-line transition
  std::string outgoingReel;
  bool skipped = false;    // read for its comments only: no clip
  bool failed = false;     // skipped as unreadable (noted once, with its line)
  bool namedByTo = false;  // "TO CLIP NAME:" named the clip
  std::vector<Locator> locators;
  bool hasOwnSrcIn = false;  // "* TCS SOURCE IN:" gave the clip's own source in
  unsigned ownSrcIn = 0;
};

constexpr size_t kMaxEventNumberDigits = 9;
constexpr size_t kMaxDurationDigits = 4;

class Cmx3600Parser {
 public:
  Cmx3600Parser(unsigned fps, bool dropFrame, bool strict, EdlParseInfo& info)
      : fps_(fps), dropFrame_(dropFrame), strict_(strict), info_(info) {}

  // Reads one line; an unreadable one is skipped with a note, or with
  // `strict` throws ParseFailure naming its line.
  void readLine(std::string_view line, unsigned number);
  // Reads an event line held for a continuation that did not come.
  void flushPending();
  void finish(std::vector<EdlEvent>& out);
  bool looksLikeEdl() const { return sawEventLine_ || sawHeader_; }
  // Every event line failed: the first failure, else line 0.
  EdlParseError unreadable() const {
    return failedEvents_ > 0 && readEvents_ == 0 ? firstFailure_ : EdlParseError{};
  }

 private:
  void parseLine(std::string_view line);
  template <typename F>
  void guarded(unsigned line, bool eventLine, F&& read);
  void parseEvent(std::string_view line);
  void parseComment(std::string_view line);
  void parseSpeed(std::string_view line);
  void parseAudio(std::string_view line);
  void keep(std::string_view line);
  void readLocator(RawEvent& raw, std::string_view line, const std::string& value);
  bool attachKey(RawEvent& raw);
  unsigned timecode(std::string_view tc) const;
  void note(std::string text) { info_.notes.push_back({line_, std::move(text)}); }
  void noteAt(unsigned line, std::string text) { info_.notes.push_back({line, std::move(text)}); }

  unsigned fps_;
  bool dropFrame_;
  bool strict_;
  EdlParseInfo& info_;
  std::string pending_;  // an event line without its timecodes, which may follow
  unsigned pendingLine_ = 0;
  unsigned readEvents_ = 0, failedEvents_ = 0;
  EdlParseError firstFailure_;
  unsigned line_ = 0;
  bool sawEventLine_ = false;
  bool sawHeader_ = false;
  std::string keptBefore_;  // "SPLIT:" lines, which precede their event
  std::vector<RawEvent> events_;
};

[[noreturn]] void fail(std::string message) { throw ParseFailure{std::move(message)}; }

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string_view trimLeft(std::string_view s) {
  size_t i = s.find_first_not_of(" \t");
  return i == std::string_view::npos ? std::string_view() : s.substr(i);
}

std::string_view trim(std::string_view s) {
  s = trimLeft(s);
  size_t i = s.find_last_not_of(" \t");
  return s.substr(0, i == std::string_view::npos ? 0 : i + 1);
}

std::vector<std::string_view> tokens(std::string_view s) {
  std::vector<std::string_view> r;
  while (!(s = trimLeft(s)).empty()) {
    size_t end = s.find_first_of(" \t");
    r.push_back(s.substr(0, end));
    s = end == std::string_view::npos ? std::string_view() : s.substr(end);
  }
  return r;
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

unsigned number(std::string_view s) {
  unsigned v = 0;
  for (char c : s) v = v * 10 + static_cast<unsigned>(c - '0');
  return v;
}

// The FCM: spellings of the two counting modes; false for another text.
bool fcmMode(std::string_view mode, bool& dropFrame) {
  static constexpr std::string_view kNonDrop[] = {"NON-DROP FRAME", "NON DROP FRAME", "NON-DROP",
                                                  "NON DROP", "NDF"};
  static constexpr std::string_view kDrop[] = {"DROP FRAME", "DROP", "DF"};
  for (std::string_view s : kNonDrop)
    if (mode == s) return dropFrame = false, true;
  for (std::string_view s : kDrop)
    if (mode == s) return dropFrame = true, true;
  return false;
}

// The fields of an event line: event, reel, channel, transition (one or
// two fields), a duration for a transition, four timecodes.
constexpr size_t kEventFields = 8;

bool isEventLine(std::string_view body) {
  return !body.empty() && body[0] >= '0' && body[0] <= '9';
}

// A field that can only be a timecode or a bare frame number.
bool timecodeField(std::string_view t) {
  if (t.empty() || t[0] < '0' || t[0] > '9') return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == ':' || c == ';' || c == '.')) return false;
  return true;
}

// Comment lines that editing systems write with or without the star.
bool isCommentLine(std::string_view body) {
  static constexpr std::string_view kStarless[] = {
      "FROM CLIP NAME:", "TO CLIP NAME:", "FROM CLIP:", "FROM FILE:", "SOURCE FILE:", "LOC:",
      "ASC_SOP",         "ASC_SAT",       "COMMENT:"};
  if (body[0] == '*') return true;
  for (std::string_view k : kStarless)
    if (startsWith(body, k)) return true;
  return false;
}

template <typename F>
void Cmx3600Parser::guarded(unsigned line, bool eventLine, F&& read) {
  try {
    read();
  } catch (ParseFailure& f) {
    if (strict_) {
      if (!f.line) f.line = line;
      throw;
    }
    if (!eventLine) {
      noteAt(line, f.message + ": line skipped");
      return;
    }
    noteAt(line, f.message + ": event skipped");
    if (failedEvents_++ == 0) firstFailure_ = {line, f.message};
    // Its comments, M2 and AUD lines go with it.
    RawEvent raw;
    raw.skipped = raw.failed = true;
    raw.event.line = line;
    events_.push_back(std::move(raw));
    keptBefore_.clear();
  }
}

void Cmx3600Parser::readLine(std::string_view line, unsigned number) {
  std::string_view body = trim(line);
  if (!pending_.empty()) {
    // A transition's timecodes may stand alone on the next line.
    const std::vector<std::string_view> t = tokens(body);
    const size_t held = tokens(pending_).size();
    if (t.size() == 4 && held + 4 >= kEventFields &&
        std::all_of(t.begin(), t.end(), timecodeField)) {
      const std::string joined = pending_ + " " + std::string(body);
      line_ = pendingLine_;
      pending_.clear();
      guarded(line_, true, [&] {
        parseEvent(joined);
        ++readEvents_;
      });
      return;
    }
    flushPending();
  }
  line_ = number;
  if (body.empty()) return;
  if (isEventLine(body) && tokens(body).size() < kEventFields) {
    sawEventLine_ = true;
    pending_ = std::string(body);
    pendingLine_ = number;
    return;
  }
  guarded(number, isEventLine(body), [&] { parseLine(body); });
}

void Cmx3600Parser::flushPending() {
  if (pending_.empty()) return;
  const std::string held = std::move(pending_);
  pending_.clear();
  line_ = pendingLine_;
  guarded(line_, true, [&] {
    parseEvent(held);
    ++readEvents_;
  });
}

void Cmx3600Parser::parseLine(std::string_view body) {
  if (startsWith(body, "TITLE:")) {
    info_.title = std::string(trim(body.substr(6)));
    info_.hasTitle = true;
    sawHeader_ = true;
  } else if (startsWith(body, "FCM:")) {
    std::string_view mode = trim(body.substr(4));
    sawHeader_ = true;
    if (!fcmMode(mode, dropFrame_)) {
      if (strict_) fail("unknown FCM mode '" + std::string(mode) + "'");
      note("unknown FCM mode '" + std::string(mode) + "': the counting so far is kept");
      return;
    }
    if (dropFrame_ && !edlUsesDropFrame(fps_, true))
      note("drop frame needs 30 or 60 fps: read as non-drop");
    info_.dropFrame = dropFrame_;
    info_.hasFcm = true;
    sawHeader_ = true;
  } else if (isCommentLine(body)) {
    parseComment(body);
  } else if (startsWith(body, "M2 ") || startsWith(body, "M2\t")) {
    parseSpeed(body);
  } else if (startsWith(body, "AUD ") || startsWith(body, "AUD\t")) {
    parseAudio(body);
  } else if (startsWith(body, "SPLIT:")) {
    keptBefore_.append(trim(body));
    keptBefore_.push_back('\n');
  } else if (startsWith(body, "EFFECTS NAME IS")) {
    keep(body);
  } else if (isEventLine(body)) {
    parseEvent(body);
    ++readEvents_;
  } else {
    note("line not understood, skipped");
  }
}

unsigned Cmx3600Parser::timecode(std::string_view tc) const {
  unsigned frames = 0;
  EdlTimecodeError e = edlTimecodeToFrames(tc, fps_, dropFrame_, frames);
  if (e != EdlTimecodeError::None)
    fail(std::string(edlTimecodeErrorText(e)) + " '" + std::string(tc) + "'");
  if (frames > TCS_TC_MAX) fail("frame past 10692000 in timecode '" + std::string(tc) + "'");
  return frames;
}

// The transition field at t[3] (with "K B" and "K O" as two tokens); moves
// `i` past it.
Form transitionForm(const std::vector<std::string_view>& t, size_t& i, unsigned& wipeCode) {
  std::string_view tr = t[3];
  i = 4;
  if (tr == "C") return Form::Cut;
  if (tr == "D") return Form::Dissolve;
  if (tr == "KB") return Form::KeyBackground;
  if (tr == "KO") return Form::KeyOut;
  if (tr == "K") {
    if (i < t.size() && t[i] == "B") return ++i, Form::KeyBackground;
    if (i < t.size() && t[i] == "O") return ++i, Form::KeyOut;
    return Form::KeyIn;
  }
  if (tr.size() >= 2 && tr.size() <= 4 && tr[0] == 'W' && allDigits(tr.substr(1))) {
    wipeCode = number(tr.substr(1));
    return Form::Wipe;
  }
  fail("unknown transition '" + std::string(tr) + "'");
}

void Cmx3600Parser::parseEvent(std::string_view line) {
  sawEventLine_ = true;
  std::vector<std::string_view> t = tokens(line);
  if (t.size() < 4) fail("truncated event line");
  // "005  R  V      008 ...": a duration with no transition before it.
  if (t.size() == kEventFields && allDigits(t[3]) && t[3].size() <= kMaxDurationDigits &&
      timecodeField(t[4])) {
    note("empty transition field before the duration '" + std::string(t[3]) +
         "' read as a dissolve");
    t.insert(t.begin() + 3, "D");
  }
  if (!allDigits(t[0]) || t[0].size() > kMaxEventNumberDigits)
    fail("bad event number '" + std::string(t[0]) + "'");

  RawEvent raw;
  EdlEvent& ev = raw.event;
  ev.eventNumber = number(t[0]);
  ev.line = line_;
  ev.reel = std::string(t[1]);
  const EdlChannelParse channel = edlParseChannel(t[2], ev.videoMask, ev.audioMask);
  if (channel == EdlChannelParse::Malformed) fail("unknown channel '" + std::string(t[2]) + "'");

  size_t i = 4;
  unsigned wipeCode = 0;
  raw.form = transitionForm(t, i, wipeCode);
  // The fields left: four timecodes, after a duration for a transition.
  const size_t left = t.size() - std::min(i, t.size());
  unsigned duration = 0;
  if (left > 5 || (left == 5 && raw.form == Form::Cut)) fail("extra fields in event line");
  if (left < 4) fail("truncated event line");
  if (left == 5) {
    if (!allDigits(t[i]) || t[i].size() > kMaxDurationDigits)
      fail("bad transition duration '" + std::string(t[i]) + "'");
    duration = number(t[i++]);
  } else if (raw.form == Form::Dissolve || raw.form == Form::Wipe) {
    fail("missing transition duration");
  }
  ev.srcIn = timecode(t[i]);
  ev.srcOut = timecode(t[i + 1]);
  ev.recIn = timecode(t[i + 2]);
  ev.recOut = timecode(t[i + 3]);
  if (ev.srcOut < ev.srcIn || ev.recOut < ev.recIn) fail("out point before in point");
  ev.kept = std::move(keptBefore_);
  keptBefore_.clear();

  if (channel == EdlChannelParse::NoSlot) {
    note("channel '" + std::string(t[2]) + "' has no channel here: event skipped");
    raw.skipped = true;
    events_.push_back(std::move(raw));
    return;
  }
  if (raw.form == Form::KeyIn || raw.form == Form::KeyOut) {
    raw.event.keyDuration = duration;
    if (attachKey(raw)) return;
    note("key without its background line read as a cut");
  } else if (raw.form == Form::Dissolve || raw.form == Form::Wipe) {
    ev.transition = 'W';
    ev.effectType = wipeCode;
    ev.effectDuration = duration;
    // The zero-length cut before it names the outgoing clip and is no clip.
    if (!events_.empty()) {
      RawEvent& prev = events_.back();
      if (!prev.skipped && prev.event.eventNumber == ev.eventNumber && prev.form == Form::Cut &&
          prev.event.recIn == prev.event.recOut) {
        raw.outgoingReel = prev.event.reel;
        ev.kept = prev.event.kept + ev.kept;
        events_.pop_back();
        raw.hasOutgoing = true;
      }
    }
  }
  events_.push_back(std::move(raw));
}

// A key line (K, KO) over the background line before it, which has the same
// event number and record times: the key becomes part of that clip.
bool Cmx3600Parser::attachKey(RawEvent& key) {
  if (events_.empty()) return false;
  RawEvent& bg = events_.back();
  EdlEvent& b = bg.event;
  const EdlEvent& k = key.event;
  if (bg.skipped || bg.form != Form::KeyBackground || b.key != 0 ||
      b.eventNumber != k.eventNumber || b.recIn != k.recIn || b.recOut != k.recOut)
    return false;
  b.key = key.form == Form::KeyOut ? 'O' : 'K';
  b.keyDuration = k.keyDuration;
  b.keySrcIn = k.srcIn;
  b.keyReel = k.reel;
  b.kept += k.kept;
  return true;
}

// "M2   REEL       047.6                01:00:00:00": the speed of the event
// before it, in frames per second (negative: reverse, 0: freeze).
void Cmx3600Parser::parseSpeed(std::string_view line) {
  std::vector<std::string_view> t = tokens(line);
  if (t.size() < 4) fail("bad M2 line");
  // Some systems write more fields between the speed and the entry
  // timecode, which comes last (also with a sign).
  std::string_view entry = t.back();
  if (t.size() > 4) {
    if (!entry.empty() && entry[0] == '+') entry.remove_prefix(1);
    note("M2 line with extra fields: read for its reel, speed and entry timecode");
  }
  std::string_view speed = t[2];
  bool negative = false;
  if (!speed.empty() && (speed[0] == '-' || speed[0] == '+')) {
    negative = speed[0] == '-';
    speed.remove_prefix(1);
  }
  size_t dot = speed.find('.');
  std::string_view whole = speed.substr(0, dot);
  std::string_view part =
      dot == std::string_view::npos ? std::string_view() : speed.substr(dot + 1);
  if (!allDigits(whole) || whole.size() > 4 || (dot != std::string_view::npos && !allDigits(part)))
    fail("bad M2 speed '" + std::string(t[2]) + "'");
  int tenths = static_cast<int>(number(whole)) * 10 + (part.empty() ? 0 : part[0] - '0');
  if (part.size() > 1 && part[1] >= '5') ++tenths;
  const unsigned tc = timecode(entry);
  if (!events_.empty() && events_.back().failed) return;  // noted with its event
  if (events_.empty() || events_.back().skipped) {
    note("M2 line without its event skipped");
    return;
  }
  RawEvent& raw = events_.back();
  if (raw.hasOutgoing && t[1] == raw.outgoingReel && t[1] != raw.event.reel) {
    note("M2 line of a transition's outgoing clip skipped");
    return;
  }
  EdlEvent& ev = raw.event;
  ev.speedTenths = negative ? -tenths : tenths;
  ev.speedRate = fps_;
  ev.speedTc = tc;
}

// "AUD 3", "AUD 4", "AUD 3 4" (also "AUD   3    4"): audio 3 and 4 of the
// event before it.
void Cmx3600Parser::parseAudio(std::string_view line) {
  std::vector<std::string_view> t = tokens(line);
  unsigned bits = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    if (t[i] == "3")
      bits |= 4;
    else if (t[i] == "4")
      bits |= 8;
    else
      fail("bad AUD line");
  }
  if (bits == 0) fail("bad AUD line");
  if (!events_.empty() && events_.back().failed) return;  // noted with its event
  if (events_.empty() || events_.back().skipped) {
    note("AUD line without its event skipped");
    return;
  }
  events_.back().event.audioMask |= bits;
}

void Cmx3600Parser::keep(std::string_view line) {
  if (events_.empty()) {
    note("line before the first event not kept");
    return;
  }
  std::string& kept = events_.back().event.kept;
  kept.append(trim(line));
  kept.push_back('\n');
}

// The text of a "* KEY: value" comment: the key after the star and blanks,
// the value trimmed.
bool commentValue(std::string_view line, std::string_view key, std::string& value) {
  std::string_view body = line;
  if (!body.empty() && body[0] == '*') body = trimLeft(body.substr(1));
  if (!startsWith(body, key)) return false;
  value = std::string(trim(body.substr(key.size())));
  return true;
}

// This library's own comments, which the writer spells exactly.
// The line is trimmed, so an empty value has lost the prefix's last blank.
bool ownComment(std::string_view line, std::string_view prefix, std::string& value) {
  std::string_view key = prefix.substr(0, prefix.size() - 1);  // without the blank
  if (!startsWith(line, key)) return false;
  std::string_view rest = line.substr(key.size());
  if (!rest.empty() && rest[0] != ' ') return false;
  value = std::string(rest.empty() ? rest : rest.substr(1));
  return true;
}

// The colour words of locators, as editing systems and OpenTimelineIO's
// markers name them.
bool locatorColour(std::string_view word) {
  static constexpr std::string_view kColours[] = {"RED",     "GREEN",  "BLUE",  "CYAN",
                                                  "MAGENTA", "YELLOW", "BLACK", "WHITE",
                                                  "PINK",    "ORANGE", "PURPLE"};
  for (std::string_view c : kColours)
    if (word == c) return true;
  return false;
}

// "LOC: 01:00:45:12 YELLOW DD509_0010": a marker at a record timecode, with
// a colour (optional) and a text. One whose timecode cannot be read is kept
// as a comment line.
void Cmx3600Parser::readLocator(RawEvent& raw, std::string_view line, const std::string& value) {
  std::string_view rest = trim(value);
  const size_t end = rest.find_first_of(" \t");
  const std::string_view tc = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : trim(rest.substr(end));
  Locator loc;
  EdlTimecodeError e = edlTimecodeToFrames(tc, fps_, dropFrame_, loc.rec);
  if (tc.empty() || e != EdlTimecodeError::None) {
    note("locator without a readable timecode kept as a comment line");
    keep(line);
    return;
  }
  const size_t wordEnd = rest.find_first_of(" \t");
  const std::string_view word = rest.substr(0, wordEnd);
  if (locatorColour(word)) {
    loc.colour = std::string(word);
    rest = wordEnd == std::string_view::npos ? std::string_view() : trim(rest.substr(wordEnd));
  }
  loc.text = std::string(rest);
  std::replace(loc.text.begin(), loc.text.end(), '\t', ' ');
  loc.line = std::string(trim(line));
  loc.lineNumber = line_;
  raw.locators.push_back(std::move(loc));
}

void Cmx3600Parser::parseComment(std::string_view line) {
  line = trim(line);
  if (events_.empty()) {
    note("comment before the first event not kept");
    return;
  }
  RawEvent& raw = events_.back();
  EdlEvent& ev = raw.event;
  std::string v;
  if (commentValue(line, "FROM CLIP NAME:", v)) {
    // In a transition it names the outgoing clip; black has no name, so
    // from black it names the incoming one (unless TO CLIP NAME: does).
    const bool fromBlack = raw.hasOutgoing && raw.outgoingReel == kEdlBlackReel;
    if (!raw.hasOutgoing || (fromBlack && !raw.namedByTo)) ev.nameText = v;
  } else if (commentValue(line, "TO CLIP NAME:", v)) {
    ev.nameText = v;
    raw.namedByTo = true;
  } else if (commentValue(line, "LOC:", v)) {
    readLocator(raw, line, v);
  } else if (commentValue(line, "OTIO TRUNCATED REEL NAME FROM:", v) && !v.empty()) {
    // OpenTimelineIO's writer cuts long reels and names the whole one here.
    ev.reel = v;
    raw.reelRestored = true;
  } else if (ownComment(line, kEdlComment, v) || commentValue(line, "COMMENT:", v)) {
    ev.comment = ev.comment.empty() ? v : ev.comment + "\n" + v;
  } else if (ownComment(line, kEdlTcsShortName, v)) {
    ev.clipName = v;
  } else if (ownComment(line, kEdlTcsReel, v)) {
    ev.reel = v;
    raw.reelRestored = true;
  } else if (ownComment(line, kEdlTcsChannels, v)) {
    unsigned vm, am, tm = 0;
    int used = 0;
    int n = std::sscanf(v.c_str(), "V=0x%8X A=0x%8X%n T=0x%8X%n", &vm, &am, &used, &tm, &used);
    if (n < 2 || static_cast<size_t>(used) != v.size()) fail("bad channel comment");
    ev.videoMask = vm;
    ev.audioMask = am;
    ev.thirdMask = tm;
  } else if (ownComment(line, kEdlTcsEffect, v)) {
    unsigned type, duration;
    int used = 0;
    if (std::sscanf(v.c_str(), "TYPE=%u DURATION=%u%n", &type, &duration, &used) != 2 ||
        static_cast<size_t>(used) != v.size())
      fail("bad effect comment");
    ev.effectType = type;
    ev.effectDuration = duration;
  } else if (ownComment(line, kEdlTcsKeyReel, v)) {
    ev.keyReel = v;
  } else if (ownComment(line, kEdlTcsSourceIn, v)) {
    unsigned in = 0;
    int used = 0;
    if (std::sscanf(v.c_str(), "%u%n", &in, &used) != 1 || static_cast<size_t>(used) != v.size())
      fail("bad source comment");
    raw.ownSrcIn = in;
    raw.hasOwnSrcIn = true;
  } else {
    keep(line);
  }
}

// The record range is the clip: where the list's source points span
// another length (a speed change, or no source timecode), the clip keeps
// them and counts its own source frames from the source in. A key keeps
// them too: its foreground follows the frames the head loses.
void settleSourcePoints(EdlEvent& ev) {
  const unsigned recLength = ev.recOut - ev.recIn;
  if (ev.speedRate == 0 && ev.key == 0 && ev.srcOut - ev.srcIn == recLength) return;
  ev.listLength = recLength;
  ev.listSrcIn = ev.srcIn;
  ev.listSrcOut = ev.srcOut;
  ev.srcOut = ev.srcIn + recLength;
}

void Cmx3600Parser::finish(std::vector<EdlEvent>& out) {
  if (!keptBefore_.empty()) noteAt(line_, "SPLIT line after the last event not kept");
  out.reserve(out.size() + events_.size());
  for (RawEvent& raw : events_) {
    EdlEvent& ev = raw.event;
    if (raw.skipped) continue;
    if (!raw.reelRestored && ev.reel == kEdlNoReel) ev.reel.clear();
    if (ev.recIn == ev.recOut) {
      noteAt(ev.line, "zero-length event skipped");
      continue;
    }
    if (raw.form == Form::KeyBackground && ev.key == 0)
      noteAt(ev.line, "key background without its key read as a cut");
    const unsigned srcLength = ev.srcOut - ev.srcIn;
    if (ev.speedRate == 0 && srcLength != 0 && srcLength != ev.recOut - ev.recIn)
      noteAt(ev.line, "source and record lengths differ: the record length is the clip's");
    settleSourcePoints(ev);
    if (raw.hasOwnSrcIn && ev.listLength) {
      ev.srcOut = raw.ownSrcIn + (ev.srcOut - ev.srcIn);
      ev.srcIn = raw.ownSrcIn;
    }
    // A marker holds the source frame shown at its record frame, so that it
    // stays with that frame through cuts and trims.
    for (const Locator& loc : raw.locators) {
      if (loc.rec < ev.recIn || loc.rec >= ev.recOut) {
        noteAt(loc.lineNumber, "locator outside its event kept as a comment line");
        ev.kept += loc.line + "\n";
        continue;
      }
      ev.markers += std::to_string(ev.srcIn + (loc.rec - ev.recIn)) + "\t" + loc.colour + "\t" +
                    loc.text + "\n";
    }
    out.push_back(std::move(ev));
  }
}

// Where the first line of `text` ends (its CR or LF), or npos. One pass over
// the bytes: find_first_of looks each byte up in the set with a call.
size_t lineEnd(std::string_view text) {
  const auto end =
      std::find_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
  return end == text.end() ? std::string_view::npos : static_cast<size_t>(end - text.begin());
}

// Calls `f` with each line of `text` and its 1-based number: lines end in
// LF, CRLF or CR, mixed as they come.
template <typename F>
void forEachLine(std::string_view text, F&& f) {
  unsigned number = 0;
  while (!text.empty()) {
    size_t end = lineEnd(text);
    f(text.substr(0, end), ++number);
    if (end == std::string_view::npos) break;
    size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
  }
}

}  // namespace

bool tcsParseCmx3600(const std::string& text, unsigned fps, bool dropFrame,
                     std::vector<EdlEvent>& out, EdlParseError& err, EdlParseInfo* info,
                     bool strict) {
  EdlParseInfo localInfo;
  EdlParseInfo& inf = info ? *info : localInfo;
  inf = EdlParseInfo{};
  inf.dropFrame = dropFrame;
  err = EdlParseError{};
  if (fps == 0) fps = 30;
  if (fps > kEdlMaxFrameRate) {
    err.message = "unsupported frame rate";
    return false;
  }
  Cmx3600Parser parser(fps, dropFrame, strict, inf);
  unsigned lineNumber = 0;
  bool ok = true;
  std::string_view body(text);
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";  // written by some Windows tools
  if (body.substr(0, kUtf8Mark.size()) == kUtf8Mark) body.remove_prefix(kUtf8Mark.size());
  try {
    forEachLine(body, [&](std::string_view line, unsigned n) {
      lineNumber = n;
      // A NUL byte would end the text that holds it when laid.
      if (const size_t nul = line.find('\0'); nul != std::string_view::npos)
        fail("NUL byte at column " + std::to_string(nul + 1));
      parser.readLine(line, n);
    });
    parser.flushPending();
  } catch (const ParseFailure& f) {
    err.line = f.line ? f.line : lineNumber;
    err.message = f.message;
    ok = false;
  }
  if (ok) {
    // A list with event lines of which none could be read is no list.
    const EdlParseError unreadable = parser.unreadable();
    if (unreadable.line) {
      err = unreadable;
      return false;
    }
  }
  parser.finish(out);
  std::stable_sort(inf.notes.begin(), inf.notes.end(),
                   [](const EdlNote& a, const EdlNote& b) { return a.line < b.line; });
  if (ok && !parser.looksLikeEdl()) {
    err.message = "no EDL events";
    return false;
  }
  return ok;
}
