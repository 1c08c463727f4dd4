// The space object: clip list, lookups, lock, notifications, change stamp.
//
// The lock guards the clip list (clipHead, clipTail and the links of every
// listed clip), the lookups and curClip. The change stamp fields are atomic
// words written partly outside the lock (the last writer wins); clipActive is
// atomic because the current-clip calls read it without the lock.
#include <cstdlib>
#include <list>
#include <memory>

#include "platform/platform.h"
#include "space/call_scope.h"
#include "space/edit_gate.h"
#include "space/gradual_map.h"
#include "space/ripple_plans.h"
#include "space/space_internal.h"

namespace {

constexpr unsigned kWarningLevel = 0x80000000u;
constexpr unsigned kCheckIntervalMs = 10000;

// Calls a notification; one that throws is reported and counts as 0.
int notify(TCSClipCallback callback, void* userData, CTimeCodeSpace* space, CClip* clip,
           const char* what) {
  if (!callback) return 0;
  try {
    HostCode host;
    return callback(userData, space, clip);
  } catch (...) {
    ErrFmtOut(kWarningLevel, 0, 0, "WARNING(tcSpaceXMap): %s\n\r", what);
    return 0;
  }
}

const char kAddWarning[] = "EXP on TCS Add Clip Callback ";
const char kDelWarning[] = "EXP on TCS Del Clip Callback ";
const char kChangeWarning[] = "EXP on TCS Change Clip Callback ";

// Removes every range and clip now, whatever calls are in progress.
void empty(CTimeCodeSpace& space) {
  SpaceCall call(&space);
  SpaceEdit edit(&space);
  space.StampChange();
  CriticalSectionLock guard(&space.lock);
  space.DestroyLookup();
  while (space.clipHead) space.__DelClipFromList(space.clipHead);
  space.clipHead = nullptr;
  space.clipTail = nullptr;
}

}  // namespace

unsigned channelSlot(unsigned channel) { return channel < TCS_MAX_CHANNELS ? channel : 0; }

// Clips are appended at the list's tail and never reordered, so each id's
// clips in the order they were listed are its clips in list order: the first
// one left after a removal is what a walk from the head would find.
struct CTimeCodeSpace::SourceIndex {
  using Chain = std::list<CClip*>;
  struct Place {
    uint64_t id;
    Chain::iterator at;
  };
  // Both grow with the clips, so neither may pause to grow while a lay
  // holds the lock.
  GradualMap<uint64_t, Chain> byId;
  GradualMap<const CClip*, Place> places;

  // Enters a clip about to be listed; on failure nothing is entered.
  void enter(CClip* clip) {
    Chain& chain = byId[clip->id];
    chain.push_back(clip);
    try {
      places.emplace(clip, Place{clip->id, std::prev(chain.end())});
    } catch (...) {
      chain.pop_back();
      if (chain.empty()) byId.erase(clip->id);
      throw;
    }
  }

  // Takes out a clip leaving the list; returns the first clip left with its
  // id, or null.
  CClip* leave(const CClip* clip) {
    Place* place = places.find(clip);
    if (!place) return nullptr;
    const uint64_t id = place->id;
    Chain& chain = *byId.find(id);
    chain.erase(place->at);
    places.erase(clip);
    if (!chain.empty()) return chain.front();
    byId.erase(id);
    return nullptr;
  }
};

CTimeCodeSpace::CTimeCodeSpace()
    : sources_(std::make_unique<SourceIndex>()),
      gate_(std::make_unique<Gate>()),
      plans_(std::make_unique<PlanStore>()) {
  qnOSInitializeCriticalSection(&lock);
}

CTimeCodeSpace::~CTimeCodeSpace() {
  {
    SpaceEdit edit(this);
    CriticalSectionLock guard(&lock);
    empty(*this);
    for (CTCLookup*& lookup : lookups) {
      delete lookup;
      lookup = nullptr;
    }
  }
  qnOSDeleteCriticalSection(&lock);
}

void CTimeCodeSpace::StampChange() {
  if (!OwnEditScope::active(this)) SpaceEditAccess::countOtherChange(*this);
  const unsigned now = vsyncGetCurMs();
  lastChangeMs = now;
  lastCheckMs = now;
  fileTime = fileName[0] ? qnOSFileTimeModified(fileName) : 0;
}

// From inside a call into this space (a notification), emptying waits
// until that call has returned: the operation under way still uses the
// clips and entries it holds.
void CTimeCodeSpace::Destroy() {
  if (SpaceCall::DeferDestroy(this)) return;
  empty(*this);
}

