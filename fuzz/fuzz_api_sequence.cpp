// A sequence of calls on one space, chosen by the input: lays, searches,
// edits over masks, trims and shifts, file inserts, clip deletes, the
// current clip, walk steps, the line exchange and lookup rebuilds. After
// every call the space's structure is checked (lookups ordered with unique
// starts, every entry's clip listed with the entry's range, list links
// consistent, no clip shown twice); a violation aborts. Each sequence ends
// by reading every line and, with TCS_FUZZ_SEQUENCE_EXPORTS, by an export
// (to a writer that only counts lines); either must end within one line per
// entry of the space, else the target aborts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "platform/platform.h"

namespace {

// Calls per input. Longer sequences reach little that a few short ones in
// a row do not, and each input's cost grows with its length.
constexpr int kMaxSteps = 24;

// Entries of every lookup of the space: no walk or line read may report
// more lines than that.
size_t entryCount(const CTimeCodeSpace& space) {
  size_t n = 0;
  for (const CTCLookup* lookup : space.lookups)
    if (lookup) n += lookup->entries.size();
  return n;
}

[[noreturn]] void neverEnds(const char* what, size_t entries) {
  std::fprintf(stderr, "%s does not end: more lines than the %zu entries\n", what, entries);
  std::abort();
}

// Reads lines from a restart until the end record.
void readEveryLine(CTimeCodeSpace* space) {
  const size_t entries = entryCount(*space);
  char clipName[16];
  char nameText[4100];
  for (size_t call = 0;; ++call) {
    if (call > entries) neverEnds("_tcsGetEdlLine", entries);
    QCLIP line{};
    line.clipName = clipName;
    line.nameText = nameText;
    _tcsGetEdlLine(space, &line, nullptr, call == 0);
    if ((line.videoMask | line.audioMask | line.thirdMask) == 0) return;
  }
}

#if TCS_FUZZ_SEQUENCE_EXPORTS
// A writer that keeps nothing and stops an export that writes more lines
// than the space has entries.
struct LineCounter {
  size_t lines = 0;
  size_t limit = 0;
} counter;

EDLHANDLE countOpen(const char*, unsigned, unsigned, const EDLOPTIONS*) { return &counter; }
unsigned countLine(EDLHANDLE, const EDLLINE* line) {
  if (line && ++counter.lines > counter.limit) neverEnds("tcsWriteEdl", counter.limit);
  return 0;
}
unsigned countClose(EDLHANDLE) { return 0; }
constexpr EDLWriterOps kCountingWriter = {countOpen, countLine, countClose};

void exportOnce(CTimeCodeSpace* space) {
  edlSetWriterOps(&kCountingWriter);
  counter.lines = 0;
  counter.limit = entryCount(*space);
  tcsWriteEdl(space, "counted.edl", nullptr, nullptr);
}
#endif

struct Host {
  unsigned refuseEvery = 0;  // 0: accept all; n: refuse every n-th add
  unsigned adds = 0;
  bool searchInside = false;
};

// May refuse, and may search the same space from inside the notification.
int onAdd(void* user, CTimeCodeSpace* space, CClip*) {
  Host& host = *static_cast<Host*>(user);
  ++host.adds;
  if (host.searchInside) {
    CClip* found = nullptr;
    tcsFindClip(space, TCS_FIND_NEAREST | TCS_FIND_NEXT, 50, &found, 0);
  }
  return host.refuseEvery && host.adds % host.refuseEvery == 0 ? 1 : 0;
}

int onDelete(void*, CTimeCodeSpace* space, CClip*) {
  CClip* found = nullptr;
  tcsFindClip(space, TCS_RESULT_START, 0, &found, 1);
  return 0;
}

unsigned searchFlags(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.ConsumeIntegral<unsigned>();
  static const unsigned kDirections[] = {0,
                                         TCS_FIND_NEAREST,
                                         TCS_FIND_PREV,
                                         TCS_FIND_NEXT,
                                         TCS_FIND_NEXT_ALT,
                                         TCS_FIND_NEXT | TCS_FIND_NEAREST,
                                         2};
  static const unsigned kResults[] = {TCS_RESULT_END,    TCS_RESULT_START, TCS_RESULT_LAST,
                                      TCS_RESULT_LENGTH, TCS_RESULT_FRAME, TCS_RESULT_SOURCE};
  return in.PickValueInArray(kDirections) | in.PickValueInArray(kResults);
}

unsigned editFlags(FuzzedDataProvider& in) {
  static const unsigned kKinds[] = {0,
                                    TCS_EDIT_INSERT,
                                    TCS_EDIT_ERASE,
                                    TCS_EDIT_DELETE,
                                    TCS_EDIT_INSERT | TCS_EDIT_ERASE,
                                    TCS_EDIT_KIND_MASK};
  return in.PickValueInArray(kKinds) | (in.ConsumeBool() ? TCS_EDIT_RIPPLE : 0);
}

void fillClip(FuzzedDataProvider& in, CClip& clip) {
  clip.id = in.ConsumeIntegralInRange<uint64_t>(0, 5);
  clip.start = fuzz::frame(in);
  clip.length = fuzz::length(in);
  clip.srcIn = fuzz::frame(in);
  clip.srcOut = clip.srcIn + clip.length;
  clip.srcFirst = in.ConsumeIntegralInRange<unsigned>(0, 3);
  clip.srcLast = in.ConsumeBool() ? 0xFFFFFFFFu : clip.srcOut;
  clip.videoMask = fuzz::mask(in);
  clip.audioMask = fuzz::mask(in);
  static const char* const kNames[] = {nullptr, "a", "b", "intro"};
  if (const char* name = in.PickValueInArray(kNames)) clip.SetName(name);
  if (in.ConsumeBool())
    clip.SetEffect(in.ConsumeIntegralInRange<unsigned>(0, 210), nullptr,
                   in.ConsumeIntegralInRange<unsigned>(0, 30));
}

class Sequence {
 public:
  explicit Sequence(FuzzedDataProvider& in) : in_(in) {
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    tcsSetAddCallback(space_, &host_, onAdd);
    if (in_.ConsumeBool()) tcsSetDelCallback(space_, nullptr, onDelete);
    tcsInitMode(&cursor_);
    std::memset(&cursor_, 0, sizeof cursor_);
    cursor_.outPoint = 0xFFFFFFFFu;
  }
  ~Sequence() { tcsClose(space_); }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;

