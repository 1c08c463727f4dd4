// The registry of open spaces: one entry per space with a reference count.
// Not locked: hosts serialise tcsOpen and tcsClose.
#include <cstring>
#include <memory>

#include "api/api_internal.h"
#include "space/call_scope.h"

// All zero at load: the empty list.
QNLIST dlTCS = {};

namespace {

TcsRegistryEntry* findEntry(const CTimeCodeSpace* space) {
  for (QNLISTNODE* node = d_ListHead(&dlTCS); node; node = d_ListNext(node))
    if (registryEntryOf(node)->space == space) return registryEntryOf(node);
  return nullptr;
}

// Ties a new space to its associated file. A path that does not fit
// fileName leaves the space untied rather than naming some other file.
void tieToPath(CTimeCodeSpace* space, const char* path) {
  const size_t n = strnlen(path, sizeof space->fileName);
  if (n == sizeof space->fileName) {
    ReportError(TCSERR_INVALID_PARAM);
    return;
  }
  std::memcpy(space->fileName, path, n + 1);
  space->fileTime = qnOSFileTimeModified(space->fileName);
}

// A new registered space, tied to `path` when it is not null.
CTimeCodeSpace* openNew(const char* path) {
  auto entry = std::make_unique<TcsRegistryEntry>();
  auto opened = std::make_unique<CTimeCodeSpace>();
  if (path) tieToPath(opened.get(), path);
  opened->clipActive = 0;
  d_ListInitNode(&entry->node);
  entry->refCount = 1;
  entry->space = opened.release();
  d_ListAddTail(&dlTCS, &entry->node);
  return entry.release()->space;
}

// Unregisters the entry and destroys its space: at once, or, while this
// thread is inside a call into the space (a notification closing it), when
// the outermost of those calls returns. The handle is closed either way.
void closeLast(TcsRegistryEntry* entry) {
  d_ListRemove(&dlTCS, &entry->node);
  CTimeCodeSpace* const space = entry->space;
  delete entry;
  if (SpaceCall::DeferDelete(space)) return;
  space->Destroy();
  delete space;
}

unsigned closeSpace(CTimeCodeSpace* space) {
  if (dlTCS.count == 0) return 0;
  for (QNLISTNODE *node = d_ListHead(&dlTCS), *next; node; node = next) {
    next = d_ListNext(node);
    TcsRegistryEntry* entry = registryEntryOf(node);
    if (entry->space != space) continue;
    if (entry->refCount < 2)
      closeLast(entry);
    else
      --entry->refCount;
    return 0;
  }
  ReportError(TCSERR_INVALID_HANDLE);
  return TCSERR_INVALID_HANDLE;
}

}  // namespace

extern "C" TCS_API CTimeCodeSpace* tcsOpen(CTimeCodeSpace* space, const void*, const char* path) {
  return CallBoundary<CTimeCodeSpace*>("tcsOpen", nullptr, nullptr, nullptr, [&] {
    if (space) {
      if (TcsRegistryEntry* entry = findEntry(space)) {
        ++entry->refCount;
        return space;
      }
    }
    return openNew(path);
  });
}

// The close runs outside any call frame of its own space: a close from a
// notification defers to the call that notified, and a close at the top
// destroys the space before it returns.
extern "C" TCS_API unsigned tcsClose(CTimeCodeSpace* space) {
  return CallBoundary("tcsClose", nullptr, [&] { return closeSpace(space); });
}
