// tcsSetMode on arbitrary command records: any size, command, flags and
// query, texts without terminators, against a space holding a few clips, an
// add notification and an associated file with two backups in a temp dir.
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "platform/platform.h"

namespace {

struct Host {
  bool refuse = false;
  unsigned adds = 0;
};

// Refuses when the input said so; otherwise looks at the space as a host
// would, from inside the notification (the lock is held).
int onAdd(void* user, CTimeCodeSpace* space, CClip*) {
  Host& host = *static_cast<Host*>(user);
  ++host.adds;
  if (host.refuse) return 1;
  CClip* found = nullptr;
  tcsFindClip(space, TCS_FIND_NEXT | TCS_RESULT_START, 0, &found, 0);
  return 0;
}

// The associated file and its backups. Only a restore renames and deletes
// them, so they are written again only after an input that asked for one:
// every input still starts from the same files.
bool filesTouched = true;

std::string prepareFiles() {
  const std::string base = fuzz::tempDir() + "/show";
  if (filesTouched) {
    fuzz::writeFile(base + ".lst", "current\n");
    fuzz::writeFile(base + ".000.lst", "backup 0\n");
    fuzz::writeFile(base + ".001.lst", "backup 1\n");
    std::remove((base + ".002.lst").c_str());
    filesTouched = false;
  }
  return base + ".lst";
}

// Ties the space to its file as tcsOpen does. Done after the clips are laid,
// so laying them does not read the file's time six times over.
void tieToFile(CTimeCodeSpace* space, const std::string& path) {
  std::snprintf(space->fileName, sizeof space->fileName, "%s", path.c_str());
  space->fileTime = qnOSFileTimeModified(space->fileName);
}

void layClips(CTimeCodeSpace* space) {
  struct Lay {
    unsigned start, length, srcIn, channel;
    const char* name;
  };
  static const Lay kLays[] = {{0, 100, 1000, 0, "intro"}, {100, 50, 0, 0, "cut"},
                              {40, 80, 500, 1, "intro"},  {0, 100, 1000, 32, "intro"},
                              {300, 30, 7, 2, nullptr},   {10, TCS_TC_MAX, 0, 47, "bed"}};
  for (const Lay& lay : kLays) {
    CClip clip;
    clip.start = lay.start;
    clip.length = lay.length;
    clip.srcIn = lay.srcIn;
    clip.srcOut = lay.srcIn + lay.length;
    clip.videoMask = 1;
    if (lay.name) clip.SetName(lay.name);
    clip.SetComment("comment");
    tcsAddClip(space, &clip, lay.channel);
  }
}

// Fills a record from the input: the default record or all zero, then a
// prefix of raw bytes, then the interesting words chosen more directly.
void fillRecord(FuzzedDataProvider& in, TCSMODE& mode) {
  if (in.ConsumeBool())
    tcsInitMode(&mode);
  else
    std::memset(&mode, 0, sizeof mode);
  const size_t raw = in.ConsumeIntegralInRange<size_t>(0, 80);
  const std::string bytes = in.ConsumeBytesAsString(raw);
  std::memcpy(&mode, bytes.data(), bytes.size());
  if (in.ConsumeBool()) mode.magic = TCS_MODE_MAGIC;
  if (in.ConsumeBool()) mode.command = in.ConsumeIntegralInRange<unsigned>(0, 24);
  if (in.ConsumeBool()) {
    static const unsigned kQueries[] = {TCS_QUERY_NEXT, TCS_QUERY_NEXT_RESET, TCS_QUERY_ATTRIBUTE,
                                        TCS_QUERY_CHANGE_TIME, TCS_QUERY_BACKUP};
    mode.queryCode = in.PickValueInArray(kQueries);
  }
  if (in.ConsumeBool()) {
    static const unsigned kSizes[] = {0, 1, 56, 75, 76, 80, 85, 86, 4187, 4188, 5000, 0xFFFFFFFFu};
    mode.size = in.PickValueInArray(kSizes);
  }
  if (in.ConsumeBool()) {
    mode.position = fuzz::frame(in);
    mode.inPoint = fuzz::frame(in);
    mode.outPoint = fuzz::frame(in);
  }
  // Backup generations and attribute codes are small numbers.
  if (in.ConsumeBool()) mode.position = in.ConsumeIntegralInRange<unsigned>(0, 3);
  if (in.ConsumeBool()) mode.subCode = in.ConsumeIntegralInRange<unsigned>(0, 17);
  // Texts: a short one, or the whole area with no terminator at all.
  switch (in.ConsumeIntegralInRange<unsigned>(0, 2)) {
    case 0: break;
    case 1: {
      const std::string text = in.ConsumeRandomLengthString(120);
      std::memcpy(mode.text, text.data(), text.size());
      break;
    }
    default: std::memset(mode.text, 'x', sizeof mode.text); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quietErrors();
  FuzzedDataProvider in(data, size);
  const std::string path = prepareFiles();
  Host host;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  tcsSetAddCallback(space, &host, onAdd);
  layClips(space);
  tieToFile(space, path);

  for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
    host.refuse = in.ConsumeIntegralInRange<unsigned>(0, 7) == 0;
    TCSMODE mode;
    fillRecord(in, mode);
    if (mode.queryCode == TCS_QUERY_BACKUP) filesTouched = true;
    tcsSetMode(space, &mode);
    fuzz::checkOrAbort(*space, "tcsSetMode");
  }
  // The null cases once per input.
  TCSMODE mode;
  tcsInitMode(&mode);
  tcsSetMode(nullptr, &mode);
  tcsSetMode(space, nullptr);
  // Untied first: closing announces every clip, and each announcement would
  // read the file's time again.
  space->fileName[0] = '\0';
  tcsClose(space);
  return 0;
}
