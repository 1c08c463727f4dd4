// OpenTimelineIO timelines (.otio, JSON) to and from a space: the mapping,
// apart from the files. tcsWriteOtio and tcsReadOtio (otio_calls.cpp) add
// the file handling, the options record and the reports.
//
// Mapping, both ways:
//  - Timeline.1 -> Stack.1 -> one Track.1 per slot: V1-V32 (slots 0-31,
//    kind Video), A1-A32 (slots 32-63, kind Audio), S64-S95 (slots 64-95,
//    kind Video); the track's metadata "tcspace" names its slot.
//  - A clip is a Clip.2: source_range = source in and length, name = the
//    clip's name; metadata "cmx_3600" holds "reel" and "comments" (the
//    comment's lines), as OpenTimelineIO's EDL reader keeps them; metadata
//    "tcspace" holds what only this library has (id, short name, masks,
//    EDL event number, a transition that plays as a cut, the EDL's own
//    source points and speed as the clip's edl* fields keep them). A speed
//    (an EDL's "M2" line) is one effect: LinearTimeWarp.1 with time_scalar
//    = speed / the list's rate, or FreezeFrame.1 for speed 0; reading takes
//    a clip's time effects as its speed the same way, with the edl*
//    metadata exact while the effect agrees. The media reference is an
//    ExternalReference.1 when the clip's name is an absolute path or a URL,
//    else a MissingReference.1; its name and metadata carry the reel, its
//    available_range the material's first and last frame.
//  - A track whose content starts later than frame 0 of the timeline has a
//    source_range with a negative start (minus that frame), as
//    OpenTimelineIO's EDL reader gives the list's record start, and the
//    timeline's global_start_time is 0; OpenTimelineIO's EDL writer places
//    the clips from that frame again.
//  - A clip with a speed has the "M2" entry frame as its source_range start
//    (the frame the speed starts from), its own source in in metadata.
//  - A clip's markers are Marker.2 objects (colour names of OpenTimelineIO,
//    marked_range in the clip's source time); "*ASC_SOP" and "*ASC_SAT" lines
//    are also metadata "cdl" as OpenTimelineIO's EDL reader makes it.
//  - Empty time is a Gap.1. A clip's transition (its name not empty) is a
//    Transition.1 right before it: in_offset 0 and out_offset its length,
//    as OpenTimelineIO's EDL reader reads a CMX 3600 dissolve or wipe at
//    the incoming clip's record in. Code 0 is SMPTE_Dissolve, 1-499
//    SMPTE_Wipe, others Custom; metadata "cmx_3600" "transition" holds the
//    EDL field (D, W001) and "tcspace" the exact code and name.
#ifndef TCSPACE_FILES_OTIO_FORMAT_H
#define TCSPACE_FILES_OTIO_FORMAT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tcspace.h"

// A frame rate num/den frames per second.
struct OtioRate {
  unsigned num = 30;
  unsigned den = 1;
  bool dropFrame = false;
  double fps() const { return static_cast<double>(num) / den; }
};

// The rate of an options record (null: 30); false with a message when the
// record names no usable rate.
bool otioRateOf(const TCSOTIOOPTIONS* options, OtioRate& rate, std::string& error);

// "V1".."V32", "A1".."A32", "S64".."S95".
std::string otioTrackName(unsigned slot);
// The slot a track name stands for (also "V" for V1), or -1.
int otioSlotOfName(const std::string& name);

struct OtioWriteSettings {
  OtioRate rate;
  unsigned startFrame = 0;
  bool startAtFirst = false;
  unsigned masks[3] = {0, 0, 0};  // all 0: every slot
  std::string name = "TCSPACE";
};

// One stretch of a slot as it plays: its clip up to the next start.
struct OtioPiece {
  const CClip* clip;
  unsigned start;
  unsigned length;
};

// What a timeline's text is made from: the chosen slots that hold clips,
// with their pieces, and the frame the tracks start at. It points at the
// space's clips, so the space must not change until the text is written.
struct OtioPlan {
  std::vector<std::pair<unsigned, std::vector<OtioPiece>>> slots;
  unsigned trackStart = 0;
};

// Collects the plan of the space's slots (the caller keeps the space from
// changing). False with a message when the space cannot be written so (a
// clip before the start frame).
bool otioPlanTimeline(const CTimeCodeSpace& space, const OtioWriteSettings& settings,
                      OtioPlan& plan, std::string& error);

// Receives the text in order, a block at a time.
class OtioSink {
 public:
  virtual ~OtioSink() = default;
  virtual void Write(const char* data, size_t size) = 0;
};

// Writes the .otio text of a plan, ending in a newline, into `sink` as it
// is made: the whole text is never held in memory.
void otioWriteTimeline(const OtioPlan& plan, const OtioWriteSettings& settings, OtioSink& sink);

// One clip to lay, as read.
struct OtioClip {
  unsigned slot = 0;
  unsigned start = 0, length = 0;
  unsigned srcIn = 0, srcFirst = 0, srcLast = 0;
  unsigned videoMask = 0, audioMask = 0;
  uint64_t id = 0;
  std::string name, clipName, comment, reel;
  unsigned effectType = 0, effectDuration = 0;
  std::string effectName;   // empty: the standard name of effectType
  bool transition = false;  // effectName (or the standard name) applies
  unsigned event = 0;       // the EDL event number (CClip::edlEvent)
  // The EDL event line's own source points and "M2" speed, as the CClip
  // edl* fields keep them; listLength 0: the clip's own points are the
  // list's. They hold at source in listBase.
  unsigned listLength = 0, listBase = 0, listSrcIn = 0, listSrcOut = 0;
  int speedTenths = 0;     // frames per second, in tenths
  unsigned speedRate = 0;  // frame rate the speed counts in; 0: no speed
  unsigned speedTc = 0;    // source frame of the "M2" line
  // A key over the clip ('K' or 'O' for "KO"; 0: none) and the kept lines
  // of its event, each ending in '\n' (CClip::edlKey... and edlKept).
  unsigned key = 0, keyDuration = 0, keySrcIn = 0;
  std::string keyReel, kept;
  std::string markers;  // CClip::markers: own source frames, colours, texts
  std::string where;    // "V1 item 3", for reports
};

// The rate of the presets (or a whole rate) within a rounding of `fps`;
// false for another.
bool otioRateOfFps(double fps, OtioRate& rate);
// The TCS_OTIO_RATE_* of a rate; TCS_OTIO_RATE_CUSTOM for one of no preset.
unsigned otioRateCode(const OtioRate& rate);

struct OtioReadResult {
  std::vector<OtioClip> clips;     // in the order to lay them
  std::vector<std::string> notes;  // what was skipped or read otherwise
  // What the timeline says of itself: its name, the drop-frame flag of the
  // metadata tcsWriteOtio writes, and the rate its times were read at.
  std::string name;
  bool hasName = false;
  bool hasDropFrame = false, dropFrame = false;
  OtioRate rate;
  bool rateOfFile = false;  // `rate` is the file's own (the rate of its first time)
};

// Parses and checks the whole text. `defaultStart` is the frame of the
// tracks' start when the file gives no global_start_time. With `strict` a
// note is an error. With `fileRate` the times are counted at the rate of
// the file's first time (else at `rate`, as when the file has no time).
// False with the message (naming the item) in `error`.
bool otioParseTimeline(const std::string& text, const OtioRate& rate, unsigned defaultStart,
                       bool strict, OtioReadResult& out, std::string& error, bool fileRate = false);

#endif  // TCSPACE_FILES_OTIO_FORMAT_H
