// Building the .otio text of a space: one track per slot, clips, gaps and
// transitions in the shapes OpenTimelineIO writes (fields in its order),
// streamed into the text as they are made.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "files/cdl_lines.h"
#include "files/clip_markers.h"
#include "files/otio_format.h"
#include "files/otio_json.h"

namespace {

constexpr uint64_t kEndLimit = uint64_t{TCS_TC_MAX} + 1;  // end of the last frame
constexpr unsigned kAudioFirst = 32;
constexpr unsigned kThirdFirst = 64;
constexpr unsigned kLastWipeCode = 499;  // SMPTE wipe numbers; above: this library's own
constexpr unsigned kEdlFieldMax = 999;   // largest code the EDL wipe field holds

using Piece = OtioPiece;

// A RapidJSON output stream that hands the text to a sink in blocks.
class SinkStream {
 public:
  using Ch = char;
  explicit SinkStream(OtioSink& sink) : sink_(sink) { block_.reserve(kBlock); }
  void Put(char c) {
    block_.push_back(c);
    if (block_.size() >= kBlock) Flush();
  }
  void Flush() {
    if (block_.empty()) return;
    sink_.Write(block_.data(), block_.size());
    block_.clear();
  }

 private:
  static constexpr size_t kBlock = 1u << 20;
  OtioSink& sink_;
  std::string block_;
};

using StreamWriter =
    rapidjson::PrettyWriter<SinkStream, rapidjson::UTF8<>, rapidjson::UTF8<>, OtioAllocator>;

// The text as UTF-8: a byte that starts no valid sequence becomes U+FFFD,
// since a JSON string holds only UTF-8.
std::string utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size() && !(n == 2 && c < 0xC2);
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 0x2;
    if (ok && n >= 3) {
      const unsigned c1 = static_cast<unsigned char>(s[i + 1]);
      ok = n == 3 ? !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0)
                  : !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90) && c <= 0xF4;
    }
    if (ok) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      ++i;
    }
  }
  return out;
}

std::string text(const char* s) { return s ? utf8(s) : std::string(); }

