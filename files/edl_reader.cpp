#include "files/edl_reader.h"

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
         effectDuration == o.effectDuration;
}

namespace {

struct ParseFailure {
  std::string message;
};

// An event as read, with what only the reading needs.
struct RawEvent {
  EdlEvent event;
  unsigned number = 0;
  bool reelRestored = false;
  bool hasOutgoing = false;  // the second line of a two-line transition
};

class Cmx3600Parser {
 public:
  Cmx3600Parser(unsigned fps, bool dropFrame, EdlParseInfo& info)
      : fps_(fps), dropFrame_(dropFrame), info_(info) {}

  void parseLine(std::string_view line, unsigned number);
  void finish(std::vector<EdlEvent>& out);
  std::vector<RawEvent>& events() { return events_; }

 private:
  void parseEvent(std::string_view line);
  void parseComment(std::string_view line);
  unsigned timecode(std::string_view tc) const;
  void note(std::string text) { info_.notes.push_back({line_, std::move(text)}); }

  unsigned fps_;
  bool dropFrame_;
  EdlParseInfo& info_;
  unsigned line_ = 0;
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

void Cmx3600Parser::parseLine(std::string_view line, unsigned lineNumber) {
  line_ = lineNumber;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view body = trimLeft(line);
  if (body.empty()) return;
  if (startsWith(body, "TITLE:")) {
    info_.title = std::string(trim(body.substr(6)));
  } else if (startsWith(body, "FCM:")) {
    std::string_view mode = trim(body.substr(4));
    if (mode == "DROP FRAME")
      dropFrame_ = true;
    else if (mode == "NON-DROP FRAME")
      dropFrame_ = false;
    else
      fail("unknown FCM mode '" + std::string(mode) + "'");
    if (dropFrame_ && !edlUsesDropFrame(fps_, true))
      note("drop frame needs 30 fps: read as non-drop");
    info_.dropFrame = dropFrame_;
  } else if (body[0] == '*') {
    parseComment(body);
  } else if (startsWith(body, "M2")) {
    note("M2 motion line skipped");
  } else if (body[0] >= '0' && body[0] <= '9') {
    parseEvent(body);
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

void Cmx3600Parser::parseEvent(std::string_view line) {
  std::vector<std::string_view> t = tokens(line);
  if (t.size() < 4) fail("truncated event line");
  if (!allDigits(t[0])) fail("bad event number '" + std::string(t[0]) + "'");

  RawEvent raw;
  raw.number = number(t[0]);
  EdlEvent& ev = raw.event;
  ev.line = line_;
  ev.reel = std::string(t[1]);
  const EdlChannelField* channel = edlFindChannelField(t[2]);
  if (!channel) fail("unknown channel '" + std::string(t[2]) + "'");
  ev.videoMask = channel->videoMask;
  ev.audioMask = channel->audioMask;

  std::string_view tr = t[3];
  size_t i = 4;
  bool isKey = tr == "K" || tr == "KB" || tr == "KO";
  if (tr == "K" && i < t.size() && (t[i] == "B" || t[i] == "O")) ++i;
  bool isWipe = tr.size() == 4 && tr[0] == 'W' && allDigits(tr.substr(1));
  if (tr != "C" && tr != "D" && !isWipe && !isKey)
    fail("unknown transition '" + std::string(tr) + "'");
  unsigned duration = 0;
  if (tr != "C") {
    if (i < t.size() && allDigits(t[i]) && t[i].size() <= 3) {
      duration = number(t[i++]);
    } else if (!isKey) {
      fail("missing transition duration");
    }
  }
  if (t.size() < i + 4) fail("truncated event line");
  if (t.size() > i + 4) fail("extra fields in event line");
  ev.srcIn = timecode(t[i]);
  ev.srcOut = timecode(t[i + 1]);
  ev.recIn = timecode(t[i + 2]);
  ev.recOut = timecode(t[i + 3]);
  if (ev.srcOut < ev.srcIn || ev.recOut < ev.recIn) fail("out point before in point");

  if (isKey) {
    note("key read as a cut");
  } else if (tr != "C") {
    ev.transition = 'W';
    ev.effectType = isWipe ? number(tr.substr(1)) : 0;
    ev.effectDuration = duration;
    // The zero-length cut before it names the outgoing clip and is no clip.
    if (!events_.empty()) {
      const RawEvent& prev = events_.back();
      if (prev.number == raw.number && prev.event.transition == 'C' &&
          prev.event.recIn == prev.event.recOut) {
        events_.pop_back();
        raw.hasOutgoing = true;
      }
    }
  }
  events_.push_back(std::move(raw));
}

// The text after "KEY:" when the comment line is "* KEY: text", one blank
// after the colon taken as part of the form.
bool commentValue(std::string_view line, std::string_view prefix, std::string& value) {
  std::string_view key = prefix.substr(0, prefix.size() - 1);  // without the blank
  if (!startsWith(line, key)) return false;
  std::string_view rest = line.substr(key.size());
  if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  value = std::string(rest);
  return true;
}

void Cmx3600Parser::parseComment(std::string_view line) {
  if (events_.empty()) return;  // a comment before the first event belongs to none
  RawEvent& raw = events_.back();
  EdlEvent& ev = raw.event;
  std::string v;
  if (commentValue(line, kEdlFromClipName, v)) {
    if (!raw.hasOutgoing) ev.nameText = v;  // else it names the outgoing clip
  } else if (commentValue(line, kEdlToClipName, v)) {
    ev.nameText = v;
  } else if (commentValue(line, kEdlComment, v)) {
    ev.comment = ev.comment.empty() ? v : ev.comment + "\n" + v;
  } else if (commentValue(line, kEdlTcsShortName, v)) {
    ev.clipName = v;
  } else if (commentValue(line, kEdlTcsReel, v)) {
    ev.reel = v;
    raw.reelRestored = true;
  } else if (commentValue(line, kEdlTcsChannels, v)) {
    unsigned vm, am, tm = 0;
    int used = 0;
    int n = std::sscanf(v.c_str(), "V=0x%8X A=0x%8X%n T=0x%8X%n", &vm, &am, &used, &tm, &used);
    if (n < 2 || static_cast<size_t>(used) != v.size()) fail("bad channel comment");
    ev.videoMask = vm;
    ev.audioMask = am;
    ev.thirdMask = tm;
  } else if (commentValue(line, kEdlTcsEffect, v)) {
    unsigned type, duration;
    int used = 0;
    if (std::sscanf(v.c_str(), "TYPE=%u DURATION=%u%n", &type, &duration, &used) != 2 ||
        static_cast<size_t>(used) != v.size())
      fail("bad effect comment");
    ev.effectType = type;
    ev.effectDuration = duration;
  }
}

void Cmx3600Parser::finish(std::vector<EdlEvent>& out) {
  for (RawEvent& raw : events_) {
    EdlEvent& ev = raw.event;
    line_ = ev.line;
    if (!raw.reelRestored && ev.reel == kEdlBlackReel) {
      note("black event skipped");
      continue;
    }
    if (!raw.reelRestored && ev.reel == kEdlNoReel) ev.reel.clear();
    if (ev.recIn == ev.recOut) {
      note("zero-length event skipped");
      continue;
    }
    out.push_back(std::move(ev));
  }
}

}  // namespace

bool tcsParseCmx3600(const std::string& text, unsigned fps, bool dropFrame,
                     std::vector<EdlEvent>& out, EdlParseError& err, EdlParseInfo* info) {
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
  Cmx3600Parser parser(fps, dropFrame, inf);
  std::string_view rest(text);
  unsigned lineNumber = 0;
  bool ok = true;
  try {
    while (!rest.empty()) {
      size_t end = rest.find('\n');
      parser.parseLine(rest.substr(0, end), ++lineNumber);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  } catch (const ParseFailure& f) {
    err.line = lineNumber;
    err.message = f.message;
    ok = false;
  }
  parser.finish(out);
  return ok;
}
