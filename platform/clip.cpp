// The clip class: a range part, a source part with four owned texts, and
// the links of a space's clip list.
#include <cstring>
#include <memory>
#include <utility>

#include "platform/platform.h"

namespace {

using Text = std::unique_ptr<char[]>;

// An owned copy of `text`; null for null. Throws std::bad_alloc.
Text copyText(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  Text copy(new char[n]);
  std::memcpy(copy.get(), text, n);
  return copy;
}

// Replaces an owned text by a copy of `text`. The copy is made first, so
// `text` may be the owned text itself and a failed copy changes nothing.
void replaceText(char*& field, const char* text) {
  char* copy = copyText(text).release();
  delete[] field;
  field = copy;
}

}  // namespace

CClip::CClip() : CTCRange(), CClipSource() { ClearClip(); }

CClip::CClip(const CClip& other) : CTCRange(), CClipSource() { SetClip(&other); }

CClip& CClip::operator=(const CClip& other) {
  SetClip(&other);
  return *this;
}

CClip::~CClip() {
  delete[] clipName;
  delete[] nameText;
  delete[] comment;
  delete[] reel;
}

void CClip::ClearClip() {
  id = 0;
  channel = 0;
  start = 0;
  length = 0;
  effectType = 0;
  effectDuration = 0;
  std::memset(effectName, 0, sizeof effectName);
  CClipSource& source = *this;
  delete[] source.clipName;
  delete[] source.nameText;
  delete[] source.comment;
  delete[] source.reel;
  source = CClipSource();
}

void CClip::SetClip(const CClip* from) {
  if (!from || from == this) return;
  // Every copy is made before anything changes: a failed allocation leaves
  // this clip as it was.
  Text names[4] = {copyText(from->clipName), copyText(from->nameText), copyText(from->comment),
                   copyText(from->reel)};
  id = from->id;
  channel = from->channel;
  static_cast<CTCRange&>(*this) = static_cast<const CTCRange&>(*from);
  char** fields[4] = {&clipName, &nameText, &comment, &reel};
  for (char** field : fields) {
    char* old = *field;
    delete[] old;
  }
  static_cast<CClipSource&>(*this) = static_cast<const CClipSource&>(*from);
  for (int i = 0; i < 4; ++i) *fields[i] = names[i].release();
}

void CClip::SetClip(const QCLIP* record) {
  if (!record) return;
  Text names[4] = {copyText(record->clipName), copyText(record->nameText),
                   copyText(record->comment), copyText(record->reel)};
  srcIn = record->srcIn;
  srcOut = record->srcOut;
  srcFirst = 0;
  unsigned end = record->srcIn > record->srcOut ? record->srcIn : record->srcOut;
  srcLast = end ? end - 1 : 0;
  videoMask = record->videoMask;
  audioMask = record->audioMask;
  char** fields[4] = {&clipName, &nameText, &comment, &reel};
  for (int i = 0; i < 4; ++i) {
    char* old = *fields[i];
    delete[] old;
    *fields[i] = names[i].release();
  }
}

void CClip::SetReel(const char* text) { replaceText(reel, text); }
void CClip::SetComment(const char* text) { replaceText(comment, text); }
void CClip::SetName(const char* text) { replaceText(nameText, text); }
void CClip::SetClipName(const char* text) { replaceText(clipName, text); }

void CClip::GetString(char* dst, const char* text, unsigned long max) const {
  if (!dst) return;
  size_t n = text ? strnlen(text, max) : 0;
  if (n) std::memcpy(dst, text, n);
  dst[n] = '\0';
}
