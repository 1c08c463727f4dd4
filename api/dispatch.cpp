// tcsSetMode: checks a mode record and runs its command; the get and set
// queries (walk steps, clip attributes, change time, backups).
#include "api/dispatch.h"

#include <algorithm>

#include "platform/platform.h"
#include "space/call_scope.h"
#include "space/edit_gate.h"

namespace {

constexpr unsigned kNoResult = 0xFFFFFFFFu;
// Commands 0 to 21 that do nothing, and the two that are gets (14 and 16).
constexpr unsigned kNoOpCommands = 0x2E3067u;
constexpr unsigned kGetCommands = 0x14000u;
constexpr unsigned kBitSetCommands = 22;
// Search of an attribute read or write: only a clip covering the frame; the
// result is the frame itself.
constexpr unsigned kAttributeSearch = TCS_RESULT_FRAME;
// Bytes of the record in front of its text area.
constexpr uint32_t kTextOffset = offsetof(TCSMODE, text);
constexpr unsigned kTextGetMax = 4096;

// The clip that covers `position` on channel 0, or null; `found` receives
// the search result.
CClip* attributeClip(CTimeCodeSpace* space, const TCSMODE* mode, unsigned& found) {
  CClip* clip = nullptr;
  found = tcsFindClip(space, kAttributeSearch, mode->position, &clip, 0);
  return found == TCS_NOT_FOUND ? nullptr : clip;
}

void getEffect(const CClip* clip, TCSMODE* mode) {
  // A record shorter than its text area's start has no room for the name.
  char* name = mode->size < kTextOffset ? nullptr : mode->text;
  const long capacity =
      std::min<long>(static_cast<long>(mode->size) - kTextOffset, sizeof mode->text);
  clip->GetEffect(&mode->inPoint, &mode->outPoint, name, name ? capacity : 0);
  mode->modeFlags |= TCS_MODE_HAS_TEXT | TCS_MODE_HAS_OUT | TCS_MODE_HAS_IN;
  mode->position = 1;
}

void getText(const CClip* clip, const char* text, TCSMODE* mode) {
  clip->GetString(mode->text, text, kTextGetMax);
  mode->modeFlags |= TCS_MODE_HAS_TEXT;
  mode->position = 1;
}

// Attributes are read and written under the space's lock, so that another
// thread cannot free the clip in between.
unsigned getAttribute(CTimeCodeSpace* space, TCSMODE* mode) {
  CriticalSectionLock guard(&space->lock);
  unsigned found;
  const CClip* clip = attributeClip(space, mode, found);
  if (!clip) return found;
  switch (mode->subCode) {
    case TCS_ATTR_EFFECT:
    case TCS_ATTR_EFFECT_2: getEffect(clip, mode); break;
    case TCS_ATTR_COMMENT: getText(clip, clip->comment, mode); break;
    case TCS_ATTR_REEL: getText(clip, clip->reel, mode); break;
    case TCS_ATTR_NAME: getText(clip, clip->nameText, mode); break;
    default: break;
  }
  return found;
}

unsigned setAttribute(CTimeCodeSpace* space, TCSMODE* mode) {
  SpaceEdit edit(space);
  CriticalSectionLock guard(&space->lock);
  unsigned found;
  CClip* clip = attributeClip(space, mode, found);
  if (!clip) return found;
  // A bounded copy: the effect call may cut the name it is given.
  std::string text = recordText(*mode, 0);
  switch (mode->subCode) {
    case TCS_ATTR_EFFECT:
    case TCS_ATTR_EFFECT_2: clip->SetEffect(mode->inPoint, text.data(), mode->outPoint); break;
    case TCS_ATTR_COMMENT: clip->SetComment(text.c_str()); break;
    case TCS_ATTR_REEL: clip->SetReel(text.c_str()); break;
    default: return found;
  }
  mode->position = 1;
  space->StampChange();
  return found;
}

unsigned setChangeTime(CTimeCodeSpace* space, const TCSMODE* mode) {
  space->lastChangeMs = mode->position;
  space->lastCheckMs = mode->position;
  space->fileTime = space->fileName[0] ? qnOSFileTimeModified(space->fileName) : 0;
  return space->lastChangeMs;
}

unsigned restoreBackup(CTimeCodeSpace* space, TCSMODE* mode) {
  const unsigned result = tcsSetBackUpRestore(space, mode->position, mode->text);
  mode->position = result;
  return result;
}

bool inBitSet(unsigned set, unsigned command) {
  return command < kBitSetCommands && ((set >> command) & 1u) != 0;
}

}  // namespace

unsigned dispatchGet(CTimeCodeSpace* space, TCSMODE* mode) {
  switch (mode->queryCode) {
    case TCS_QUERY_NEXT:
    case TCS_QUERY_NEXT_RESET: {
      const unsigned start =
          tcsFindNextClip(space, mode, mode->queryCode == TCS_QUERY_NEXT_RESET, nullptr);
      return start == TCS_NOT_FOUND ? kNoResult : start;
    }
    case TCS_QUERY_ATTRIBUTE: return getAttribute(space, mode);
    case TCS_QUERY_CHANGE_TIME: return space->GetLastChangeMs(&mode->inPoint);
    case TCS_QUERY_BACKUP: return tcsGetNumberOfBackUpsAvailable(space);
    default: return kNoResult;
  }
}

unsigned dispatchSet(CTimeCodeSpace* space, TCSMODE* mode) {
  switch (mode->queryCode) {
    case TCS_QUERY_NEXT:
    case TCS_QUERY_NEXT_RESET:
      return tcsFindNextClip(space, mode, mode->queryCode == TCS_QUERY_NEXT_RESET, nullptr);
    case TCS_QUERY_ATTRIBUTE: return setAttribute(space, mode);
    case TCS_QUERY_CHANGE_TIME: return setChangeTime(space, mode);
    case TCS_QUERY_BACKUP: return restoreBackup(space, mode);
    default: return kNoResult;
  }
}

extern "C" unsigned tcsSetMode(CTimeCodeSpace* space, TCSMODE* mode) {
  return CallBoundary("tcsSetMode", space, [&]() -> unsigned {
    if (!mode) {
      ReportError(TCSERR_INVALID_HANDLE);
      return TCSERR_INVALID_HANDLE;
    }
    if (!space) {
      mode->position = kNoResult;
      return kNoResult;
    }
    if (mode->magic != TCS_MODE_MAGIC) {
      ReportError(TCSERR_BAD_MODE_RECORD);
      return TCSERR_BAD_MODE_RECORD;
    }
    const unsigned command = mode->command;
    if (inBitSet(kNoOpCommands, command)) return 0;
    if (inBitSet(kGetCommands, command)) return dispatchGet(space, mode);
    if (command == TCS_CMD_SET) return dispatchSet(space, mode);
    return dispatchEdit(space, mode);
  });
}
