/*
 * Turns fuzzer bytes into timeline values, biased towards small ones that collide often, and gives
 * targets their scratch files and structure check. The generators consume the provider in call
 * order, so reordering draws changes what a saved input means. Once the bytes run out, each of
 * them yields 0.
 */
#include "fuzz_common.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/invariants.h"

namespace fuzz {

namespace {

void ignoreReport(void*, const char*) {}

struct TempDir {
  std::string path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tcs-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

void quietErrors() { tcsSetErrorHandler(ignoreReport, nullptr); }

const std::string& tempDir() {
  // Destroyed on normal exit only: abort() skips it, so a failing input leaves its files behind.
  static TempDir dir;
  return dir.path;
}

void writeFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

void checkOrAbort(const CTimeCodeSpace& space, const char* after) {
  const std::string fault = checkSpaceInvariants(space);
  if (fault.empty()) return;
  std::fprintf(stderr, "invariant broken after %s: %s\n", after, fault.c_str());
  std::abort();
}

unsigned frame(FuzzedDataProvider& in) {
  static const unsigned kEdges[] = {
      0, 1, TCS_TC_MAX - 1, TCS_TC_MAX, TCS_TC_MAX + 1, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
  // Six of eight selector values stay within 0 to 400, where clips overlap.
  switch (in.ConsumeIntegralInRange<unsigned>(0, 7)) {
    case 0: return in.PickValueInArray(kEdges);
    case 1: return in.ConsumeIntegral<unsigned>();
    default: return in.ConsumeIntegralInRange<unsigned>(0, 400);
  }
}

unsigned length(FuzzedDataProvider& in) {
  static const unsigned kSpecial[] = {0,           1,           TCS_TC_MAX, TCS_TC_MAX + 1,
                                      0xFFFFFFFBu, 0xFFFFFFFFu, 20000000u};
  switch (in.ConsumeIntegralInRange<unsigned>(0, 7)) {
    case 0: return in.PickValueInArray(kSpecial);
    case 1: return in.ConsumeIntegral<unsigned>();
    // Starts at 1; zero comes only from the two rarer cases.
    default: return in.ConsumeIntegralInRange<unsigned>(1, 120);
  }
}

unsigned channel(FuzzedDataProvider& in) {
  static const unsigned kChannels[] = {0, 1, 2, 3, 4, 32, 33, 40, 47, 48, 63, 64, 95, 96, 200};
  return in.PickValueInArray(kChannels);
}

unsigned mask(FuzzedDataProvider& in) {
  // A wide mask lays or edits up to 32 channels at once: rare, so that one
  // input stays cheap.
  switch (in.ConsumeIntegralInRange<unsigned>(0, 15)) {
    case 0: return in.ConsumeIntegral<unsigned>();
    // Touches only the lowest four bits: 5 selects bits 0 and 2.
    default: return in.ConsumeIntegralInRange<unsigned>(0, 15);
  }
}

}  // namespace fuzz
