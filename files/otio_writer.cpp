// Building the .otio text of a space: one track per slot, clips, gaps and
// transitions in the shapes OpenTimelineIO writes (fields in its order).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "files/otio_format.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr uint64_t kEndLimit = uint64_t{TCS_TC_MAX} + 1;  // end of the last frame
constexpr unsigned kAudioFirst = 32;
constexpr unsigned kLastWipeCode = 499;  // SMPTE wipe numbers; above: this library's own
constexpr unsigned kEdlFieldMax = 999;   // largest code the EDL wipe field holds

// One stretch of a slot as it plays.
struct Piece {
  const CClip* clip;
  unsigned start;
  unsigned length;
};

class TimelineBuilder {
 public:
  explicit TimelineBuilder(const OtioWriteSettings& s) : s_(s) {}

  Json time(uint64_t frames) const {
    Json t;
    t["OTIO_SCHEMA"] = "RationalTime.1";
    t["rate"] = s_.rate.fps();
    t["value"] = static_cast<double>(frames);
    return t;
  }

  Json range(uint64_t start, uint64_t duration) const {
    Json r;
    r["OTIO_SCHEMA"] = "TimeRange.1";
    r["duration"] = time(duration);
    r["start_time"] = time(start);
    return r;
  }

  Json gap(uint64_t duration) const {
    Json g;
    g["OTIO_SCHEMA"] = "Gap.1";
    g["metadata"] = Json::object();
    g["name"] = "";
    g["source_range"] = range(0, duration);
    g["effects"] = Json::array();
    g["markers"] = Json::array();
    g["enabled"] = true;
    return g;
  }

  Json transition(const CClip& c) const;
  Json clip(const Piece& p) const;
  Json track(unsigned slot, const std::vector<Piece>& pieces, unsigned trackStart) const;

