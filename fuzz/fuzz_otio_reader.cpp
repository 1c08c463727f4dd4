// The .otio reader on arbitrary text: the parser alone, then tcsReadOtio of
// the same bytes as a file into a space (which is checked). Whatever was
// laid is written with tcsWriteOtio and must read back into a second space.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/otio_format.h"
#include "fuzz_common.h"

namespace {

[[noreturn]] void fault(const char* what, unsigned code) {
  std::fprintf(stderr, "%s failed: 0x%X\n", what, code);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quietErrors();
  if (size < 1) return 0;
  // The first byte chooses the rate and the strictness; the rest is the file.
  TCSOTIOOPTIONS options{};
  options.rate = data[0] % 10;
  options.flags = data[0] & 0x80 ? TCS_OTIO_STRICT : 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  OtioRate rate;
  std::string error;
  if (!otioRateOf(&options, rate, error)) fault("rate", 0);
  OtioReadResult result;
  if (otioParseTimeline(text, rate, 0, options.flags & TCS_OTIO_STRICT, result, error))
    for (const OtioClip& c : result.clips)
      if (c.slot >= TCS_MAX_CHANNELS || uint64_t{c.start} + c.length > uint64_t{TCS_TC_MAX} + 1)
        fault("a clip out of the space", c.slot);

  const std::string in = fuzz::tempDir() + "/in.otio";
  const std::string out = fuzz::tempDir() + "/out.otio";
  fuzz::writeFile(in, text);
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  const unsigned read = tcsReadOtio(space, in.c_str(), &options);
  fuzz::checkOrAbort(*space, "tcsReadOtio");
  if (read == 0) {
    if (unsigned r = tcsWriteOtio(space, out.c_str(), &options)) fault("tcsWriteOtio", r);
    CTimeCodeSpace* again = tcsOpen(nullptr, nullptr, nullptr);
    options.flags = 0;
    if (unsigned r = tcsReadOtio(again, out.c_str(), &options)) fault("reading an export", r);
    fuzz::checkOrAbort(*again, "tcsReadOtio of an export");
    tcsClose(again);
  }
  tcsClose(space);
  return 0;
}
