// Pieces shared by the fuzz targets.
#ifndef TCSPACE_FUZZ_COMMON_H
#define TCSPACE_FUZZ_COMMON_H

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "tcspace.h"

namespace fuzz {

// Silences the library's error reports (every refused call reports one).
void quietErrors();

// A directory of its own for this process, made on first use and removed at
// exit; every file a target touches lies in it.
const std::string& tempDir();

// Writes `data` to `path`, replacing it.
void writeFile(const std::string& path, const std::string& data);

// Aborts with a message when the space's structure is broken.
void checkOrAbort(const CTimeCodeSpace& space, const char* after);

// A frame drawn mostly from a small timeline, sometimes from its edges and
// beyond (0, the last frame, 2^32 - 1 and their neighbours).
unsigned frame(FuzzedDataProvider& in);
// A length, with the special lengths (0, open-ended, negative) likely.
unsigned length(FuzzedDataProvider& in);
// A channel number, mostly of the slots a walk visits, sometimes 96 or more.
unsigned channel(FuzzedDataProvider& in);
// A channel mask, mostly of the low channels.
unsigned mask(FuzzedDataProvider& in);

}  // namespace fuzz

#endif  // TCSPACE_FUZZ_COMMON_H
