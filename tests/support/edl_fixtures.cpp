/*
 * Builds EDL line records on the heap for tests. The overload taking a spec starts from the blank
 * record and writes ranges, masks, texts and effect over it, so whatever the spec does not cover
 * keeps its blank value.
 */
#include "edl_fixtures.h"

#include <cstring>

namespace tcstest {

namespace {
void copyText(char* dst, size_t cap, const char* text) {
  if (text == nullptr) return;
  // strncpy adds no terminator when the text fills the space, hence the explicit one: a buffer of
  // 8 keeps at most 7 characters.
  std::strncpy(dst, text, cap - 1);
  dst[cap - 1] = '\0';
}
}  // namespace

std::unique_ptr<EDLLINE> makeEdlLine() {
  auto line = std::make_unique<EDLLINE>();
  // Has to come before the pointers are set, or it would wipe them.
  std::memset(line.get(), 0, sizeof(EDLLINE));
  line->clipName = line->clipNameBuf;
  line->nameText = line->nameTextBuf;
  line->comment = line->commentBuf;
  line->reel = line->reelBuf;
  line->extraText = line->extraTextBuf;
  line->lineConst = 65520;
  line->transition = 'C';
  return line;
}

std::unique_ptr<EDLLINE> makeEdlLine(const EdlLineSpec& spec) {
  auto line = makeEdlLine();
  line->recIn = spec.recIn;
  line->recOut = spec.recIn + spec.length;
  line->srcIn = spec.srcIn;
  line->srcOut = spec.srcIn + spec.length;
  line->videoMask = spec.videoMask;
  line->audioMask = spec.audioMask;
  copyText(line->reelBuf, sizeof line->reelBuf, spec.reel);
  copyText(line->nameTextBuf, sizeof line->nameTextBuf, spec.name);
  copyText(line->commentBuf, sizeof line->commentBuf, spec.comment);
  line->transition = spec.transition;
  line->effectType = spec.effectType;
  line->effectDuration = spec.effectDuration;
  return line;
}

}  // namespace tcstest
