/*
 * Records a space's notifications and renders its state as short strings that tests can compare.
 * The static callbacks get the RecordingSpace back from the user data pointer and append a copy of
 * the clip's id and range, so the log stays valid after the clip is changed or deleted. The text
 * helpers only read the space.
 */
#include "support/recording_space.h"

std::string describe(const std::vector<Notification>& log) {
  std::string out;
  for (const Notification& n : log) {
    if (!out.empty()) out += ' ';
    out += n.kind + std::to_string(n.id) + '(' + std::to_string(n.start) + ',' +
           std::to_string(n.length) + ')';
  }
  return out;
}

RecordingSpace::RecordingSpace() {
  space.addCallback = &RecordingSpace::OnAdd;
  space.addUserData = this;
  space.delCallback = &RecordingSpace::OnDelete;
  space.delUserData = this;
}

int RecordingSpace::OnAdd(void* self, CTimeCodeSpace*, CClip* clip) {
  auto* rs = static_cast<RecordingSpace*>(self);
  rs->events.push_back({'A', clip->id, clip->start, clip->length});
  // The event is already logged and the number used up here, so a refused add also appears in the
  // log and advances the count.
  const unsigned number = rs->adds++;
  return rs->refuse && rs->refuse(number) ? 1 : 0;
}

int RecordingSpace::OnDelete(void* self, CTimeCodeSpace*, CClip* clip) {
  auto* rs = static_cast<RecordingSpace*>(self);
  rs->events.push_back({'D', clip->id, clip->start, clip->length});
  return 0;
}

CClip makeClip(uint64_t id, unsigned start, unsigned length, unsigned srcIn) {
  CClip clip;
  clip.id = id;
  clip.start = start;
  clip.length = length;
  clip.srcIn = srcIn;
  // The source end is exclusive: srcIn 5000 with length 10 gives 5010.
  clip.srcOut = srcIn + length;
  return clip;
}

std::string entriesOf(const CTimeCodeSpace& space, unsigned slot) {
  const CTCLookup* lookup = space.lookups[slot];
  // Keeps a slot without a lookup apart from a lookup without entries, which gives an empty
  // string.
  if (!lookup) return "-";
  std::string out;
  for (const CPlayClip& e : lookup->entries) {
    if (!out.empty()) out += ' ';
    out += std::to_string(e.start) + '+' + std::to_string(e.length) + ':' +
           (e.clip ? std::to_string(e.clip->id) + '/' + std::to_string(e.clip->srcIn) + '-' +
                         std::to_string(e.clip->srcOut)
                   : "null");
  }
  return out;
}

std::string listOf(const CTimeCodeSpace& space) {
  std::string out;
  for (const CClip* c = space.clipHead; c; c = c->next) {
    if (!out.empty()) out += ' ';
    out += std::to_string(c->id) + '(' + std::to_string(c->start) + ',' +
           std::to_string(c->length) + ')';
  }
  return out;
}

unsigned listedCount(const CTimeCodeSpace& space) {
  unsigned n = 0;
  for (const CClip* c = space.clipHead; c; c = c->next) ++n;
  return n;
}