 private:
  const OtioWriteSettings& s_;
};

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// The comment's lines, as the EDL reader keeps "* COMMENT:" lines.
Json commentLines(const char* comment) {
  Json lines = Json::array();
  std::string_view rest = comment ? comment : "";
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    lines.push_back(std::string(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return lines;
}

// An absolute path or a URL names a file the media reference can point at.
bool namesAFile(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '/') return true;
  size_t scheme = name.find("://");
  return scheme != std::string::npos && scheme > 0 &&
         std::all_of(name.begin(), name.begin() + static_cast<long>(scheme),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

std::string edlTransitionField(unsigned type) {
  if (type == 0 || type > kEdlFieldMax) return "D";
  char buf[8];
  std::snprintf(buf, sizeof buf, "W%03u", type);
  return buf;
}

Json TimelineBuilder::transition(const CClip& c) const {
  Json t;
  t["OTIO_SCHEMA"] = "Transition.1";
  Json meta;
  meta["cmx_3600"]["transition"] = edlTransitionField(c.effectType);
  meta["tcspace"]["effect_type"] = c.effectType;
  meta["tcspace"]["effect_name"] = std::string(c.effectName);
  t["metadata"] = meta;
  t["name"] = std::string(c.effectName);
  t["in_offset"] = time(0);
  t["out_offset"] = time(c.effectDuration);
  t["transition_type"] = c.effectType == 0               ? "SMPTE_Dissolve"
                         : c.effectType <= kLastWipeCode ? "SMPTE_Wipe"
                                                         : "Custom";
  return t;
}

Json TimelineBuilder::clip(const Piece& p) const {
  const CClip& c = *p.clip;
  const std::string name = text(c.nameText);
  const std::string reel = text(c.reel);

  Json cmx = Json::object();
  if (!reel.empty()) cmx["reel"] = reel;
  if (c.comment && *c.comment) cmx["comments"] = commentLines(c.comment);
  Json own;
  own["id"] = c.id;
  if (c.clipName) own["clip_name"] = std::string(c.clipName);
  own["video_mask"] = c.videoMask;
  own["audio_mask"] = c.audioMask;
  // A transition that plays as a cut still keeps its fields.
  if (!c.effectName[0] && (c.effectType || c.effectDuration)) {
    own["effect_type"] = c.effectType;
    own["effect_duration"] = c.effectDuration;
  }
  Json meta;
  meta["cmx_3600"] = cmx;
  meta["tcspace"] = own;

  Json ref;
  ref["OTIO_SCHEMA"] = namesAFile(name) ? "ExternalReference.1" : "MissingReference.1";
  Json refMeta = Json::object();
  if (!reel.empty()) refMeta["cmx_3600"]["reel"] = reel;
  ref["metadata"] = refMeta;
  ref["name"] = reel;
  ref["available_range"] = nullptr;
  if (c.srcLast >= c.srcFirst)
    ref["available_range"] = range(c.srcFirst, uint64_t{c.srcLast} - c.srcFirst + 1);
  ref["available_image_bounds"] = nullptr;
  if (namesAFile(name)) ref["target_url"] = name;

  Json j;
  j["OTIO_SCHEMA"] = "Clip.2";
  j["metadata"] = meta;
  j["name"] = name;
  j["source_range"] = range(c.srcIn, p.length);
  j["effects"] = Json::array();
  j["markers"] = Json::array();
  j["enabled"] = true;
  j["media_references"]["DEFAULT_MEDIA"] = ref;
  j["active_media_reference_key"] = "DEFAULT_MEDIA";
  return j;
}

Json TimelineBuilder::track(unsigned slot, const std::vector<Piece>& pieces,
                            unsigned trackStart) const {
  Json children = Json::array();
  uint64_t at = trackStart;
  for (const Piece& p : pieces) {
    if (p.start > at) children.push_back(gap(p.start - at));
    if (p.clip->effectName[0]) {
      // A transition needs an item before it: a fade from nothing is one
      // from a gap, which may be empty.
      if (children.empty()) children.push_back(gap(0));
      children.push_back(transition(*p.clip));
    }
    children.push_back(clip(p));
    at = uint64_t{p.start} + p.length;
  }
  Json t;
  t["OTIO_SCHEMA"] = "Track.1";
  t["metadata"]["tcspace"]["slot"] = slot;
  t["name"] = otioTrackName(slot);
  t["source_range"] = nullptr;
  t["effects"] = Json::array();
  t["markers"] = Json::array();
  t["enabled"] = true;
  t["children"] = children;
  t["kind"] = slot >= kAudioFirst && slot < 64 ? "Audio" : "Video";
  return t;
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

bool otioBuildTimeline(const CTimeCodeSpace& space, const OtioWriteSettings& settings,
                       std::string& out, std::string& error) {
  std::vector<std::pair<unsigned, std::vector<Piece>>> slots;
  unsigned first = TCS_TC_MAX;
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    if (!space.lookups[slot] || !slotChosen(settings, slot)) continue;
    std::vector<Piece> pieces = piecesOf(*space.lookups[slot]);
    if (pieces.empty()) continue;
    first = std::min(first, pieces.front().start);
    slots.emplace_back(slot, std::move(pieces));
  }
  unsigned trackStart = settings.startAtFirst ? (slots.empty() ? 0 : first) : settings.startFrame;
  for (const auto& [slot, pieces] : slots)
    if (pieces.front().start < trackStart) {
      error = otioTrackName(slot) + ": clip at frame " + std::to_string(pieces.front().start) +
              " lies before the start frame " + std::to_string(trackStart);
      return false;
    }

  TimelineBuilder b(settings);
  Json tracks = Json::array();
  for (const auto& [slot, pieces] : slots) tracks.push_back(b.track(slot, pieces, trackStart));

  Json stack;
  stack["OTIO_SCHEMA"] = "Stack.1";
  stack["metadata"] = Json::object();
  stack["name"] = "tracks";
  stack["source_range"] = nullptr;
  stack["effects"] = Json::array();
  stack["markers"] = Json::array();
  stack["enabled"] = true;
  stack["children"] = tracks;

  Json timeline;
  timeline["OTIO_SCHEMA"] = "Timeline.1";
  timeline["metadata"]["tcspace"]["drop_frame"] = settings.rate.dropFrame;
  timeline["name"] = settings.name;
  timeline["global_start_time"] = b.time(trackStart);
  timeline["tracks"] = stack;
  // Texts that are not UTF-8 cannot be JSON strings: such bytes become U+FFFD.
  out = timeline.dump(4, ' ', false, Json::error_handler_t::replace);
  out.push_back('\n');
  return true;
}
