// The EDL writer calls, dispatched through the current writer table.
#include <atomic>

#include "platform/platform.h"

namespace {

// Null means the default writer, so edlOpen works before anything has been installed.
std::atomic<const EDLWriterOps*> currentWriter{nullptr};

const EDLWriterOps& writer() {
  const EDLWriterOps* ops = currentWriter.load(std::memory_order_acquire);
  return ops ? *ops : *edlDefaultWriterOps();
}

}  // namespace

// The returned table is not null, so handing it back restores the earlier writer.
const EDLWriterOps* edlSetWriterOps(const EDLWriterOps* ops) {
  const EDLWriterOps* old = currentWriter.exchange(ops, std::memory_order_acq_rel);
  return old ? old : edlDefaultWriterOps();
}

EDLHANDLE edlOpen(const char* path, unsigned access, unsigned disposition,
                  const EDLOPTIONS* options) {
  // Each call looks the table up again, so a swap while an EDL is open sends its handle to another
  // writer.
  return writer().open(path, access, disposition, options);
}

unsigned edlWriteLine(EDLHANDLE h, const EDLLINE* line) { return writer().writeLine(h, line); }

unsigned edlClose(EDLHANDLE h) { return writer().close(h); }
