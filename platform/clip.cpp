// The clip class: a range part, a source part with four owned texts, and
// the links of a space's clip list.
#include <cstdint>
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

// Frees and zeroes what a clip kept of its EDL.
void clearListFields(CClip& c) {
  delete[] c.edlKeyReel;
  delete[] c.edlKept;
  delete[] c.markers;
  c.edlKeyReel = c.edlKept = c.markers = nullptr;
  c.edlEvent = c.edlLength = c.edlSrcIn = c.edlSrcOut = c.edlSrcBase = 0;
  c.edlSpeed = 0;
  c.edlSpeedRate = c.edlSpeedTc = c.edlKey = c.edlKeyDuration = c.edlKeySrcIn = 0;
}

// Replaces an owned text by a copy of `text`. The copy is made first, so
// `text` may be the owned text itself and a failed copy changes nothing.
void replaceText(char*& field, const char* text) {
  char* copy = copyText(text).release();
  delete[] field;
  field = copy;
}

}  // namespace

// Every member starts empty by its initializer: nothing to clear.
CClip::CClip() : CTCRange(), CClipSource() {}

CClip::CClip(const CClip& other) : CTCRange(), CClipSource() { SetClip(&other); }

CClip& CClip::operator=(const CClip& other) {
  SetClip(&other);
  return *this;
}

CClip::~CClip() {
  delete[] edlKeyReel;
  delete[] edlKept;
  delete[] markers;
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
  clearListFields(*this);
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
  Text keyReel = copyText(from->edlKeyReel), kept = copyText(from->edlKept),
       marks = copyText(from->markers);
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
  clearListFields(*this);
  edlEvent = from->edlEvent;
  edlLength = from->edlLength;
  edlSrcIn = from->edlSrcIn;
  edlSrcOut = from->edlSrcOut;
  edlSrcBase = from->edlSrcBase;
  edlSpeed = from->edlSpeed;
  edlSpeedRate = from->edlSpeedRate;
  edlSpeedTc = from->edlSpeedTc;
  edlKey = from->edlKey;
  edlKeyDuration = from->edlKeyDuration;
  edlKeySrcIn = from->edlKeySrcIn;
  edlKeyReel = keyReel.release();
  edlKept = kept.release();
  markers = marks.release();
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
void CClip::SetEdlKept(const char* text) { replaceText(edlKept, text); }
void CClip::SetEdlKeyReel(const char* text) { replaceText(edlKeyReel, text); }
void CClip::SetMarkers(const char* text) { replaceText(markers, text); }

namespace {

// `value` * `num` / `den` (den > 0), rounded to the nearest frame, halves
// away from zero.
int64_t scaled(int64_t value, int64_t num, int64_t den) {
  if (den <= 0) return 0;
  const int64_t p = value * num;
  return p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den);
}

unsigned clampFrame(int64_t f) {
  return f < 0 ? 0u : f > int64_t{0xFFFFFFFE} ? 0xFFFFFFFEu : static_cast<unsigned>(f);
}

}  // namespace

void CClip::GetListSource(unsigned* in, unsigned* out, unsigned* speedTc) const {
  unsigned i = srcIn, o = srcIn + length, tc = srcIn;
  if (edlLength != 0) {
    const int64_t headLost = int64_t{srcIn} - edlSrcBase;
    const int64_t span = int64_t{edlSrcOut} - edlSrcIn;
    if (headLost == 0 && length == edlLength) {
      i = edlSrcIn;
      o = edlSrcOut;
      tc = edlSpeedTc;
    } else if (edlSpeedRate != 0) {
      const int64_t moved = scaled(headLost, edlSpeed, int64_t{edlSpeedRate} * 10);
      i = clampFrame(edlSrcIn + moved);
      o = clampFrame(int64_t{i} + scaled(span, length, edlLength));
      tc = clampFrame(edlSpeedTc + moved);
    } else {
      i = clampFrame(edlSrcIn + scaled(span, headLost, edlLength));
      o = clampFrame(int64_t{i} + scaled(span, length, edlLength));
      tc = i;
    }
  }
  if (in) *in = i;
  if (out) *out = o;
  if (speedTc) *speedTc = tc;
}

unsigned CClip::SourceFrameAt(unsigned tc) const {
  const int64_t offset = int64_t{tc} - start;
  if (edlLength == 0) return clampFrame(srcIn + offset);
  const int64_t fromListIn = offset + (int64_t{srcIn} - edlSrcBase);
  if (edlSpeedRate != 0) {
    // Whole source frames: a frame is shown until the next one is reached.
    const int64_t p = fromListIn * edlSpeed, den = int64_t{edlSpeedRate} * 10;
    const int64_t q = p >= 0 ? p / den : -((-p + den - 1) / den);
    return clampFrame(edlSpeedTc + q);
  }
  return clampFrame(edlSrcIn + fromListIn * (int64_t{edlSrcOut} - edlSrcIn) / edlLength);
}

void CClip::GetString(char* dst, const char* text, unsigned long max) const {
  if (!dst) return;
  size_t n = text ? strnlen(text, max) : 0;
  if (n) std::memcpy(dst, text, n);
  dst[n] = '\0';
}
