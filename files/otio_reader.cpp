// Reading an .otio text into clips to lay: the whole timeline is walked and
// checked first, nested compositions flattened onto the channel of the
// track that holds them, and the clips of each slot checked for overlaps.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/cdl_lines.h"
#include "files/clip_markers.h"
#include "files/otio_format.h"
#include "files/otio_json.h"

namespace {

using Json = OtioValue;

constexpr int64_t kEndLimit = int64_t{TCS_TC_MAX} + 1;  // end of the last frame
constexpr int64_t kSourceLimit = 0xFFFFFFFFll;          // source frames are 32-bit
constexpr unsigned kAudioFirst = 32;
constexpr int kMaxNesting = 64;          // compositions inside compositions
constexpr double kTimeTolerance = 1e-6;  // frames, after rescaling
constexpr double kSameRate = 1e-5;       // relative difference of two rates taken as one
// Bounds far past any timeline that keep every sum of frames exact.
constexpr double kTimeLimit = 1e15;
constexpr int64_t kPositionLimit = int64_t{1} << 52;
constexpr double kMaxSpeedTenths = 99999;  // the EDL's "M2" field: 9999.9 frames per second

struct ReadFailure {
  std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& message) {
  throw ReadFailure{where.empty() ? message : where + ": " + message};
}

// Moves a place in a track on by `duration`.
void advance(int64_t& at, int64_t duration, const std::string& where) {
  at += duration;
  if (at > kPositionLimit) fail(where, "timeline longer than the space");
}

// Schema names with the newest version this reader knows.
const std::map<std::string, int, std::less<>> kKnownSchemas = {
    {"Timeline", 2},
    {"Stack", 1},
    {"Track", 1},
    {"Clip", 2},
    {"Gap", 1},
    {"Transition", 1},
    {"RationalTime", 1},
    {"TimeRange", 1},
    {"ExternalReference", 1},
    {"MissingReference", 1},
    {"GeneratorReference", 1},
    {"ImageSequenceReference", 1},
    {"Marker", 2},
    {"LinearTimeWarp", 1},
    {"FreezeFrame", 1},
    {"Effect", 1},
    {"TimeEffect", 1},
    {"SerializableCollection", 1},
};

struct Schema {
  std::string name;  // empty: the object carries no OTIO_SCHEMA
  int version = 0;
  bool known = false;
};

std::string stringOf(const Json& v) { return std::string(v.GetString(), v.GetStringLength()); }

// The schema of an object; a version newer than the one known is refused.
Schema schemaOf(const Json& j, const std::string& where) {
  Schema s;
  if (!j.IsObject()) fail(where, "not an object");
  auto it = j.FindMember("OTIO_SCHEMA");
  if (it == j.MemberEnd()) return s;
  if (!it->value.IsString()) fail(where, "OTIO_SCHEMA is not a string");
  const std::string text = stringOf(it->value);
  size_t dot = text.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
    fail(where, "schema '" + text + "' has no version");
  s.name = text.substr(0, dot);
  int version = 0;
  for (size_t i = dot + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9' || version > 100000)
      fail(where, "schema '" + text + "' has no version");
    version = version * 10 + (text[i] - '0');
  }
  s.version = version;
  auto known = kKnownSchemas.find(s.name);
  if (known != kKnownSchemas.end()) {
    if (version < 1 || version > known->second)
      fail(where, "schema version '" + text + "' is not supported (known up to " + s.name + "." +
                      std::to_string(known->second) + ")");
    s.known = true;
  }
  return s;
}

// The member `key` of an object, or null (also for a JSON null).
const Json* member(const Json& j, const char* key) {
  if (!j.IsObject()) return nullptr;
  auto it = j.FindMember(key);
  return it == j.MemberEnd() || it->value.IsNull() ? nullptr : &it->value;
}

std::string stringMember(const Json& j, const char* key, const std::string& where) {
  const Json* v = member(j, key);
  if (!v) return {};
  if (!v->IsString()) fail(where, std::string("'") + key + "' is not a string");
  return stringOf(*v);
}

// A string under j[outer][inner], or nothing.
std::optional<std::string> metaString(const Json& j, const char* outer, const char* inner) {
  const Json* meta = member(j, "metadata");
  if (!meta || !meta->IsObject()) return std::nullopt;
  const Json* o = member(*meta, outer);
  if (!o || !o->IsObject()) return std::nullopt;
  const Json* v = member(*o, inner);
  if (!v || !v->IsString()) return std::nullopt;
  return stringOf(*v);
}

// The value under j[outer][inner], or null.
const Json* metaValue(const Json& j, const char* outer, const char* inner) {
  const Json* meta = member(j, "metadata");
  if (!meta || !meta->IsObject()) return nullptr;
  const Json* o = member(*meta, outer);
  if (!o || !o->IsObject()) return nullptr;
  return member(*o, inner);
}

std::optional<uint64_t> metaNumber(const Json& j, const char* outer, const char* inner) {
  const Json* v = metaValue(j, outer, inner);
  if (!v || !v->IsUint64()) return std::nullopt;
  return v->GetUint64();
}

// A number of this library's metadata that must fit 32 bits.
std::optional<unsigned> metaFrame(const Json& j, const char* inner) {
  std::optional<uint64_t> v = metaNumber(j, "tcspace", inner);
  if (!v || *v > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<unsigned>(*v);
}

// A place in the flattened timeline: where a composition's own frame 0
// lands in the space, and the window of space frames it may fill.
struct Frame {
  int64_t shift = 0;
  int64_t lo = INT64_MIN;
  int64_t hi = INT64_MAX;
};

// A transition waiting for the item after it.
struct PendingTransition {
  unsigned type = 0;
  int64_t in = 0, out = 0;
  std::string name;
  std::string where;
};

class TimelineReader {
 public:
  TimelineReader(const OtioRate& rate, bool strict, bool fileRate, OtioReadResult& out)
      : rate_(rate), fileRate_(fileRate), strict_(strict), out_(out) {}

  void readTimeline(const Json& root, unsigned defaultStart);

 private:
  struct Track {
    const Json* json;
    std::string label;
    int slot = -1;
    Frame frame;
  };

  int64_t frames(const Json& t, const std::string& where, const char* what) const;
  void range(const Json& r, const std::string& where, int64_t& start, int64_t& duration) const;
  void note(const std::string& where, const std::string& text);
  void collectTracks(const Json& stack, const std::string& where, int depth, const Frame& frame,
                     std::vector<Track>& tracks);
  Frame contentFrame(const Json& comp, const Frame& frame, const std::string& where,
                     int64_t& trimDuration) const;
  bool enabled(const Json& item, const std::string& where, const char* what);
  void compositionExtras(const Json& comp, const std::string& where);
  void assignSlots(std::vector<Track>& tracks);
  int64_t readComposition(const Json& comp, const Schema& schema, unsigned slot, Frame frame,
                          const std::string& where, int depth);
  int64_t readTrackChildren(const Json& track, unsigned slot, Frame frame, const std::string& where,
                            int depth);
  int64_t readStackChildren(const Json& stack, unsigned slot, Frame frame, const std::string& where,
                            int depth);
  int64_t readClip(const Json& clip, const Schema& schema, unsigned slot, Frame frame, int64_t at,
                   const std::string& where, PendingTransition* transition);
  std::optional<double> readEffects(const Json& item, const std::string& where,
                                    bool takesSpeed = false);
  double timeScalar(const Json& effect, const Schema& schema, const std::string& where) const;
  void readSpeed(const Json& clip, std::optional<double> scalar, int64_t srcStart, int64_t duration,
                 const std::string& where, OtioClip& c);
  void readMarkers(const Json& item, const std::string& where, int64_t srcStart, int64_t duration,
                   int64_t recStart, int64_t ownStart, OtioClip& c);
  void readCdl(const Json& clip, const std::string& where, OtioClip& c);
  PendingTransition readTransition(const Json& t, const std::string& where);
  void applyTransition(const PendingTransition& t, OtioClip& clip, OtioClip* before);
  void checkOverlaps();

  // The rate times are counted at; with fileRate_ it becomes the rate of
  // the first time read.
  mutable OtioRate rate_;
  bool fileRate_;
  mutable bool rateSeen_ = false;
  bool strict_;
  OtioReadResult& out_;
  bool emit_ = true;  // false inside a composition that is switched off
};

// A RationalTime as whole frames at the reader's rate.
int64_t TimelineReader::frames(const Json& t, const std::string& where, const char* what) const {
  const std::string at = where + " " + what;
  Schema s = schemaOf(t, at);
  if (s.name != "RationalTime") fail(at, "is not a RationalTime");
  const Json* value = member(t, "value");
  const Json* rate = member(t, "rate");
  if (!value || !value->IsNumber() || !rate || !rate->IsNumber())
    fail(at, "needs a number value and rate");
  const double v = value->GetDouble();
  const double r = rate->GetDouble();
  if (!std::isfinite(r) || r <= 0) fail(at, "has a rate of 0 or less");
  if (!std::isfinite(v)) fail(at, "is not a finite time");
  if (fileRate_ && !rateSeen_) {
    OtioRate own;
    if (!otioRateOfFps(r, own)) {
      char shown[32];
      std::snprintf(shown, sizeof shown, "%g", r);
      fail(at, std::string("has rate ") + shown + ", which is no frame rate to count in");
    }
    rate_ = own;
    out_.rate = own;
    out_.rateOfFile = true;
  }
  rateSeen_ = true;
  const double mine = rate_.fps();
  // A rate within a rounding of the reader's (29.97 for 30000/1001) is the
  // same rate: its values are frames, and must be whole.
  const bool sameRate = std::fabs(r - mine) <= mine * kSameRate;
  const double f = sameRate ? v : v * mine / r;
  const double whole = std::round(f);
  if (sameRate ? f != whole : std::fabs(f - whole) > kTimeTolerance) {
    if (sameRate) fail(at, "is not a whole frame (" + std::to_string(v) + ")");
    fail(at, std::to_string(v) + " at rate " + std::to_string(r) +
                 " is not a whole frame at rate " + std::to_string(mine));
  }
  if (std::fabs(whole) > kTimeLimit) fail(at, "is out of range");
  return static_cast<int64_t>(whole);
}

void TimelineReader::range(const Json& r, const std::string& where, int64_t& start,
                           int64_t& duration) const {
  Schema s = schemaOf(r, where + " range");
  if (s.name != "TimeRange") fail(where, "range is not a TimeRange");
  const Json* st = member(r, "start_time");
  const Json* du = member(r, "duration");
  if (!st || !du) fail(where, "range needs start_time and duration");
  start = frames(*st, where, "start time");
  duration = frames(*du, where, "duration");
  if (duration < 0) fail(where, "negative duration");
}

void TimelineReader::note(const std::string& where, const std::string& text) {
  if (strict_) fail(where, text);
  out_.notes.push_back(where.empty() ? text : where + ": " + text);
}

void TimelineReader::readTimeline(const Json& root, unsigned defaultStart) {
  if (!root.IsObject()) fail("", "not an OpenTimelineIO timeline (no JSON object)");
  Schema s = schemaOf(root, "timeline");
  if (s.name != "Timeline")
    fail("", "not an OpenTimelineIO timeline (" +
                 (s.name.empty() ? std::string("no OTIO_SCHEMA") : "schema " + s.name) + ")");
  if (const Json* name = member(root, "name"); name && name->IsString()) {
    out_.name.assign(name->GetString(), name->GetStringLength());
    out_.hasName = true;
  }
  if (const Json* meta = member(root, "metadata"); meta && meta->IsObject())
    if (const Json* ours = member(*meta, "tcspace"); ours && ours->IsObject())
      if (const Json* drop = member(*ours, "drop_frame"); drop && drop->IsBool()) {
        out_.hasDropFrame = true;
        out_.dropFrame = drop->GetBool();
      }
  int64_t start = defaultStart;
  if (const Json* g = member(root, "global_start_time")) start = frames(*g, "timeline", "start");
  const Json* stack = member(root, "tracks");
  if (!stack) fail("timeline", "has no tracks");
  Schema ss = schemaOf(*stack, "tracks");
  if (ss.name != "Stack") fail("timeline", "tracks are not a Stack");

  Frame top;
  top.shift = start;
  int64_t trimDuration;
  const Frame content = contentFrame(*stack, top, "tracks", trimDuration);
  compositionExtras(*stack, "tracks");
  std::vector<Track> tracks;
  if (enabled(*stack, "tracks", "stack")) collectTracks(*stack, "", 0, content, tracks);
  assignSlots(tracks);
  for (const Track& t : tracks)
    readComposition(*t.json, schemaOf(*t.json, t.label), static_cast<unsigned>(t.slot), t.frame,
                    t.label, 1);
  checkOverlaps();
}

// Where a composition's content lands: its source_range, when given, shows
// content from its start for its duration (-1 in trimDuration: untrimmed).
// A negative start is how OpenTimelineIO's EDL reader gives a list's record
// start (duration: the content's own): the content is placed from that
// frame on, for its duration, as OpenTimelineIO's EDL writer reads it.
Frame TimelineReader::contentFrame(const Json& comp, const Frame& frame, const std::string& where,
                                   int64_t& trimDuration) const {
  int64_t trimStart = 0;
  trimDuration = -1;
  if (const Json* r = member(comp, "source_range")) range(*r, where, trimStart, trimDuration);
  Frame inner = frame;
  if (trimDuration >= 0) {
    inner.shift = frame.shift - trimStart;
    const int64_t from = trimStart < 0 ? inner.shift : frame.shift;
    inner.lo = std::max(frame.lo, from);
    inner.hi = std::min(frame.hi, from + trimDuration);
    if (trimStart < 0) trimDuration -= trimStart;  // it ends after its offset and content
  }
  return inner;
}

// False, with a note, for an item switched off: it plays nothing.
bool TimelineReader::enabled(const Json& item, const std::string& where, const char* what) {
  const Json* e = member(item, "enabled");
  if (!e || !e->IsBool() || e->GetBool()) return true;
  note(where, std::string("disabled ") + what + " read as empty time");
  return false;
}

// Effects and markers of a track or stack have no place in a space.
void TimelineReader::compositionExtras(const Json& comp, const std::string& where) {
  readEffects(comp, where);
  const Json* markers = member(comp, "markers");
  if (markers && markers->IsArray() && !markers->Empty())
    note(where, std::to_string(markers->Size()) + " marker(s) ignored");
}

// The tracks of the top stack, with the tracks of stacks nested in it.
void TimelineReader::collectTracks(const Json& stack, const std::string& where, int depth,
                                   const Frame& frame, std::vector<Track>& tracks) {
  if (depth > kMaxNesting) fail(where, "stacks nested too deeply");
  const Json* children = member(stack, "children");
  if (!children) return;
  if (!children->IsArray()) fail(where.empty() ? "tracks" : where, "children are not a list");
  size_t index = 0;
  for (const Json& child : children->GetArray()) {
    ++index;
    const std::string label = (where.empty() ? "" : where + " ") + "track " + std::to_string(index);
    Schema s = schemaOf(child, label);
    if (s.name == "Track") {
      std::string name = stringMember(child, "name", label);
      tracks.push_back({&child, name.empty() ? label : name, -1, frame});
    } else if (s.name == "Stack") {
      int64_t trimDuration;
      const Frame inner = contentFrame(child, frame, label, trimDuration);
      compositionExtras(child, label);
      if (enabled(child, label, "stack")) collectTracks(child, label, depth + 1, inner, tracks);
    } else {
      note(label, "'" + (s.name.empty() ? std::string("object") : s.name) +
                      "' in a stack of tracks skipped");
    }
  }
}

// Each track's slot: by this library's metadata, else by its name, else the
// next slot of its kind that no named track takes.
void TimelineReader::assignSlots(std::vector<Track>& tracks) {
  std::set<int> named;
  for (Track& t : tracks) {
    std::optional<uint64_t> slot = metaNumber(*t.json, "tcspace", "slot");
    if (slot && *slot < TCS_MAX_CHANNELS)
      t.slot = static_cast<int>(*slot);
    else
      t.slot = otioSlotOfName(stringMember(*t.json, "name", t.label));
    if (t.slot >= 0) named.insert(t.slot);
  }
  int nextVideo = 0, nextAudio = kAudioFirst;
  for (Track& t : tracks) {
    if (t.slot >= 0) continue;
    const std::string kind = stringMember(*t.json, "kind", t.label);
    bool audio = kind == "Audio";
    if (!audio && kind != "Video") note(t.label, "track of kind '" + kind + "' read as video");
    int& next = audio ? nextAudio : nextVideo;
    const int end = audio ? 64 : 32;
    while (next < end && named.count(next)) ++next;
    if (next >= end)
      fail(t.label, std::string("no free ") + (audio ? "audio" : "video") + " channel");
    t.slot = next;
    named.insert(next);
    note(t.label, "laid on channel " + otioTrackName(static_cast<unsigned>(t.slot)));
  }
}

// A Track or Stack placed with its frame 0 at frame.shift; returns its
// duration. Its source_range, when given, trims it.
int64_t TimelineReader::readComposition(const Json& comp, const Schema& schema, unsigned slot,
                                        Frame frame, const std::string& where, int depth) {
  if (depth > kMaxNesting) fail(where, "compositions nested too deeply");
  int64_t trimDuration;
  const Frame inner = contentFrame(comp, frame, where, trimDuration);
  compositionExtras(comp, where);
  // A composition switched off is read for its length only.
  const bool emitting = emit_;
  if (!enabled(comp, where, schema.name == "Track" ? "track" : "stack")) emit_ = false;
  int64_t length = schema.name == "Track" ? readTrackChildren(comp, slot, inner, where, depth)
                                          : readStackChildren(comp, slot, inner, where, depth);
  emit_ = emitting;
  return trimDuration >= 0 ? trimDuration : length;
}

int64_t TimelineReader::readStackChildren(const Json& stack, unsigned slot, Frame frame,
                                          const std::string& where, int depth) {
  const Json* children = member(stack, "children");
  if (!children) return 0;
  if (!children->IsArray()) fail(where, "children are not a list");
  int64_t longest = 0;
  size_t index = 0;
  for (const Json& child : children->GetArray()) {
    const std::string at = where + " layer " + std::to_string(++index);
    Schema s = schemaOf(child, at);
    if (s.name == "Track" || s.name == "Stack") {
      longest = std::max(longest, readComposition(child, s, slot, frame, at, depth + 1));
    } else if (s.name == "Clip") {
      longest = std::max(longest, readClip(child, s, slot, frame, 0, at, nullptr));
    } else if (s.name == "Gap") {
      int64_t st, du = 0;
      if (const Json* r = member(child, "source_range")) range(*r, at, st, du);
      longest = std::max(longest, du);
    } else {
      note(at, "'" + (s.name.empty() ? std::string("object") : s.name) + "' skipped");
    }
  }
  return longest;
}

int64_t TimelineReader::readTrackChildren(const Json& track, unsigned slot, Frame frame,
                                          const std::string& where, int depth) {
  const Json* children = member(track, "children");
  if (!children) return 0;
  if (!children->IsArray()) fail(where, "children are not a list");
  int64_t at = 0;
  std::optional<PendingTransition> pending;
  size_t index = 0;
  for (const Json& child : children->GetArray()) {
    const std::string item = where + " item " + std::to_string(++index);
    Schema s = schemaOf(child, item);
    if (s.name == "Transition") {
      if (pending) fail(item, "two transitions next to each other");
      pending = readTransition(child, item);
      continue;
    }
    if (s.name == "Clip") {
      advance(at, readClip(child, s, slot, frame, at, item, pending ? &*pending : nullptr), item);
    } else {
      if (pending) note(pending->where, "transition not followed by a clip ignored");
      if (s.name == "Gap") {
        int64_t st, du = 0;
        if (const Json* r = member(child, "source_range")) range(*r, item, st, du);
        readEffects(child, item);
        advance(at, du, item);
      } else if (s.name == "Track" || s.name == "Stack") {
        Frame inner = frame;
        inner.shift = frame.shift + at;
        advance(at, readComposition(child, s, slot, inner, item, depth + 1), item);
      } else {
        int64_t st, du = 0;
        const Json* r = member(child, "source_range");
        if (r && r->IsObject() && schemaOf(*r, item).name == "TimeRange") range(*r, item, st, du);
        note(item, "'" + (s.name.empty() ? std::string("object") : s.name) + "' skipped" +
                       (du ? " (" + std::to_string(du) + " frames left empty)" : ""));
        advance(at, du, item);
      }
    }
    pending.reset();
  }
  if (pending) note(pending->where, "transition at the end of a track ignored");
  return at;
}

PendingTransition TimelineReader::readTransition(const Json& t, const std::string& where) {
  PendingTransition p;
  p.where = where;
  const Json* in = member(t, "in_offset");
  const Json* out = member(t, "out_offset");
  p.in = in ? frames(*in, where, "in offset") : 0;
  p.out = out ? frames(*out, where, "out offset") : 0;
  if (p.in < 0 || p.out < 0) fail(where, "negative transition offset");
  if (p.in + p.out > kEndLimit) fail(where, "transition longer than the timeline");
  const std::string type = stringMember(t, "transition_type", where);
  std::optional<uint64_t> code = metaNumber(t, "tcspace", "effect_type");
  std::optional<std::string> field = metaString(t, "cmx_3600", "transition");
  unsigned fieldCode = 0;
  bool hasField =
      field && field->size() == 4 && (*field)[0] == 'W' &&
      std::all_of(field->begin() + 1, field->end(), [](char c) { return c >= '0' && c <= '9'; });
  if (hasField) fieldCode = static_cast<unsigned>(std::stoul(field->substr(1)));
  if (code && *code <= 0xFFFFFFFFu)
    p.type = static_cast<unsigned>(*code);
  else if (type == "SMPTE_Dissolve")
    p.type = 0;
  else if (hasField)
    p.type = fieldCode;
  else if (type == "SMPTE_Wipe") {
    p.type = 1;
    note(where, "wipe without a pattern code read as wipe 1");
  } else {
    p.type = 0;
    note(where, "transition '" + type + "' read as a dissolve");
  }
  p.name = metaString(t, "tcspace", "effect_name").value_or("");
  if (p.name.find('\0') != std::string::npos) fail(where, "NUL character in the effect name");
  // A clip holds a transition's name in 4095 bytes.
  constexpr size_t kMaxEffectName = sizeof(CClip::effectName) - 1;
  if (p.name.size() > kMaxEffectName) {
    size_t n = kMaxEffectName;
    while (n > 0 && (static_cast<unsigned char>(p.name[n]) & 0xC0) == 0x80) --n;
    note(where, "effect name of " + std::to_string(p.name.size()) +
                    " bytes shortened to its first " + std::to_string(n));
    p.name.resize(n);
  }
  return p;
}

// The transition starts in_offset before the cut: the incoming clip starts
// that much earlier on its own material, the outgoing one ends there.
void TimelineReader::applyTransition(const PendingTransition& t, OtioClip& clip, OtioClip* before) {
  if (t.in > 0) {
    if (t.in > clip.srcIn) fail(t.where, "in offset reaches before the incoming clip's source");
    if (t.in > clip.start) fail(t.where, "in offset reaches before frame 0");
    clip.start -= static_cast<unsigned>(t.in);
    clip.srcIn -= static_cast<unsigned>(t.in);
    clip.length += static_cast<unsigned>(t.in);
    if (before && uint64_t{before->start} + before->length > clip.start) {
      if (before->start > clip.start) fail(t.where, "in offset longer than the outgoing clip");
      before->length = clip.start - before->start;
      if (before->length == 0) out_.clips.pop_back();  // the transition covers it all
    }
  }
  clip.transition = true;
  clip.effectType = t.type;
  clip.effectDuration = static_cast<unsigned>(t.in + t.out);
  clip.effectName = t.name;
}

// Source frames per timeline frame: FreezeFrame 0, LinearTimeWarp its
// time_scalar (1 when it gives none).
double TimelineReader::timeScalar(const Json& effect, const Schema& schema,
                                  const std::string& where) const {
  if (schema.name == "FreezeFrame") return 0;
  const Json* v = member(effect, "time_scalar");
  if (!v) return 1;
  if (!v->IsNumber() || !std::isfinite(v->GetDouble()))
    fail(where, "time_scalar of the LinearTimeWarp is not a number");
  return v->GetDouble();
}

// The effects of an item. A clip's time effects are its speed (several
// multiply); other items take no speed, and other effects are ignored.
std::optional<double> TimelineReader::readEffects(const Json& item, const std::string& where,
                                                  bool takesSpeed) {
  const Json* effects = member(item, "effects");
  if (!effects) return std::nullopt;
  if (!effects->IsArray()) fail(where, "effects are not a list");
  std::optional<double> scalar;
  for (const Json& e : effects->GetArray()) {
    Schema s = schemaOf(e, where + " effect");
    if (s.name == "LinearTimeWarp" || s.name == "FreezeFrame") {
      if (takesSpeed)
        scalar = scalar.value_or(1.0) * timeScalar(e, s, where);
      else
        note(where, s.name + " speed effect ignored");
    } else {
      note(where, "effect '" + (s.name.empty() ? std::string("object") : s.name) + "' ignored");
    }
  }
  return scalar;
}

// This library's EDL fields of a clip, when the metadata holds them whole.
struct KeptListSource {
  unsigned length = 0, base = 0, in = 0, out = 0;
  bool hasSpeed = false;
  int speed = 0;
  unsigned rate = 0, speedTc = 0;
};

std::optional<KeptListSource> keptListSource(const Json& clip) {
  const std::optional<unsigned> length = metaFrame(clip, "edl_length");
  const std::optional<unsigned> base = metaFrame(clip, "edl_src_base");
  const std::optional<unsigned> in = metaFrame(clip, "edl_src_in");
  const std::optional<unsigned> out = metaFrame(clip, "edl_src_out");
  if (!length || *length == 0 || !base || !in || !out) return std::nullopt;
  KeptListSource k{*length, *base, *in, *out};
  const Json* speed = metaValue(clip, "tcspace", "edl_speed");
  const std::optional<unsigned> rate = metaFrame(clip, "edl_speed_rate");
  const std::optional<unsigned> tc = metaFrame(clip, "edl_speed_tc");
  if (speed && speed->IsInt() && std::abs(speed->GetInt()) <= kMaxSpeedTenths && rate &&
      *rate > 0 && tc) {
    k.hasSpeed = true;
    k.speed = speed->GetInt();
    k.rate = *rate;
    k.speedTc = *tc;
  }
  return k;
}

// A clip's speed as an EDL's "M2" line keeps it: tenths of a frame per
// second at the reader's whole rate, the list's source points from the
// clip's source in for as many source frames as the speed plays (at least
// one: a freeze shows one), and the "M2" frame at the source in. A clip this
// library wrote keeps its own exact fields while its effect still says the
// same speed at the reader's rate.
void TimelineReader::readSpeed(const Json& clip, std::optional<double> scalar, int64_t srcStart,
                               int64_t duration, const std::string& where, OtioClip& c) {
  const std::optional<KeptListSource> kept = keptListSource(clip);
  auto keep = [&c](const KeptListSource& k) {
    c.listLength = k.length;
    c.listBase = k.base;
    c.listSrcIn = k.in;
    c.listSrcOut = k.out;
    if (!k.hasSpeed) return;
    c.speedTenths = k.speed;
    c.speedRate = k.rate;
    c.speedTc = k.speedTc;
  };
  if (!scalar) {
    // Source points of the list that span another length than the clip.
    if (kept && !kept->hasSpeed) keep(*kept);
    return;
  }
  const unsigned rate = static_cast<unsigned>(std::lround(rate_.fps()));
  const double exact = *scalar * rate * 10;
  if (std::fabs(exact) > kMaxSpeedTenths)
    fail(where, "speed of " + std::to_string(exact / 10) + " frames per second is out of range");
  if (kept && kept->hasSpeed && kept->rate == rate &&
      std::fabs(*scalar * kept->rate * 10 - kept->speed) < 0.5) {
    keep(*kept);
    return;
  }
  const long tenths = std::lround(exact);
  if (tenths == 10 * static_cast<long>(rate) || duration <= 0) return;  // plays at its own rate
  c.speedTenths = static_cast<int>(tenths);
  if (std::fabs(exact - static_cast<double>(tenths)) > kTimeTolerance) {
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.1f", static_cast<double>(tenths) / 10);
    note(where, std::string("speed rounded to ") + shown + " frames per second");
  }
  // A freeze still shows one source frame.
  const int64_t played = std::max<int64_t>(
      1, static_cast<int64_t>(std::round(static_cast<double>(duration) * std::fabs(*scalar))));
  if (srcStart + played > kSourceLimit) fail(where, "speed plays past source frame 4294967295");
  c.speedRate = rate;
  c.speedTc = static_cast<unsigned>(srcStart);
  c.listLength = static_cast<unsigned>(duration);
  c.listBase = c.listSrcIn = static_cast<unsigned>(srcStart);
  c.listSrcOut = static_cast<unsigned>(srcStart + played);
}

// A clip's markers as its markers (CClip::markers), each at the clip's own
// source frame. marked_range counts in the clip's source time; a start
// outside the clip's source range but inside its record range is read as a
// record frame (OpenTimelineIO's EDL reader gives a "LOC:" timecode so).
// A marker outside both, or of another schema, goes to the comment with a
// note; a marker's length is not kept (a note says so).
void TimelineReader::readMarkers(const Json& item, const std::string& where, int64_t srcStart,
                                 int64_t duration, int64_t recStart, int64_t ownStart,
                                 OtioClip& c) {
  const Json* markers = member(item, "markers");
  if (!markers) return;
  if (!markers->IsArray()) fail(where, "markers are not a list");
  for (const Json& m : markers->GetArray()) {
    const std::string at = where + " marker";
    Schema s = schemaOf(m, at);
    if (s.name != "Marker") {
      note(where, "'" + s.name + "' among the markers skipped");
      continue;
    }
    std::string text = stringMember(m, "name", at);
    const std::string comment = stringMember(m, "comment", at);
    if (!comment.empty()) text = text.empty() ? comment : text + ": " + comment;
    std::string colour = stringMember(m, "color", at);
    if (std::optional<std::string> own = metaString(m, "tcspace", "colour")) colour = *own;
    // Without a marked_range: OpenTimelineIO's default, frame 0 for no time.
    int64_t mStart = 0, mDuration = 0;
    if (const Json* r = member(m, "marked_range")) range(*r, at, mStart, mDuration);
    int64_t frame = -1;
    if (mStart >= srcStart && mStart < srcStart + duration) {
      frame = ownStart + (mStart - srcStart);
    } else if (mStart >= recStart && mStart < recStart + duration) {
      frame = ownStart + (mStart - recStart);
      note(at, "start outside the clip's source range read as a record frame");
    }
    if (frame < 0 || frame > kSourceLimit) {
      note(at, "outside its clip kept in the comment");
      if (!text.empty()) c.comment += (c.comment.empty() ? "" : "\n") + text;
      continue;
    }
    if (mDuration > 0) note(at, "length of " + std::to_string(mDuration) + " frames not kept");
    c.markers += clipMarkerLine(static_cast<unsigned>(frame), colour, text);
  }
}

// Metadata "cdl" as OpenTimelineIO's EDL reader writes it, as "*ASC_SOP" and
// "*ASC_SAT" kept lines. Kept lines of this library that say the same values
// stay as they are; others are replaced by the metadata's values.
void TimelineReader::readCdl(const Json& clip, const std::string& where, OtioClip& c) {
  const Json* meta = member(clip, "metadata");
  const Json* cdl = meta && meta->IsObject() ? member(*meta, "cdl") : nullptr;
  if (!cdl) return;
  CdlValues v;
  auto triple = [&](const Json* sop, const char* name, double* out) {
    const Json* a = sop ? member(*sop, name) : nullptr;
    if (!a || !a->IsArray() || a->Size() != 3) return false;
    for (unsigned i = 0; i < 3; ++i) {
      if (!(*a)[i].IsNumber()) return false;
      out[i] = (*a)[i].GetDouble();
    }
    return true;
  };
  const Json* sop = member(*cdl, "asc_sop");
  if (sop) {
    v.hasSop = sop->IsObject() && triple(sop, "slope", v.slope) &&
               triple(sop, "offset", v.offset) && triple(sop, "power", v.power);
    if (!v.hasSop)
      note(where, "cdl asc_sop not three numbers each of slope, offset, power: ignored");
  }
  if (const Json* sat = member(*cdl, "asc_sat")) {
    v.hasSat = sat->IsNumber();
    if (v.hasSat)
      v.sat = sat->GetDouble();
    else
      note(where, "cdl asc_sat not a number: ignored");
  }
  const CdlValues kept = cdlOfKeptLines(c.kept);
  auto same = [](const double* a, const double* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
  };
  const bool keepSop = !v.hasSop || (kept.hasSop && same(kept.slope, v.slope) &&
                                     same(kept.offset, v.offset) && same(kept.power, v.power));
  const bool keepSat = !v.hasSat || (kept.hasSat && kept.sat == v.sat);
  if (keepSop && keepSat) return;
  std::string lines;
  std::string_view rest = c.kept;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::string_view kind = cdlLineKind(line);
    if ((kind == "ASC_SOP" && !keepSop) || (kind == "ASC_SAT" && !keepSat)) continue;
    lines.append(line).push_back('\n');
  }
  if (!keepSop) lines += cdlSopLine(v) + "\n";
  if (!keepSat) lines += cdlSatLine(v) + "\n";
  c.kept = lines;
}

// The clip's media reference (Clip.1: media_reference; Clip.2: the active
// one of media_references), or null.
const Json* mediaReference(const Json& clip, const Schema& schema, const std::string& where) {
  if (schema.version == 1) return member(clip, "media_reference");
  const Json* refs = member(clip, "media_references");
  if (!refs) return nullptr;
  if (!refs->IsObject()) fail(where, "media_references is not an object");
  std::string key = stringMember(clip, "active_media_reference_key", where);
  if (key.empty()) key = "DEFAULT_MEDIA";
  return member(*refs, key.c_str());
}

// The key and the kept lines of this library's EDL fields. Returns a key
// kind it does not know (the caller notes it), else empty.
std::string readKeptListFields(const Json& clip, OtioClip& c) {
  std::string unknownKey;
  if (const std::optional<std::string> kind = metaString(clip, "tcspace", "edl_key")) {
    if (*kind == "K" || *kind == "KO") {
      c.key = *kind == "KO" ? 'O' : 'K';
      c.keyDuration = metaFrame(clip, "edl_key_duration").value_or(0);
      c.keySrcIn = metaFrame(clip, "edl_key_src_in").value_or(0);
      c.keyReel = metaString(clip, "tcspace", "edl_key_reel").value_or("");
    } else {
      unknownKey = kind->empty() ? std::string("(empty)") : *kind;
    }
  }
  const Json* kept = metaValue(clip, "tcspace", "edl_kept");
  if (!kept || !kept->IsArray()) return unknownKey;
  for (const Json& line : kept->GetArray())
    if (line.IsString()) {
      std::string text = stringOf(line);
      // One line each: a line break inside would make two lines of the list.
      std::replace(text.begin(), text.end(), '\n', ' ');
      std::replace(text.begin(), text.end(), '\r', ' ');
      c.kept += text + '\n';
    }
  return unknownKey;
}

std::string commentOf(const Json& clip) {
  const Json* meta = member(clip, "metadata");
  const Json* cmx = meta && meta->IsObject() ? member(*meta, "cmx_3600") : nullptr;
  const Json* comments = cmx && cmx->IsObject() ? member(*cmx, "comments") : nullptr;
  if (!comments) return {};
  if (comments->IsString()) return stringOf(*comments);
  std::string text;
  if (comments->IsArray())
    for (const Json& line : comments->GetArray())
      if (line.IsString()) text += (text.empty() ? "" : "\n") + stringOf(line);
  return text;
}

int64_t TimelineReader::readClip(const Json& clip, const Schema& schema, unsigned slot, Frame frame,
                                 int64_t at, const std::string& where,
                                 PendingTransition* transition) {
  const Json* ref = mediaReference(clip, schema, where);
  std::optional<Schema> refSchema;
  if (ref) refSchema = schemaOf(*ref, where + " media reference");
  int64_t srcStart = 0, duration = 0;
  if (const Json* r = member(clip, "source_range")) {
    range(*r, where, srcStart, duration);
  } else if (const Json* avail = ref ? member(*ref, "available_range") : nullptr) {
    range(*avail, where + " media", srcStart, duration);
  } else {
    fail(where, "clip without a source range");
  }
  if (srcStart < 0) fail(where, "negative source start");
  if (srcStart + duration > kSourceLimit) fail(where, "source range past frame 4294967295");
  if (!emit_) return duration;
  if (!enabled(clip, where, "clip")) {
    if (transition) note(transition->where, "transition into a disabled clip ignored");
    return duration;
  }
  if (refSchema && refSchema->name == "GeneratorReference") {
    // Generated material (black, bars) has no source to lay, as an EDL's
    // black event.
    const std::string kind = stringMember(*ref, "generator_kind", where + " media reference");
    note(where, "generated clip" + (kind.empty() ? std::string() : " '" + kind + "'") +
                    " read as empty time");
    if (transition) note(transition->where, "transition into a generated clip ignored");
    return duration;
  }
  const std::optional<double> speed = readEffects(clip, where, true);

  OtioClip c;
  c.where = where;
  c.slot = slot;
  c.name = stringMember(clip, "name", where);
  c.reel = metaString(clip, "cmx_3600", "reel").value_or("");
  if (c.reel.empty() && ref) c.reel = metaString(*ref, "cmx_3600", "reel").value_or("");
  if (c.name.empty() && ref && refSchema->name == "ExternalReference")
    c.name = stringMember(*ref, "target_url", where + " media reference");
  c.comment = commentOf(clip);
  c.clipName = metaString(clip, "tcspace", "clip_name").value_or("");
  c.id = metaNumber(clip, "tcspace", "id").value_or(out_.clips.size() + 1);
  c.event = metaFrame(clip, "event").value_or(0);
  readSpeed(clip, speed, srcStart, duration, where, c);
  if (const std::string key = readKeptListFields(clip, c); !key.empty())
    note(where, "key '" + key + "' ignored");
  readCdl(clip, where, c);
  // The clip's own source frame at its source_range start: a clip with a
  // speed this library wrote starts its range at the "M2" entry frame.
  int64_t ownStart = srcStart;
  if (const std::optional<unsigned> own = metaFrame(clip, "src_in"); own && c.speedRate)
    ownStart = *own;
  const bool video = slot < kAudioFirst, audio = slot >= kAudioFirst && slot < 64;
  c.videoMask = static_cast<unsigned>(
      metaNumber(clip, "tcspace", "video_mask").value_or(video ? 1ull << slot : 0));
  c.audioMask = static_cast<unsigned>(
      metaNumber(clip, "tcspace", "audio_mask").value_or(audio ? 1ull << (slot - kAudioFirst) : 0));
  c.effectType = static_cast<unsigned>(metaNumber(clip, "tcspace", "effect_type").value_or(0));
  c.effectDuration =
      static_cast<unsigned>(metaNumber(clip, "tcspace", "effect_duration").value_or(0));

  // A NUL character would end the text that holds it when laid.
  const std::pair<const char*, const std::string*> texts[] = {
      {"name", &c.name},          {"reel", &c.reel},       {"comment", &c.comment},
      {"clip name", &c.clipName}, {"kept lines", &c.kept}, {"key reel", &c.keyReel}};
  for (const auto& [what, text] : texts)
    if (text->find('\0') != std::string::npos)
      fail(where, std::string("NUL character in the ") + what);

  // The material's frames: the media reference's available range, else
  // the frames up to the clip's last. A span longer than a space holds
  // would be reset (wrapped) when the clip is laid: the clip's own frames
  // stand for it then.
  c.srcFirst = srcStart + duration > kEndLimit ? static_cast<unsigned>(srcStart) : 0;
  c.srcLast = srcStart + duration > 0 ? static_cast<unsigned>(srcStart + duration - 1) : 0;
  if (const Json* avail = ref ? member(*ref, "available_range") : nullptr) {
    int64_t aStart, aDuration;
    range(*avail, where + " media", aStart, aDuration);
    if (aStart >= 0 && aDuration > kEndLimit && aStart + aDuration <= kSourceLimit + 1) {
      note(where, "media available range of " + std::to_string(aDuration) +
                      " frames is longer than a timeline holds; the clip's own frames kept");
      c.srcFirst = static_cast<unsigned>(srcStart);
    } else if (aStart >= 0 && aDuration > 0 && aStart + aDuration <= kSourceLimit + 1) {
      c.srcFirst = static_cast<unsigned>(aStart);
      c.srcLast = static_cast<unsigned>(aStart + aDuration - 1);
    }
  }

  // A clip of no frames (also one that rounds to none at the rate) lays
  // nothing.
  if (duration == 0) {
    note(where, "clip of no frames skipped");
    if (transition) note(transition->where, "transition into a clip of no frames ignored");
    return duration;
  }
  // Place it, cut to the window of the compositions holding it.
  int64_t begin = frame.shift + at, end = begin + duration;
  int64_t shownBegin = std::max(begin, frame.lo), shownEnd = std::min(end, frame.hi);
  if (shownEnd <= shownBegin) {
    if (transition) note(transition->where, "transition into a clip that is cut away ignored");
    return duration;
  }
  if (shownBegin < 0) fail(where, "starts before frame 0 (at " + std::to_string(shownBegin) + ")");
  if (shownEnd > kEndLimit)
    fail(where, "timeline longer than the space: ends at frame " + std::to_string(shownEnd) +
                    ", past " + std::to_string(TCS_TC_MAX));
  c.start = static_cast<unsigned>(shownBegin);
  c.length = static_cast<unsigned>(shownEnd - shownBegin);
  c.srcIn = static_cast<unsigned>(ownStart + (shownBegin - begin));
  readMarkers(clip, where, srcStart, duration, begin, ownStart, c);
  if (transition) {
    OtioClip* before = nullptr;
    if (!out_.clips.empty() && out_.clips.back().slot == slot) before = &out_.clips.back();
    applyTransition(*transition, c, before);
  }
  out_.clips.push_back(std::move(c));
  return duration;
}

void TimelineReader::checkOverlaps() {
  std::vector<const OtioClip*> sorted;
  for (const OtioClip& c : out_.clips) sorted.push_back(&c);
  // Ties keep the file's order (the clips' addresses rise with it).
  std::sort(sorted.begin(), sorted.end(), [](const OtioClip* a, const OtioClip* b) {
    if (a->slot != b->slot) return a->slot < b->slot;
    return a->start != b->start ? a->start < b->start : a < b;
  });
  for (size_t i = 1; i < sorted.size(); ++i) {
    const OtioClip& a = *sorted[i - 1];
    const OtioClip& b = *sorted[i];
    if (a.slot == b.slot && uint64_t{a.start} + a.length > b.start)
      fail(b.where, "overlaps " + a.where + " on channel " + otioTrackName(b.slot) + " at frame " +
                        std::to_string(b.start));
  }
}

}  // namespace

bool otioParseTimeline(const std::string& text, const OtioRate& rate, unsigned defaultStart,
                       bool strict, OtioReadResult& out, std::string& error, bool fileRate) {
  out = OtioReadResult{};
  out.rate = rate;
  error.clear();
  try {
    // Iterative: however deep the text nests, the parse needs no more stack.
    OtioDocument doc;
    doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(text.data(),
                                                                                      text.size());
    if (doc.HasParseError()) {
      error = std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
              " (at byte " + std::to_string(doc.GetErrorOffset()) + ")";
      return false;
    }
    TimelineReader reader(rate, strict, fileRate, out);
    reader.readTimeline(doc, defaultStart);
    return true;
  } catch (const ReadFailure& f) {
    error = f.message;
  }
  out.clips.clear();
  return false;
}
