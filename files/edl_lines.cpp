// Exchanging single clips as line records: laying one record on the
// channels it names, and reading the timeline back one clip per call.
//
// The line reader's cursor (edlCursorTc, edlCursorChannel) stands just after
// the line reported last. Lines come in the order of (start ascending, slot
// descending) over the entries of all 96 slots: at one frame the latest slot
// comes first. edlCursorChannel bounds the slots still to come at
// edlCursorTc: those below it, with 0 standing for all of them and
// kNoSlotLeft for none. After a line of slot L at frame s the cursor is
// (s, L), or (s, kNoSlotLeft) when L is 0, so the cursor frame never moves
// past the frame of a line and cannot wrap. After the last line comes one
// end record, and the cursor is (TCS_NOT_FOUND, 0), which the next call
// reads as a restart. The cursor is read and written under the space's
// lock.
#include <cstring>

#include "lookup/range_rule.h"
#include "platform/platform.h"
#include "space/call_scope.h"
#include "space/edit_gate.h"
#include "space/space_internal.h"
#include "tcspace.h"

namespace {

unsigned fail(unsigned code) {
  ReportError(code);
  return code;
}

// The range of a record: the timeline start, and the source points'
// distance as the length, by the range rule.
void setRange(CClip& clip, const QCLIP& line) {
  const CTCRange range = normalisedRange(line.recIn, clip.srcOut - clip.srcIn);
  clip.start = range.start;
  clip.length = range.length;
}

// An entry of the line reader's order: its start and its slot.
struct LineKey {
  unsigned start;
  unsigned slot;
};

bool comesBefore(const LineKey& a, const LineKey& b) {
  return a.start < b.start || (a.start == b.start && a.slot > b.slot);
}

// edlCursorChannel after a line of slot 0: no slot is left at the frame.
constexpr unsigned kNoSlotLeft = 0xFFFFFFFFu;

// Slots still to come at the cursor frame are those below this bound.
unsigned slotBound(unsigned cursorChannel) {
  if (cursorChannel == kNoSlotLeft) return 0;
  return cursorChannel == 0 || cursorChannel > TCS_MAX_CHANNELS ? TCS_MAX_CHANNELS : cursorChannel;
}

// The cursor after the end record. A line at frame TCS_NOT_FOUND leaves a
// slot bound other than 0, so it never reads as this state.
bool cursorEnded(const CTimeCodeSpace* space) {
  return space->edlCursorTc == TCS_NOT_FOUND && space->edlCursorChannel == 0;
}

// The first entry after the cursor, in the reader's order. Lock held.
const CPlayClip* nextEntry(const CTimeCodeSpace* space, unsigned& slotOut) {
  const unsigned tc = space->edlCursorTc;
  const unsigned bound = slotBound(space->edlCursorChannel);
  const CPlayClip* best = nullptr;
  LineKey bestKey{};
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    const CTCLookup* lookup = space->lookups[slot];
    if (!lookup) continue;
    const auto& entries = lookup->entries;
    auto it = slot < bound ? entries.lower_bound(tc) : entries.upper_bound(tc);
    if (it == entries.end()) continue;
    const LineKey key{it->start, slot};
    if (!best || comesBefore(key, bestKey)) {
      best = &*it;
      bestKey = key;
    }
  }
  slotOut = bestKey.slot;
  return best;
}

void markSlot(QCLIP& line, unsigned slot) {
  if (slot < 32)
    line.videoMask = 1u << slot;
  else if (slot < 64)
    line.audioMask = 1u << (slot - 32);
  else if (slot < TCS_MAX_CHANNELS)
    line.thirdMask = 1u << (slot - 64);
}

// Fills the record from the space's current clip, which holds the entry of
// `slot`. Lock held, so the clip cannot leave the space meanwhile.
void describeCurrent(const CTimeCodeSpace* space, QCLIP& line, unsigned slot) {
  const CPlayClip& entry = space->curClip;
  line.recIn = entry.start;
  line.recOut = entry.start + entry.length;
  if (const CClip* clip = entry.clip) {
    line.srcIn = clip->srcIn;
    line.srcOut = clip->srcIn + clip->length;
    clip->GetString(line.clipName, clip->clipName, 9);
    clip->GetString(line.nameText, clip->nameText, 4096);
  }
  markSlot(line, slot);
}

// The record that follows the last line: no clip, empty names.
void describeEnd(QCLIP& line) {
  if (line.clipName) line.clipName[0] = '\0';
  if (line.nameText) line.nameText[0] = '\0';
}

void advanceCursor(CTimeCodeSpace* space, unsigned start, unsigned slot) {
  space->edlCursorTc = start;
  space->edlCursorChannel = slot == 0 ? kNoSlotLeft : slot;
}

}  // namespace

extern "C" TCS_API unsigned _tcsAddEdlLine(CTimeCodeSpace* space, const QCLIP* line, uint64_t id) {
  return CallBoundary("_tcsAddEdlLine", space, [&]() -> unsigned {
    if (!space || !line) return fail(TCSERR_INVALID_PARAM);
    // One edit over all the line's channels.
    SpaceEdit edit(space);
    CClip clip;
    clip.ClearClip();
    clip.SetClip(line);
    setRange(clip, *line);
    clip.id = id;
    clip.channel = 0;
    clip.SetEffect(line->effectType, nullptr, line->effectDuration);
    // tcsAddClip normalises the clip, lays a copy and reports a refusal, and
    // this goes on with the next channel either way.
    forEachChannel(line->videoMask, [&](unsigned k) { tcsAddClip(space, &clip, k); });
    clip.videoMask = 0;
    forEachChannel(line->audioMask,
                   [&](unsigned k) { tcsAddClip(space, &clip, kAudioSlotBase + k); });
    return 0;
  });
}

extern "C" TCS_API unsigned _tcsGetEdlLine(CTimeCodeSpace* space, QCLIP* line, void*, int restart) {
  return CallBoundary("_tcsGetEdlLine", space, [&]() -> unsigned {
    if (!space || !line) return fail(TCSERR_INVALID_PARAM);
    char* const clipName = line->clipName;
    char* const nameText = line->nameText;
    std::memset(line, 0, sizeof *line);
    line->clipName = clipName;
    line->nameText = nameText;

    CriticalSectionLock guard(&space->lock);
    if (restart || cursorEnded(space)) {
      space->edlCursorTc = 0;
      space->edlCursorChannel = 0;
    }
    unsigned slot = 0;
    const CPlayClip* entry = nextEntry(space, slot);
    if (!entry) {
      describeEnd(*line);
      space->edlCursorTc = TCS_NOT_FOUND;
      space->edlCursorChannel = 0;
      return 0;
    }
    // The current clip is the search buffer: it holds the line's entry.
    space->curClip = *entry;
    describeCurrent(space, *line, slot);
    advanceCursor(space, space->curClip.start, slot);
    return 0;
  });
}