CClip* CTimeCodeSpace::__AddClipToList(unsigned, CClip* clip, unsigned channel) {
  SpaceCall call(this);
  SpaceEdit edit(this);
  CriticalSectionLock guard(&lock);
  StampChange();
  if (notify(addCallback, addUserData, this, clip, kAddWarning) != 0) return nullptr;

  auto copy = std::make_unique<CClip>(*clip);
  copy->space = this;
  copy->channel = channel;
  sources_->enter(copy.get());
  copy->prev = clipTail;
  copy->next = nullptr;
  if (clipTail)
    clipTail->next = copy.get();
  else
    clipHead = copy.get();
  clipTail = copy.get();
  return copy.release();
}

CClip* CTimeCodeSpace::__DelClipFromList(CClip* clip) {
  if (!clip || clip->space != this) return nullptr;
  SpaceCall call(this);
  SpaceEdit edit(this);
  StampChange();
  CriticalSectionLock guard(&lock);

  if (clip->prev)
    clip->prev->next = clip->next;
  else
    clipHead = clip->next;
  if (clip->next)
    clip->next->prev = clip->prev;
  else
    clipTail = clip->prev;
  clip->space = nullptr;
  clip->next = nullptr;
  clip->prev = nullptr;

  CClip* const sameSource = sources_->leave(clip);

  noteClipDeleted(this, clip);
  notify(delCallback, delUserData, this, clip, kDelWarning);
  // The current clip must never name a destroyed clip. Checked after the
  // notification: a search from inside it can still find this clip's entry.
  if (curClip.clip == clip) {
    curClip.clip = nullptr;
    clipActive = 0;
  }
  delete clip;
  return sameSource;
}

CPlayClip* CTimeCodeSpace::RemoveClip(CPlayClip& entry) {
  const unsigned slot = entry.clip ? entry.clip->channel : 0;
  if (slot >= TCS_MAX_CHANNELS || !lookups[slot]) return nullptr;
  SpaceEdit edit(this);
  StampChange();
  CriticalSectionLock guard(&lock);
  return lookups[slot]->RemoveClip(entry);
}

unsigned CTimeCodeSpace::FindPlayClip(unsigned flags, unsigned tc, CPlayClip& out,
                                      unsigned channel) {
  CriticalSectionLock guard(&lock);
  const CTCLookup* lookup = lookups[channelSlot(channel)];
  return lookup ? lookup->FindPlayClip(flags, tc, out) : TCS_NOT_FOUND;
}

unsigned CTimeCodeSpace::Translate(unsigned tc, CPlayClip& out, unsigned channel) {
  CriticalSectionLock guard(&lock);
  const CTCLookup* lookup = lookups[channelSlot(channel)];
  return lookup ? lookup->Translate(tc, out) : TCS_NOT_FOUND;
}

void CTimeCodeSpace::DestroyLookup() {
  SpaceEdit edit(this);
  StampChange();
  CriticalSectionLock guard(&lock);
  for (CTCLookup* lookup : lookups)
    if (lookup) lookup->entries.clear();
}

unsigned CTimeCodeSpace::GetLastChangeMs(unsigned* changed) {
  if (changed) *changed = 0;
  const long long sinceCheck =
      static_cast<long long>(vsyncGetCurMs()) - static_cast<long long>(lastCheckMs.load());
  if (std::llabs(sinceCheck) <= kCheckIntervalMs) return lastChangeMs;

  const unsigned now = vsyncGetCurMs();
  lastCheckMs = now;
  const uint64_t modified = fileName[0] ? qnOSFileTimeModified(fileName) : 0;
  // fileTime stays: only a stamp refreshes it, so a file changed after the
  // last stamp reads as changed at every check until the next stamp.
  if (modified != fileTime) {
    lastChangeMs = now;
    if (changed) *changed = 1;
  }
  return lastChangeMs;
}

int CTimeCodeSpace::AddClipCallback(CClip* clip) {
  return notify(addCallback, addUserData, this, clip, kAddWarning);
}

int CTimeCodeSpace::DelClipCallback(CClip* clip) {
  return notify(delCallback, delUserData, this, clip, kDelWarning);
}

int CTimeCodeSpace::ChangeClipCallback(CClip* clip) {
  return notify(changeCallback, changeUserData, this, clip, kChangeWarning);
}