  void Run() {
    for (int step = 0; step < kMaxSteps && in_.remaining_bytes() > 0; ++step) {
      const char* what = Step();
      fuzz::checkOrAbort(*space_, what);
    }
    tcsSetAddCallback(space_, nullptr, nullptr);
    readEveryLine(space_);
#if TCS_FUZZ_SEQUENCE_EXPORTS
    exportOnce(space_);
#endif
  }

 private:
  const char* Step();
  const char* Walk();
  const char* LineIn();

  FuzzedDataProvider& in_;
  Host host_;
  CTimeCodeSpace* space_;
  TCSMODE cursor_;
};

const char* Sequence::Walk() {
  if (in_.ConsumeIntegralInRange<unsigned>(0, 7) == 0) {
    // Rewind, sometimes to a position-mode or limited record.
    std::memset(&cursor_, 0, sizeof cursor_);
    cursor_.position = fuzz::frame(in_);
    cursor_.inPoint = in_.ConsumeBool() ? 0 : fuzz::frame(in_);
    cursor_.outPoint = in_.ConsumeBool() ? 0xFFFFFFFFu : fuzz::frame(in_);
    cursor_.modeFlags = in_.ConsumeBool() ? TCS_MODE_HAS_POSITION : 0;
    if (in_.ConsumeBool()) {
      cursor_.modeFlags |= TCS_MODE_HAS_SEARCH;
      cursor_.subCode = searchFlags(in_);
    }
    cursor_.videoMask = in_.ConsumeBool() ? fuzz::mask(in_) : 0;
  }
  CClip out;
  tcsFindNextClip(space_, &cursor_, in_.ConsumeBool(), in_.ConsumeBool() ? &out : nullptr);
  return "tcsFindNextClip";
}

const char* Sequence::LineIn() {
  QCLIP line{};
  char name[] = "line name";
  char reel[] = "R1";
  line.srcIn = fuzz::frame(in_);
  line.srcOut = in_.ConsumeBool() ? line.srcIn + fuzz::length(in_) : fuzz::frame(in_);
  line.recIn = fuzz::frame(in_);
  line.videoMask = fuzz::mask(in_);
  line.audioMask = fuzz::mask(in_);
  line.nameText = in_.ConsumeBool() ? name : nullptr;
  line.reel = reel;
  line.effectType = in_.ConsumeIntegralInRange<unsigned>(0, 210);
  line.effectDuration =
      in_.ConsumeBool() ? 0xFFFFFFFFu : in_.ConsumeIntegralInRange<unsigned>(0, 40);
  _tcsAddEdlLine(space_, &line, in_.ConsumeIntegral<uint64_t>());
  return "_tcsAddEdlLine";
}

const char* Sequence::Step() {
  CClip* found = nullptr;
  switch (in_.ConsumeIntegralInRange<unsigned>(0, 17)) {
    case 0:
    case 1: {
      CClip clip;
      fillClip(in_, clip);
      tcsAddClip(space_, &clip, fuzz::channel(in_));
      return "tcsAddClip";
    }
    case 2:
      tcsFindClip(space_, searchFlags(in_), fuzz::frame(in_), &found, fuzz::channel(in_));
      return "tcsFindClip";
    case 3:
      tcsTranslate(space_, searchFlags(in_), fuzz::frame(in_), &found, fuzz::channel(in_));
      return "tcsTranslate";
    case 4:
    case 5: {
      const unsigned inTc = fuzz::frame(in_);
      const unsigned outTc = in_.ConsumeBool() ? inTc + fuzz::length(in_) : fuzz::frame(in_);
      space_->ModifyRange(inTc, outTc, fuzz::mask(in_), fuzz::mask(in_), editFlags(in_));
      return "ModifyRange";
    }
    case 6: {
      const unsigned start = fuzz::frame(in_);
      const unsigned newIn = fuzz::frame(in_);
      const unsigned newOut = fuzz::frame(in_);
      space_->TrimRange(start, newIn, newOut, fuzz::mask(in_), fuzz::mask(in_), in_.ConsumeBool());
      return "TrimRange";
    }
    case 7: {
      CClip clip;
      fillClip(in_, clip);
      space_->InsertFile(editFlags(in_), &clip);
      return "InsertFile";
    }
    case 8:
      if (tcsFindClip(space_, searchFlags(in_), fuzz::frame(in_), &found, fuzz::channel(in_)) !=
              TCS_NOT_FOUND &&
          found)
        space_->DeleteClip(found, editFlags(in_));
      return "DeleteClip";
    case 9: {
      // A changed version of the current clip, on its own channel.
      CClip clip;
      if (tcsGetCurClip(space_, &clip) != 0) return "tcsGetCurClip";
      if (in_.ConsumeBool()) clip.start = fuzz::frame(in_);
      if (in_.ConsumeBool()) clip.length = fuzz::length(in_);
      if (in_.ConsumeBool()) clip.srcIn = fuzz::frame(in_);
      if (in_.ConsumeBool()) clip.channel = fuzz::channel(in_);
      tcsSetCurClip(space_, &clip);
      return "tcsSetCurClip";
    }
    case 10:
    case 11: return Walk();
    case 12: return LineIn();
    case 13: {
      char clipName[16];
      char nameText[4100];
      QCLIP line{};
      line.clipName = clipName;
      line.nameText = nameText;
      _tcsGetEdlLine(space_, &line, nullptr, in_.ConsumeIntegralInRange<int>(0, 3) == 0);
      return "_tcsGetEdlLine";
    }
    case 14:
      if (in_.ConsumeBool())
        space_->RebuildLookup();
      else
        space_->DestroyLookup();
      return "RebuildLookup";
    case 15: {
      CPlayClip entry;
      if (space_->FindPlayClip(searchFlags(in_), fuzz::frame(in_), entry, fuzz::channel(in_)) !=
          TCS_NOT_FOUND)
        space_->RemoveClip(entry);
      return "RemoveClip";
    }
    case 16:
      host_.refuseEvery = in_.ConsumeIntegralInRange<unsigned>(0, 3);
      host_.searchInside = in_.ConsumeBool();
      return "notification settings";
    default:
      if (in_.ConsumeBool())
        space_->Destroy();
      else
        tcsClipActive(space_);
      return "Destroy";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quietErrors();
  FuzzedDataProvider in(data, size);
  Sequence(in).Run();
  return 0;
}
