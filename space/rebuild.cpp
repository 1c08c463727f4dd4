// Rebuilding: lays every listed clip again on emptied lookups, in list order,
// so later clips overwrite earlier ones where they share frames.
//
// The walk lays exactly the clips listed when it starts. Laying one can split
// an earlier clip (its tail copy is appended to the list and laid by the
// split itself) or delete one; a notification may even call back into the
// space and delete clips not yet reached. So the clips are collected first,
// and each is laid only if no deletion has been seen for it since.
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "space/call_scope.h"
#include "space/edit_gate.h"
#include "space/space_internal.h"

namespace {

// The clips of one rebuild that are still listed. Rebuilds nest when a
// notification rebuilds again; each one on this thread is told of deletions.
class RebuildWalk {
 public:
  explicit RebuildWalk(const CTimeCodeSpace* space) : space_(space), outer_(innermost) {
    for (CClip* clip = space->clipHead; clip; clip = clip->next) {
      order_.push_back(clip);
      listed_.insert(clip);
    }
    innermost = this;
  }
  ~RebuildWalk() { innermost = outer_; }
  RebuildWalk(const RebuildWalk&) = delete;
  RebuildWalk& operator=(const RebuildWalk&) = delete;

  const std::vector<CClip*>& clips() const { return order_; }
  // Compares addresses only: a deleted clip is never read again, and a new
  // clip that reuses its address is not one of the walk's clips.
  bool stillListed(CClip* clip) const { return listed_.count(clip) != 0; }

  static void noteDeleted(const CTimeCodeSpace* space, const CClip* clip) {
    for (RebuildWalk* walk = innermost; walk; walk = walk->outer_)
      if (walk->space_ == space) walk->listed_.erase(const_cast<CClip*>(clip));
  }

 private:
  static thread_local RebuildWalk* innermost;

  const CTimeCodeSpace* space_;
  RebuildWalk* outer_;
  std::vector<CClip*> order_;
  std::unordered_set<CClip*> listed_;
};

thread_local RebuildWalk* RebuildWalk::innermost = nullptr;

}  // namespace

void noteClipDeleted(const CTimeCodeSpace* space, const CClip* clip) {
  RebuildWalk::noteDeleted(space, clip);
  ClipDeletionWatch::noteDeleted(space, clip);
}

void CTimeCodeSpace::RebuildLookup() {
  SpaceCall call(this);
  SpaceEdit edit(this);
  CriticalSectionLock guard(&lock);
  // Collected before the lookups are cleared: when that fails, nothing has
  // changed yet.
  RebuildWalk walk(this);
  DestroyLookup();
  StampChange();
  for (CClip* clip : walk.clips()) {
    if (!walk.stillListed(clip)) continue;
    // A clip listed for no channel slot (only __AddClipToList can make one)
    // has nowhere to be laid.
    const unsigned slot = clip->channel;
    if (slot >= TCS_MAX_CHANNELS) continue;
    if (!lookups[slot]) lookups[slot] = new CTCLookup(this);
    layByOverwrite(*lookups[slot], clip);
  }
}