// An absolute path or a URL names a file the media reference can point at.
bool namesAFile(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '/') return true;
  size_t scheme = name.find("://");
  return scheme != std::string::npos && scheme > 0 &&
         std::all_of(name.begin(), name.begin() + static_cast<long>(scheme),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// OpenTimelineIO's marker colours.
bool otioMarkerColour(const std::string& colour) {
  static const char* const kColours[] = {"PINK", "RED",    "ORANGE",  "YELLOW", "GREEN", "CYAN",
                                         "BLUE", "PURPLE", "MAGENTA", "BLACK",  "WHITE"};
  for (const char* c : kColours)
    if (colour == c) return true;
  return false;
}

// The source frame the clip's source_range starts at: the "M2" entry frame
// of a clip with a speed (the frame the speed plays from), else its source
// in.
unsigned otioSourceStart(const CClip& c) {
  if (c.edlSpeedRate == 0) return c.srcIn;
  unsigned tc = c.srcIn;
  c.GetListSource(nullptr, nullptr, &tc);
  return tc;
}

std::string edlTransitionField(unsigned type) {
  if (type == 0 || type > kEdlFieldMax) return "D";
  char buf[8];
  std::snprintf(buf, sizeof buf, "W%03u", type);
  return buf;
}

class TimelineWriter {
 public:
  TimelineWriter(const OtioWriteSettings& s, SinkStream& stream) : s_(s), w_(stream) {
    w_.SetIndent(' ', 4);
  }

  void timeline(const std::vector<std::pair<unsigned, std::vector<Piece>>>& slots,
                unsigned trackStart);

 private:
  void key(const char* k) { w_.Key(k); }
  void str(const std::string& v) {
    w_.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
  }
  void field(const char* k, const std::string& v) {
    key(k);
    str(v);
  }
  void field(const char* k, const char* v) {
    key(k);
    w_.String(v);
  }
  void number(const char* k, uint64_t v) {
    key(k);
    w_.Uint64(v);
  }
  void null(const char* k) {
    key(k);
    w_.Null();
  }
  void emptyObject(const char* k) {
    key(k);
    w_.StartObject();
    w_.EndObject();
  }
  void emptyArray(const char* k) {
    key(k);
    w_.StartArray();
    w_.EndArray();
  }
  // The fields every item but a clip has after its source_range.
  void itemTail() {
    emptyArray("effects");
    emptyArray("markers");
    key("enabled");
    w_.Bool(true);
  }

  void time(const char* k, uint64_t frames);
  void signedTime(const char* k, int64_t frames);
  void markers(const CClip& c, unsigned srcStart);
  void cdl(const CClip& c);
  void speedEffect(const CClip& c);
  void keptListFields(const CClip& c);
  void listSource(const CClip& c);
  void range(const char* k, uint64_t start, uint64_t duration);
  void gap(uint64_t duration);
  void transition(const CClip& c);
  void clip(const Piece& p);
  void mediaReference(const CClip& c, const std::string& name, const std::string& reel);
  void track(unsigned slot, const std::vector<Piece>& pieces, unsigned trackStart);

  const OtioWriteSettings& s_;
  StreamWriter w_;
};

void TimelineWriter::signedTime(const char* k, int64_t frames) {
  key(k);
  w_.StartObject();
  field("OTIO_SCHEMA", "RationalTime.1");
  key("rate");
  w_.Double(s_.rate.fps());
  key("value");
  w_.Double(static_cast<double>(frames));
  w_.EndObject();
}

// The markers the clip still shows, as OpenTimelineIO's Marker.2 at the
// clip's source frames (marked_range counts in the clip's source_range).
// A colour OpenTimelineIO does not name is written RED, with the list's own
// word in metadata.
void TimelineWriter::markers(const CClip& c, unsigned srcStart) {
  key("markers");
  w_.StartArray();
  for (const ClipMarker& m : shownClipMarkers(c)) {
    w_.StartObject();
    field("OTIO_SCHEMA", "Marker.2");
    key("metadata");
    w_.StartObject();
    const bool named = otioMarkerColour(m.colour);
    if (!named) {
      key("tcspace");
      w_.StartObject();
      field("colour", utf8(m.colour));
      w_.EndObject();
    }
    w_.EndObject();
    field("name", utf8(m.text));
    field("color", named ? m.colour : std::string("RED"));
    range("marked_range", uint64_t{srcStart} + (m.frame - c.srcIn), 0);
    field("comment", "");
    w_.EndObject();
  }
  w_.EndArray();
}

// "*ASC_SOP" and "*ASC_SAT" kept lines as metadata "cdl", as OpenTimelineIO's
// EDL reader gives them (the lines stay in edl_kept, exact).
void TimelineWriter::cdl(const CClip& c) {
  if (!c.edlKept) return;
  const CdlValues v = cdlOfKeptLines(c.edlKept);
  if (!v.hasSop && !v.hasSat) return;
  key("cdl");
  w_.StartObject();
  if (v.hasSat) {
    key("asc_sat");
    w_.Double(v.sat);
  }
  if (v.hasSop) {
    key("asc_sop");
    w_.StartObject();
    for (const auto& [name, values] : {std::pair{"offset", v.offset}, std::pair{"power", v.power},
                                       std::pair{"slope", v.slope}}) {
      key(name);
      w_.StartArray();
      for (int i = 0; i < 3; ++i) w_.Double(values[i]);
      w_.EndArray();
    }
    w_.EndObject();
  }
  w_.EndObject();
}

void TimelineWriter::time(const char* k, uint64_t frames) {
  signedTime(k, static_cast<int64_t>(frames));
}

// The clip's speed as OpenTimelineIO's time effects give it: source frames
// per timeline frame, 0 a freeze.
void TimelineWriter::speedEffect(const CClip& c) {
  const bool freeze = c.edlSpeed == 0;
  key("effects");
  w_.StartArray();
  w_.StartObject();
  field("OTIO_SCHEMA", freeze ? "FreezeFrame.1" : "LinearTimeWarp.1");
  emptyObject("metadata");
  field("name", "");
  field("effect_name", freeze ? "FreezeFrame" : "LinearTimeWarp");
  key("time_scalar");
  w_.Double(c.edlSpeed / (10.0 * c.edlSpeedRate));
  w_.EndObject();
  w_.EndArray();
}

// The EDL fields of a clip whose list's source points differ from its own
// (a speed, source points of another length), as the clip keeps them, so
// that the clip reads back exact.
void TimelineWriter::listSource(const CClip& c) {
  if (c.edlLength == 0) return;
  number("edl_length", c.edlLength);
  number("edl_src_base", c.edlSrcBase);
  number("edl_src_in", c.edlSrcIn);
  number("edl_src_out", c.edlSrcOut);
  if (c.edlSpeedRate == 0) return;
  key("edl_speed");
  w_.Int(c.edlSpeed);
  number("edl_speed_rate", c.edlSpeedRate);
  number("edl_speed_tc", c.edlSpeedTc);
}

// What the clip keeps of its EDL beyond the fields above: the key over it
// and the lines no field holds ("* LOC:", "*ASC_SOP", ...), one string per
// line, so that a list read back from the file writes them again.
void TimelineWriter::keptListFields(const CClip& c) {
  if (c.edlKey == 'K' || c.edlKey == 'O') {
    field("edl_key", c.edlKey == 'O' ? "KO" : "K");
    number("edl_key_duration", c.edlKeyDuration);
    number("edl_key_src_in", c.edlKeySrcIn);
    if (c.edlKeyReel && *c.edlKeyReel) field("edl_key_reel", text(c.edlKeyReel));
  }
  if (!c.edlKept || !*c.edlKept) return;
  key("edl_kept");
  w_.StartArray();
  std::string_view rest = c.edlKept;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    str(utf8(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  w_.EndArray();
}

void TimelineWriter::range(const char* k, uint64_t start, uint64_t duration) {
  key(k);
  w_.StartObject();
  field("OTIO_SCHEMA", "TimeRange.1");
  time("duration", duration);
  time("start_time", start);
  w_.EndObject();
}

void TimelineWriter::gap(uint64_t duration) {
  w_.StartObject();
  field("OTIO_SCHEMA", "Gap.1");
  emptyObject("metadata");
  field("name", "");
  range("source_range", 0, duration);
  itemTail();
  w_.EndObject();
}

void TimelineWriter::transition(const CClip& c) {
  const std::string name = text(c.effectName);
  w_.StartObject();
  field("OTIO_SCHEMA", "Transition.1");
  key("metadata");
  w_.StartObject();
  key("cmx_3600");
  w_.StartObject();
  field("transition", edlTransitionField(c.effectType));
  w_.EndObject();
  key("tcspace");
  w_.StartObject();
  number("effect_type", c.effectType);
  field("effect_name", name);
  w_.EndObject();
  w_.EndObject();
  field("name", name);
  time("in_offset", 0);
  time("out_offset", c.effectDuration);
  field("transition_type", c.effectType == 0               ? "SMPTE_Dissolve"
                           : c.effectType <= kLastWipeCode ? "SMPTE_Wipe"
                                                           : "Custom");
  w_.EndObject();
}

void TimelineWriter::mediaReference(const CClip& c, const std::string& name,
                                    const std::string& reel) {
  const bool external = namesAFile(name);
  key("media_references");
  w_.StartObject();
  key("DEFAULT_MEDIA");
  w_.StartObject();
  field("OTIO_SCHEMA", external ? "ExternalReference.1" : "MissingReference.1");
  key("metadata");
  w_.StartObject();
  if (!reel.empty()) {
    key("cmx_3600");
    w_.StartObject();
    field("reel", reel);
    w_.EndObject();
  }
  w_.EndObject();
  field("name", reel);
  // A material span longer than a timeline is one that a lay reset
  // (wrapped): it says nothing of the material.
  if (c.srcLast >= c.srcFirst && c.srcLast - c.srcFirst <= TCS_TC_MAX)
    range("available_range", c.srcFirst, uint64_t{c.srcLast} - c.srcFirst + 1);
  else
    null("available_range");
  null("available_image_bounds");
  if (external) field("target_url", name);
  w_.EndObject();
  w_.EndObject();
}

void TimelineWriter::clip(const Piece& p) {
  const CClip& c = *p.clip;
  const std::string name = text(c.nameText);
  const std::string reel = text(c.reel);
  const unsigned srcStart = otioSourceStart(c);
  w_.StartObject();
  field("OTIO_SCHEMA", "Clip.2");
  key("metadata");
  w_.StartObject();
  cdl(c);
  key("cmx_3600");
  w_.StartObject();
  if (!reel.empty()) field("reel", reel);
  if (c.comment && *c.comment) {
    // The comment's lines, as the EDL reader keeps "* COMMENT:" lines.
    key("comments");
    w_.StartArray();
    std::string_view rest = c.comment;
    while (!rest.empty()) {
      size_t end = rest.find('\n');
      str(utf8(rest.substr(0, end)));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    w_.EndArray();
  }
  w_.EndObject();
  key("tcspace");
  w_.StartObject();
  number("id", c.id);
  if (srcStart != c.srcIn) number("src_in", c.srcIn);
  if (c.edlEvent) number("event", c.edlEvent);
  if (c.clipName) field("clip_name", text(c.clipName));
  number("video_mask", c.videoMask);
  number("audio_mask", c.audioMask);
  // A transition that plays as a cut still keeps its fields.
  if (!c.effectName[0] && (c.effectType || c.effectDuration)) {
    number("effect_type", c.effectType);
    number("effect_duration", c.effectDuration);
  }
  listSource(c);
  keptListFields(c);
  w_.EndObject();
  w_.EndObject();
  field("name", name);
  range("source_range", srcStart, p.length);
  if (c.edlSpeedRate != 0)
    speedEffect(c);
  else
    emptyArray("effects");
  markers(c, srcStart);
  key("enabled");
  w_.Bool(true);
  mediaReference(c, name, reel);
  field("active_media_reference_key", "DEFAULT_MEDIA");
  w_.EndObject();
}

void TimelineWriter::track(unsigned slot, const std::vector<Piece>& pieces, unsigned trackStart) {
  w_.StartObject();
  field("OTIO_SCHEMA", "Track.1");
  key("metadata");
  w_.StartObject();
  key("tcspace");
  w_.StartObject();
  number("slot", slot);
  w_.EndObject();
  w_.EndObject();
  field("name", otioTrackName(slot));
  if (trackStart == 0) {
    null("source_range");
  } else {
    // Content from a later frame: a negative start, as OpenTimelineIO's EDL
    // reader gives the list's record start (its EDL writer reads it so).
    const uint64_t end = uint64_t{pieces.back().start} + pieces.back().length;
    key("source_range");
    w_.StartObject();
    field("OTIO_SCHEMA", "TimeRange.1");
    time("duration", end);
    signedTime("start_time", -static_cast<int64_t>(trackStart));
    w_.EndObject();
  }
  itemTail();
  key("children");
  w_.StartArray();
  uint64_t at = trackStart;
  bool first = true;
  for (const Piece& p : pieces) {
    if (p.start > at) {
      gap(p.start - at);
      first = false;
    }
    if (p.clip->effectName[0]) {
      // A transition needs an item before it: a fade from nothing is one
      // from a gap, which may be empty.
      if (first) gap(0);
      transition(*p.clip);
    }
    clip(p);
    first = false;
    at = uint64_t{p.start} + p.length;
  }
  w_.EndArray();
  field("kind", slot >= kAudioFirst && slot < kThirdFirst ? "Audio" : "Video");
  w_.EndObject();
}

void TimelineWriter::timeline(const std::vector<std::pair<unsigned, std::vector<Piece>>>& slots,
                              unsigned trackStart) {
  w_.StartObject();
  field("OTIO_SCHEMA", "Timeline.1");
  key("metadata");
  w_.StartObject();
  key("tcspace");
  w_.StartObject();
  key("drop_frame");
  w_.Bool(s_.rate.dropFrame);
  w_.EndObject();
  w_.EndObject();
  field("name", utf8(s_.name));
  // The tracks carry their start (see track()).
  time("global_start_time", 0);
  key("tracks");
  w_.StartObject();
  field("OTIO_SCHEMA", "Stack.1");
  emptyObject("metadata");
  field("name", "tracks");
  null("source_range");
  itemTail();
  key("children");
  w_.StartArray();
  for (const auto& [slot, pieces] : slots) track(slot, pieces, trackStart);
  w_.EndArray();
  w_.EndObject();
  w_.EndObject();
}

bool slotChosen(const OtioWriteSettings& s, unsigned slot) {
  if (s.masks[0] == 0 && s.masks[1] == 0 && s.masks[2] == 0) return true;
  return (s.masks[slot / 32] >> (slot % 32) & 1) != 0;
}

// The stretches of a slot as they play: each entry up to the next start.
std::vector<Piece> piecesOf(const CTCLookup& lookup) {
  std::vector<Piece> pieces;
  for (auto it = lookup.entries.begin(); it != lookup.entries.end(); ++it) {
    if (!it->clip) continue;
    uint64_t end = std::min<uint64_t>(uint64_t{it->start} + it->length, kEndLimit);
    auto next = std::next(it);
    if (next != lookup.entries.end()) end = std::min<uint64_t>(end, next->start);
    if (end <= it->start) continue;
    pieces.push_back({it->clip, it->start, static_cast<unsigned>(end - it->start)});
  }
  return pieces;
}

}  // namespace

bool otioPlanTimeline(const CTimeCodeSpace& space, const OtioWriteSettings& settings,
                      OtioPlan& plan, std::string& error) {
  plan = OtioPlan();
  unsigned first = TCS_TC_MAX;
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    if (!space.lookups[slot] || !slotChosen(settings, slot)) continue;
    std::vector<Piece> pieces = piecesOf(*space.lookups[slot]);
    if (pieces.empty()) continue;
    first = std::min(first, pieces.front().start);
    plan.slots.emplace_back(slot, std::move(pieces));
  }
  plan.trackStart = settings.startAtFirst ? (plan.slots.empty() ? 0 : first) : settings.startFrame;
  for (const auto& [slot, pieces] : plan.slots)
    if (pieces.front().start < plan.trackStart) {
      error = otioTrackName(slot) + ": clip at frame " + std::to_string(pieces.front().start) +
              " lies before the start frame " + std::to_string(plan.trackStart);
      return false;
    }
  return true;
}

void otioWriteTimeline(const OtioPlan& plan, const OtioWriteSettings& settings, OtioSink& sink) {
  SinkStream stream(sink);
  TimelineWriter(settings, stream).timeline(plan.slots, plan.trackStart);
  stream.Put('\n');
  stream.Flush();
}
