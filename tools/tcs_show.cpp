// tcs show and tcs at: the timeline as a table or JSON, and the clip at a
// frame.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <unordered_set>

#include "tcs_commands.h"

// Builds the quoted JSON form of s byte by byte. Bytes from 0x20 up, other than the quote and the
// backslash, are copied as they are, so multi-byte UTF-8 text passes through unchanged. An empty
// string gives a pair of quotes.
std::string jsonString(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\t': r += "\\t"; break;
      case '\r': r += "\\r"; break;
      default:
        // The cast matters where char is signed: a byte from 0x80 up would be negative there,
        // compare below 0x20 and be escaped as a control character.
        if (static_cast<unsigned char>(c) < 0x20) {
          // The escape is six characters and a terminator, so eight bytes hold it; values here are
          // below 0x20 and never need more than four hex digits.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
          r += buf;
        } else {
          r += c;
        }
    }
  }
  return r + "\"";
}

// The list notation of a transition: "C" for a cut, "D 24" for a dissolve of 24 frames, "W001 30"
// for effect type 1 over 30 frames. The duration is left off a cut.
std::string transitionText(const TimelineEvent& ev) {
  if (!ev.isTransition()) return "C";
  const std::string duration = " " + std::to_string(ev.effectDuration);
  if (ev.isDissolve()) return "D" + duration;
  std::string code = std::to_string(ev.effectType);
  // Pads the code with zeros to three digits, 12 becoming "012". The size test keeps the unsigned
  // subtraction from wrapping on a code of four digits or more.
  if (code.size() < 3) code.insert(0, 3 - code.size(), '0');
  return "W" + code + duration;
}

