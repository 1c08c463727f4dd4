// What the space offers the editing layer: its own changes told apart from
// other calls' changes, and deletions of clips it follows.
#include "space/space_internal.h"

namespace {

thread_local OwnEditScope* innermostScope = nullptr;
thread_local ClipDeletionWatch* innermostWatch = nullptr;

}  // namespace

OwnEditScope::OwnEditScope(const CTimeCodeSpace* space) noexcept
    : space_(space), outer_(innermostScope) {
  innermostScope = this;
}

OwnEditScope::~OwnEditScope() { innermostScope = outer_; }

bool OwnEditScope::active(const CTimeCodeSpace* space) noexcept {
  for (const OwnEditScope* s = innermostScope; s; s = s->outer_)
    if (s->space_ == space) return true;
  return false;
}

ClipDeletionWatch::ClipDeletionWatch(const CTimeCodeSpace* space) noexcept
    : space_(space), outer_(innermostWatch) {
  innermostWatch = this;
}

ClipDeletionWatch::~ClipDeletionWatch() { innermostWatch = outer_; }

void ClipDeletionWatch::noteDeleted(const CTimeCodeSpace* space, const CClip* clip) {
  for (ClipDeletionWatch* w = innermostWatch; w; w = w->outer_)
    if (w->space_ == space) w->deleted(clip);
}
