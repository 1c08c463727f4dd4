// Helpers shared by the space's own files and the C interface.
#ifndef TCSPACE_SPACE_INTERNAL_H
#define TCSPACE_SPACE_INTERNAL_H

#include <memory>

#include "platform/platform.h"
#include "tcspace.h"

// The slot of a channel number: 96 or more means slot 0.
unsigned channelSlot(unsigned channel);

// Calls visit(k) for each set bit k of `mask`, in the order the channel-mask
// iterator yields them.
template <typename Visit>
void forEachChannel(unsigned mask, Visit&& visit) {
  unsigned state = mask;
  for (int k = findChannel(state, &state, 0); k != -1; k = findChannel(state, &state, 0))
    visit(static_cast<unsigned>(k));
}

// Lays `copy`, a clip listed on the lookup's space, by overwrite, as
// CTCLookup::AddClip(copy, 0) does, except that the entry's node is made
// before anything is blanked: when that allocation fails, no frame changes.
void layByOverwrite(CTCLookup& lookup, CClip* copy);

// First slot of the audio channels.
constexpr unsigned kAudioSlotBase = 32;

// Tells the rebuilds of `space` running on this thread that `clip` is being
// deleted, so that they never lay it afterwards. The space's lock is held
// throughout a rebuild, so every deletion it can miss happens on its thread.
void noteClipDeleted(const CTimeCodeSpace* space, const CClip* clip);

// The editing layer's hold on a space (tcsEdit and its history).
struct SpaceEditAccess {
  static std::unique_ptr<TCSEditHistory, void (*)(TCSEditHistory*)>& history(
      CTimeCodeSpace& space) {
    return space.editHistory_;
  }
  // Changes stamped by other calls than the editing layer's own.
  static uint64_t otherChanges(const CTimeCodeSpace& space) { return space.otherChanges_.load(); }
  static void countOtherChange(CTimeCodeSpace& space) { space.otherChanges_.fetch_add(1); }
};

// While one lives, the changes this thread stamps on its space are the
// editing layer's own, not counted as other changes. Scopes nest.
class OwnEditScope {
 public:
  explicit OwnEditScope(const CTimeCodeSpace* space) noexcept;
  ~OwnEditScope();
  OwnEditScope(const OwnEditScope&) = delete;
  OwnEditScope& operator=(const OwnEditScope&) = delete;
  static bool active(const CTimeCodeSpace* space) noexcept;

 private:
  const CTimeCodeSpace* space_;
  OwnEditScope* outer_;
};

// Told of every clip of its space deleted on this thread while it lives
// (the editing layer follows clips by address, and an address can be
// reused by a later clip). Watches nest.
class ClipDeletionWatch {
 public:
  explicit ClipDeletionWatch(const CTimeCodeSpace* space) noexcept;
  virtual ~ClipDeletionWatch();
  ClipDeletionWatch(const ClipDeletionWatch&) = delete;
  ClipDeletionWatch& operator=(const ClipDeletionWatch&) = delete;
  // Must not throw: it runs in the middle of the deletion.
  virtual void deleted(const CClip* clip) noexcept = 0;
  static void noteDeleted(const CTimeCodeSpace* space, const CClip* clip);

 private:
  const CTimeCodeSpace* space_;
  ClipDeletionWatch* outer_;
};

#endif  // TCSPACE_SPACE_INTERNAL_H