namespace {

// A wipe is what remains: an event with an effect name whose effectType is not 0.
const char* transitionKind(const TimelineEvent& ev) {
  return !ev.isTransition() ? "cut" : ev.isDissolve() ? "dissolve" : "wipe";
}

// Fills on the right and never cuts, so a longer value pushes the rest of its row along. The width
// counts bytes, not displayed characters.
std::string padded(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// The empty accumulator marks the first marker, which gets no separator; a clip without markers
// gives an empty array.
std::string markersJson(const TimelineEvent& ev, const TimecodeMode& mode) {
  std::string json;
  for (const TimelineEvent::Marker& m : ev.markers)
    json += std::string(json.empty() ? "" : ", ") +
            "{\"timecode\": " + jsonString(formatTimecode(m.frame, mode)) +
            ", \"frame\": " + std::to_string(m.frame) + ", \"colour\": " + jsonString(m.colour) +
            ", \"text\": " + jsonString(m.text) + "}";
  return "[" + json + "]";
}

// "01:00:45:12 YELLOW DD509_0010"
std::string markerText(const TimelineEvent::Marker& m, const TimecodeMode& mode) {
  // Each optional part brings its own leading space, so a missing colour or text leaves no double
  // or trailing blank.
  return formatTimecode(m.frame, mode) + (m.colour.empty() ? "" : " " + m.colour) +
         (m.text.empty() ? "" : " " + m.text);
}

// Turns tenths into a decimal: -125 gives "-12.5" and 5 gives "0.5". The sign is written apart
// from the digits because -5 / 10 is 0 and would lose the minus.
std::string speedFps(int tenths) {
  const unsigned a = static_cast<unsigned>(tenths < 0 ? -tenths : tenths);
  return (tenths < 0 ? "-" : "") + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

// Any key value but 'O' reads as "key", 0 included, so callers test ev.key first.
const char* keyKind(const TimelineEvent& ev) { return ev.key == 'O' ? "key out" : "key"; }

// The speed, key and kept lines of a clip as JSON members, each after a
// comma; null and [] where the clip has none.
std::string extrasJson(const TimelineEvent& ev, const TimecodeMode& mode) {
  std::string json = ", \"speed\": ";
  // speedRate decides whether there is a speed change. speedTenths cannot, since 0 there is a
  // freeze.
  if (ev.speedRate)
    json += "{\"fps\": " + speedFps(ev.speedTenths) +
            ", \"freeze\": " + (ev.speedTenths == 0 ? "true" : "false") +
            ", \"rate\": " + std::to_string(ev.speedRate) + "}";
  else
    json += "null";
  json += ", \"key\": ";
  if (ev.key)
    json += "{\"kind\": " + jsonString(keyKind(ev)) + ", \"reel\": " + jsonString(ev.keyReel) +
            ", \"sourceIn\": " + jsonString(formatTimecode(ev.keySrcIn, mode)) +
            ", \"sourceInFrame\": " + std::to_string(ev.keySrcIn) +
            ", \"frames\": " + std::to_string(ev.keyDuration) + "}";
  else
    json += "null";
  json += ", \"kept\": [";
  for (size_t i = 0; i < ev.kept.size(); ++i) json += (i ? ", " : "") + jsonString(ev.kept[i]);
  return json + "]";
}

// The lines below a clip in the text forms: its speed, key and kept lines.
std::vector<std::string> extraLines(const TimelineEvent& ev, const TimecodeMode& mode) {
  // Every line starts with a label padded to exactly eight characters. runAt splits the lines at
  // that column, so a new kind of line must keep the width.
  std::vector<std::string> lines;
  if (ev.speedRate)
    lines.push_back(ev.speedTenths == 0 ? "speed   freeze (M2 000.0)"
                                        : "speed   " + speedFps(ev.speedTenths) + " fps (M2, at " +
                                              std::to_string(ev.speedRate) + " fps)");
  if (ev.key)
    lines.push_back("key     " + std::string(keyKind(ev)) + " of " +
                    (ev.keyReel.empty() ? std::string("-") : ev.keyReel) + " from " +
                    formatTimecode(ev.keySrcIn, mode) + ", " + std::to_string(ev.keyDuration) +
                    " frames");
  for (const std::string& k : ev.kept) lines.push_back("kept    " + k);
  return lines;
}

// The fields of one clip as JSON members (without braces).
std::string clipJsonMembers(const TimelineEvent& ev, const TimecodeMode& mode) {
  std::string channels;
  // Going by walk index lists video channels before audio ones, whatever the order of the masks.
  for (unsigned i = 0; i < kWalkChannels; ++i)
    if (channelInMasks(i, ev.channels))
      channels += (channels.empty() ? "" : ", ") + jsonString(channelName(i));
  auto tc = [&](unsigned f) { return jsonString(formatTimecode(f, mode)); };
  // Source points come from shownSrcIn and shownSrcOut, so a speed change shows the list's own
  // values. The transition object is present for a cut too, with frames forced to 0 and an empty
  // name.
  return "\"channels\": [" + channels + "], \"recordIn\": " + tc(ev.recIn) +
         ", \"recordOut\": " + tc(ev.recOut) + ", \"sourceIn\": " + tc(ev.shownSrcIn()) +
         ", \"sourceOut\": " + tc(ev.shownSrcOut()) +
         ", \"recordInFrame\": " + std::to_string(ev.recIn) +
         ", \"recordOutFrame\": " + std::to_string(ev.recOut) +
         ", \"sourceInFrame\": " + std::to_string(ev.shownSrcIn()) +
         ", \"sourceOutFrame\": " + std::to_string(ev.shownSrcOut()) +
         ", \"name\": " + jsonString(ev.name) + ", \"reel\": " + jsonString(ev.reel) +
         ", \"comment\": " + jsonString(ev.comment) + ", \"transition\": {\"kind\": \"" +
         transitionKind(ev) + "\", \"code\": " + std::to_string(ev.effectType) +
         ", \"frames\": " + std::to_string(ev.isTransition() ? ev.effectDuration : 0) +
         ", \"name\": " + jsonString(ev.effectName) + "}, \"markers\": " + markersJson(ev, mode) +
         extrasJson(ev, mode);
}

}  // namespace

size_t eventCount(const std::vector<TimelineEvent>& events) {
  // By the clips' identifiers, one per event read: event numbers wrap at
  // 999 and may repeat.
  std::unordered_set<uint64_t> ids;
  size_t unnamed = 0;
  for (const TimelineEvent& ev : events) {
    // An id of 0 identifies nothing, so each such clip counts as an event of its own. Clips with
    // ids 7, 7, 9, 0, 0 make 2 + 2 = 4 events.
    if (ev.id)
      ids.insert(ev.id);
    else
      ++unnamed;
  }
  return ids.size() + unnamed;
}

std::string countsText(const std::vector<TimelineEvent>& events) {
  const size_t n = eventCount(events), clips = events.size();
  // Only a count of 1 takes the singular, so an empty timeline reads "0 events, 0 clips".
  return std::to_string(n) + (n == 1 ? " event, " : " events, ") + std::to_string(clips) +
         (clips == 1 ? " clip" : " clips");
}

std::string eventNumberText(const TimelineEvent& ev) {
  return ev.event ? std::to_string(ev.event) : "-";
}

void printTimelineTable(std::ostream& out, const std::vector<TimelineEvent>& events,
                        const TimecodeMode& mode) {
  if (events.empty()) {
    out << "(no clips)\n";
    return;
  }
  // In record order, each event under the list's own number, with the lanes
  // it plays on.
  size_t lanesWidth = 5;
  // The column starts at the five letters of its heading and widens to the longest channel text.
  // This has to be known before the heading is written.
  for (const TimelineEvent& ev : events)
    lanesWidth = std::max(lanesWidth, channelsText(ev.channels).size());
  // The six characters before LANES match the event number padded to five and the space after it
  // in each row.
  out << "#     " << padded("LANES", lanesWidth)
      << "  REC IN       REC OUT      SRC IN       SRC OUT      TRANS     REEL      NAME\n";
  for (const TimelineEvent& ev : events) {
    out << padded(eventNumberText(ev), 5) << " " << padded(channelsText(ev.channels), lanesWidth)
        << "  " << formatTimecode(ev.recIn, mode) << "  " << formatTimecode(ev.recOut, mode) << "  "
        << formatTimecode(ev.shownSrcIn(), mode) << "  " << formatTimecode(ev.shownSrcOut(), mode)
        << "  " << padded(transitionText(ev), 8) << "  "
        << padded(ev.reel.empty() ? "-" : ev.reel, 8) << "  " << ev.name << "\n";
    // The six blanks place these lines under the LANES column, clear of the event numbers.
    for (const std::string& line : extraLines(ev, mode)) out << "      " << line << "\n";
  }
  // Markers under the event that holds them.
  for (const TimelineEvent& ev : events)
    if (!ev.markers.empty()) {
      // The first event with markers triggers the whole section: the inner loops go over all
      // events again, and the break then ends the search. Without the break the section would be
      // repeated for each further event with markers.
      out << "\nMARKERS\n";
      for (const TimelineEvent& e : events)
        for (const TimelineEvent::Marker& m : e.markers)
          out << padded(eventNumberText(e), 5) << " "
              << padded(channelsText(e.channels), lanesWidth) << "  " << markerText(m, mode)
              << "\n";
      break;
    }
}

void printTimelineJson(std::ostream& out, const std::string& file, const std::string& title,
                       const std::vector<TimelineEvent>& events, const TimecodeMode& mode) {
  // The rate goes out unquoted as a JSON number, so mode.rate must hold plain numeric text such as
  // 29.97.
  out << "{\n  \"file\": " << jsonString(file) << ",\n  \"title\": " << jsonString(title)
      << ",\n  \"fps\": " << mode.rate
      << ",\n  \"dropFrame\": " << (mode.dropFrame ? "true" : "false") << ",\n  \"clips\": [";
  for (size_t i = 0; i < events.size(); ++i)
    out << (i ? ",\n" : "\n")
        << "    {\"event\": " << (events[i].event ? std::to_string(events[i].event) : "null")
        << ", " << clipJsonMembers(events[i], mode) << "}";
  // With no clips the bracket closes on the same line, giving "[]".
  out << (events.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

int runShow(const ShowRequest& req, std::ostream& out) {
  Session session(timecodeMode(req.fps));
  // Loading comes before events, title and mode are read, because it fills the space and can
  // replace the title and the drop-frame flag.
  session.load(req.file, req.strict);
  const std::vector<TimelineEvent> events = session.events();
  // The JSON form returns before the title and count lines, which would otherwise break the
  // document on the same stream.
  if (req.json) {
    printTimelineJson(out, req.file, session.title(), events, session.mode());
    return kExitOk;
  }
  if (!session.title().empty()) out << "TITLE: " << session.title() << "\n";
  out << countsText(events) << ", " << session.mode().describe() << "\n\n";
  printTimelineTable(out, events, session.mode());
  return kExitOk;
}

// ---- at -----------------------------------------------------------------------

namespace {

// Any value other than prev, next or nearest gets the wording of an exact search.
std::string missText(const std::string& find) {
  if (find == "prev") return "no clip before this frame";
  if (find == "next") return "no clip after this frame";
  if (find == "nearest") return "no clip on this channel";
  return "no clip covers this frame";
}

}  // namespace

int runAt(const AtRequest& req, std::ostream& out) {
  unsigned channel = 0;
  // The channel is checked before the file is loaded, so a bad name is reported without reading
  // the list.
  if (!parseChannel(req.channel, channel))
    usageError("unknown channel '" + req.channel + "' (use V1-V4 or A1-A16)");
  Session session(timecodeMode(req.fps));
  session.load(req.file, req.strict);
  const TimecodeMode& mode = session.mode();
  // Parsed only after the load, with the session's mode: the list can set drop-frame, which
  // changes the frame a timecode names. At 30 frames nominal, frame 1800 is 00:01:00:00 without
  // drop-frame and 00:01:00;02 with it.
  const unsigned tc = parseTimecode(req.timecode, mode, "timecode");
  const ClipAt at = clipAt(session.space(), tc, channel, req.find);
  const bool hasClip = at.found, covers = at.covers;
  const unsigned source = at.sourceFrame;

  if (req.json) {
    out << "{\"channel\": " << jsonString(channelName(channel))
        << ", \"frame\": " << jsonString(formatTimecode(tc, mode)) << ", \"frameNumber\": " << tc
        << ", \"find\": " << jsonString(req.find)
        << ", \"found\": " << (hasClip ? "true" : "false");
    // The members depend on the result: covers and clip appear only when a clip was found, and the
    // source frame only when that clip covers the frame. A reader should test found, then covers.
    if (hasClip) {
      const TimelineEvent& ev = at.clip;
      out << ", \"covers\": " << (covers ? "true" : "false")
          << ", \"clip\": {\"event\": " << (ev.event ? std::to_string(ev.event) : "null") << ", "
          << clipJsonMembers(ev, mode) << "}";
      if (covers)
        out << ", \"sourceFrame\": " << jsonString(formatTimecode(source, mode))
            << ", \"sourceFrameNumber\": " << source;
    }
    out << "}\n";
    return kExitOk;
  }
  out << channelName(channel) << " at " << formatTimecode(tc, mode) << ": ";
  // Finding no clip is an answer, not a failure, so the exit code stays kExitOk, as in the JSON
  // form.
  if (!hasClip) {
    out << missText(req.find) << "\n";
    return kExitOk;
  }
  const TimelineEvent& ev = at.clip;
  out << (ev.name.empty() ? "(unnamed clip)" : "\"" + ev.name + "\"") << "\n"
      << "  event       " << eventNumberText(ev) << "\n"
      << "  record      " << formatTimecode(ev.recIn, mode) << " - "
      << formatTimecode(ev.recOut, mode) << "\n  source      "
      << formatTimecode(ev.shownSrcIn(), mode) << " - " << formatTimecode(ev.shownSrcOut(), mode)
      << "\n  reel        " << (ev.reel.empty() ? "-" : ev.reel) << "\n  transition  "
      << transitionText(ev) << (ev.isTransition() ? " (" + ev.effectName + ")" : "") << "\n";
  // Splits off the eight-character label. Two blanks, the label and four more put the value at
  // column 14, in line with the fields above.
  for (const std::string& line : extraLines(ev, mode))
    out << "  " << line.substr(0, 8) << "    " << line.substr(8) << "\n";
  for (const TimelineEvent::Marker& m : ev.markers)
    out << "  marker      " << markerText(m, mode) << "\n";
  // A prev, next or nearest search can return a clip that lies beside the frame; there is then no
  // source frame to show, and the text names the kind of search instead.
  if (covers)
    out << "  plays       source frame " << formatTimecode(source, mode) << " (frame " << source
        << ")\n";
  else
    out << "  plays       nothing at this frame; the " << req.find << " clip is shown\n";
  return kExitOk;
}
