// The edit commands of tcsSetMode: the work copy of the record, and
// commands 7 (insert, blank, clip insert), 8 (erase), 9 (delete) and
// 10 (trim, shift, ripple insert) over the record's channel masks. The
// space's edits report their own refusals; their results are not passed on.
#include <algorithm>

#include "api/dispatch.h"
#include "lookup/range_rule.h"
#include "platform/platform.h"

namespace {

// The size taken for a record that gives 0: up to and with audioMask.
constexpr uint32_t kDefaultEditSize = 56;
constexpr unsigned kAllChannels = 0xFFFFFFFFu;
constexpr unsigned kNoFrame = 0xFFFFFFFFu;
constexpr unsigned kFieldBits = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT;
constexpr unsigned kAnyPointBits = TCS_MODE_HAS_POSITION | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT;

unsigned badParameter() {
  ReportError(TCSERR_BAD_PARAMETER);
  return TCSERR_BAD_PARAMETER;
}

bool hasFieldBits(const TCSMODE& work) { return (work.modeFlags & kFieldBits) == kFieldBits; }
unsigned rippleBit(const TCSMODE& work) { return work.modeFlags & TCS_EDIT_RIPPLE; }

// An out-point beyond the last frame is replaced by TCS_TC_MAX - in, the
// length from in to the last frame, which hosts send as the end of the stretch.
void limitOutPoint(TCSMODE& work) {
  if (work.outPoint > TCS_TC_MAX) work.outPoint = TCS_TC_MAX - work.inPoint;
}

// The clip's own range between frame p and p + d (32-bit), in whichever
// order they come, by the range rule.
CTCRange insertRange(unsigned p, unsigned d) {
  const unsigned end = p + d;
  if (end > p) return normalisedRange(p, d);
  return normalisedRange(end, 0u - d);
}

// Command 7 with texts: lays one clip described by the record on every
// channel its masks name.
unsigned insertClip(CTimeCodeSpace* space, const TCSMODE* mode, TCSMODE& work) {
  if (hasFieldBits(work)) limitOutPoint(work);
  const unsigned in = work.inPoint;
  const unsigned out = work.outPoint;
  if (in == kNoFrame || out == kNoFrame) return badParameter();

  const unsigned p = (work.modeFlags & TCS_MODE_ALT_POSITION) ? work.queryCode : work.position;
  const unsigned d = out - in;
  CClip clip;
  clip.ClearClip();
  const CTCRange range = insertRange(p, d);
  clip.start = range.start;
  clip.length = range.length;
  clip.srcIn = in;
  clip.srcOut = in + d;
  clip.SetClipName(recordText(work, 0).c_str());
  clip.SetName(recordText(work, kInsertNameOffset).c_str());
  clip.videoMask = work.videoMask;
  clip.audioMask = work.audioMask;
  if (mode->text[0] != 0) clip.SetComment(recordText(*mode, 0).c_str());
  space->InsertFile(0, &clip);
  return 0;
}

unsigned insertCommand(CTimeCodeSpace* space, const TCSMODE* mode, TCSMODE& work) {
  const unsigned flags = work.modeFlags;
  if ((flags & TCS_MODE_HAS_TEXT) && (flags & kAnyPointBits) && mode->text[kInsertNameOffset] != 0)
    return insertClip(space, mode, work);
  if (!hasFieldBits(work)) return badParameter();
  space->ModifyRange(work.inPoint, work.outPoint, work.videoMask, work.audioMask,
                     TCS_EDIT_INSERT | rippleBit(work));
  return 0;
}

unsigned eraseCommand(CTimeCodeSpace* space, TCSMODE& work) {
  if (hasFieldBits(work)) {
    limitOutPoint(work);
    space->ModifyRange(work.inPoint, work.outPoint, work.videoMask, work.audioMask,
                       TCS_EDIT_ERASE | rippleBit(work));
    return 0;
  }
  if (!(work.modeFlags & TCS_MODE_WHOLE)) return badParameter();
  space->ModifyRange(0, TCS_TC_MAX, kAllChannels, kAllChannels, TCS_EDIT_ERASE | rippleBit(work));
  return 0;
}

unsigned deleteCommand(CTimeCodeSpace* space, const TCSMODE& work) {
  if (!hasFieldBits(work)) return badParameter();
  space->ModifyRange(work.inPoint, work.outPoint, work.videoMask, work.audioMask,
                     TCS_EDIT_DELETE | rippleBit(work));
  return 0;
}

unsigned trimCommand(CTimeCodeSpace* space, const TCSMODE& work) {
  const unsigned flags = work.modeFlags;
  if (!(flags & TCS_MODE_HAS_MASKS)) return 0;
  const unsigned p = work.position;
  if (rippleBit(work)) {
    space->ModifyRange(p, work.inPoint, work.videoMask, work.audioMask,
                       TCS_EDIT_INSERT | TCS_EDIT_RIPPLE);
  } else if (flags & TCS_MODE_HAS_POSITION) {
    space->TrimRange(p, work.inPoint, work.outPoint, work.videoMask, work.audioMask, 1);
  } else if (flags & (TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT)) {
    space->TrimRange(p, work.inPoint, work.outPoint, work.videoMask, work.audioMask, 0);
  } else {
    return badParameter();
  }
  return 0;
}

}  // namespace

unsigned dispatchEdit(CTimeCodeSpace* space, TCSMODE* mode) {
  if (mode->size == 0) mode->size = kDefaultEditSize;
  // Fields beyond the size the host gave read as zero.
  TCSMODE work{};
  qnOSCopyMemory(&work, mode, std::min<uint32_t>(mode->size, sizeof work));

  switch (mode->command) {
    case TCS_CMD_INSERT: return insertCommand(space, mode, work);
    case TCS_CMD_ERASE: return eraseCommand(space, work);
    case TCS_CMD_DELETE: return deleteCommand(space, work);
    case TCS_CMD_TRIM: return trimCommand(space, work);
    default: return 0;
  }
}
