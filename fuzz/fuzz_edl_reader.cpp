// The CMX 3600 reader on arbitrary text: the parser alone, then tcsReadEdl
// of the same bytes as a file into a space (which is checked), and an export
// of whatever was laid, read back into a second space.
#include <cstring>
#include <string>
#include <vector>

#include "files/edl_reader.h"
#include "fuzz_common.h"

namespace {

void checkEvents(const std::vector<EdlEvent>& events) {
  for (const EdlEvent& ev : events)
    if (ev.line == 0) {
      std::fprintf(stderr, "event without a line number\n");
      std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quietErrors();
  if (size < 2) return 0;
  // The first two bytes choose the timecode mode; the rest is the file.
  static const unsigned kRates[] = {0, 24, 25, 30, 50, 60, 1, 1000};
  const unsigned fps = kRates[data[0] % 8];
  const bool dropFrame = (data[1] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::vector<EdlEvent> events;
  EdlParseError err;
  EdlParseInfo info;
  if (tcsParseCmx3600(text, fps, dropFrame, events, err, &info)) checkEvents(events);

  const std::string path = fuzz::tempDir() + "/in.edl";
  const std::string out = fuzz::tempDir() + "/out.edl";
  fuzz::writeFile(path, text);
  EDLOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.format = TCS_EDL_FORMAT_CMX3600;
  options.frameRate = fps;
  options.dropFrame = dropFrame;

  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  const unsigned read = tcsReadEdl(space, path.c_str(), &options);
  fuzz::checkOrAbort(*space, "tcsReadEdl");
  if (read == 0 && fps <= 60 && fps != 1) {
    tcsWriteEdl(space, out.c_str(), nullptr, &options);
    CTimeCodeSpace* again = tcsOpen(nullptr, nullptr, nullptr);
    tcsReadEdl(again, out.c_str(), &options);
    fuzz::checkOrAbort(*again, "tcsReadEdl of an export");
    tcsClose(again);
  }
  tcsClose(space);
  return 0;
}
