// A small host of the tcspace library: it opens a space, watches clips being
// added, lays clips on a video and two audio channels, cuts a stretch out
// of all three with a ripple delete sent as a mode record, walks the
// timeline and writes it as a CMX 3600 EDL.
//
//   tcs_example_host [OUT.edl]
#include <tcspace.h>

#include <cstdio>
#include <cstring>

namespace {

int onAdd(void* userData, CTimeCodeSpace*, CClip* clip) {
  ++*static_cast<int*>(userData);
  std::printf("  added  %-6s at frame %u, %u frames\n", clip->nameText ? clip->nameText : "?",
              clip->start, clip->length);
  return 0;  // nonzero would refuse the clip
}

void lay(CTimeCodeSpace* space, const char* name, const char* reel, unsigned start, unsigned length,
         unsigned srcIn, unsigned channel) {
  CClip clip;
  clip.start = start;
  clip.length = length;
  clip.srcIn = srcIn;
  clip.srcOut = srcIn + length;
  clip.SetName(name);
  clip.SetReel(reel);
  if (tcsAddClip(space, &clip, channel) != 0) std::printf("  %s refused\n", name);
}

// The frame after the last clip of a channel: the end of the clip found
// from the end of the timeline backwards.
unsigned channelEnd(CTimeCodeSpace* space, unsigned channel) {
  CClip* clip = nullptr;
  const unsigned end =
      tcsFindClip(space, TCS_FIND_PREV | TCS_RESULT_END, TCS_TC_MAX - 1, &clip, channel);
  return end == TCS_NOT_FOUND ? 0 : end;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "host.edl";
  constexpr unsigned kV1 = 0, kA1 = 32, kA2 = 33;

  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  int added = 0;
  tcsSetAddCallback(space, &added, onAdd);

  std::printf("laying clips:\n");
  lay(space, "Intro", "R1", 0, 100, 1000, kV1);
  lay(space, "Story", "R2", 100, 200, 5000, kV1);
  lay(space, "Outro", "R3", 300, 100, 9000, kV1);
  lay(space, "Music", "MUS", 0, 400, 0, kA1);
  lay(space, "Music", "MUS", 0, 400, 0, kA2);

  // Ripple delete of frames 150-249 on V1, A1 and A2, as a mode record.
  std::printf("ripple delete 150-250 on V1, A1, A2:\n");
  TCSMODE mode;
  tcsInitMode(&mode);
  mode.command = TCS_CMD_DELETE;
  mode.modeFlags = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT | TCS_EDIT_RIPPLE;
  mode.videoMask = 1u << kV1;
  mode.audioMask = (1u << (kA1 - 32)) | (1u << (kA2 - 32));
  mode.inPoint = 150;
  mode.outPoint = 250;
  if (tcsSetMode(space, &mode) != 0) return 1;

  // The walk: one step per clip event; a clip that starts at the same frame
  // with the same source on several channels comes once, with all of them.
  std::printf("timeline:\n");
  TCSMODE cursor;
  std::memset(&cursor, 0, sizeof cursor);
  cursor.outPoint = 0xFFFFFFFFu;
  int events = 0;
  do {
    TCSMODE step = cursor;
    if (tcsFindNextClip(space, &step, true, nullptr) != TCS_NOT_FOUND) {
      ++events;
      std::printf("  %4u-%4u  source %5u  video 0x%X audio 0x%X  %s\n", step.position,
                  step.position + step.outPoint - step.inPoint, step.inPoint, step.videoMask,
                  step.audioMask, step.text);
    }
    // Step the cursor onto that event; limiting the next step to its frame
    // makes later starts come from a fresh pass over every channel.
    if (tcsFindNextClip(space, &cursor, false, nullptr) != TCS_NOT_FOUND) {
      cursor.inPoint = 0;
      cursor.outPoint = 1;
    }
  } while (cursor.position != 0xFFFFFFFFu);

  const bool written = tcsWriteEdl(space, out, nullptr, nullptr) == 0;
  std::printf("%d clips added, %d events, channel ends %u/%u/%u, %s %s\n", added, events,
              channelEnd(space, kV1), channelEnd(space, kA1), channelEnd(space, kA2),
              written ? "wrote" : "could not write", out);
  const bool ok = written && channelEnd(space, kV1) == 300 && channelEnd(space, kA1) == 300 &&
                  channelEnd(space, kA2) == 300;
  tcsClose(space);
  return ok ? 0 : 1;
}
