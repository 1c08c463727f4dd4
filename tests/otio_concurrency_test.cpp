// tcsWriteOtio holds the space's lock while it reads the timeline, so a
// file written while another thread edits is a snapshot: edits that keep V1
// and A1 alike (each one over both channels at once) give files in which V1
// and A1 play the same at every frame.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "otio_fixtures.h"

using namespace otiotest;

namespace {

int accept(void*, CTimeCodeSpace*, CClip*) { return 0; }

// What a slot plays, without the fields that differ between the channels
// of one clip (its masks).
std::string content(CTimeCodeSpace* space, unsigned slot, unsigned frame) {
  std::string plays = playsAt(space, slot, frame);
  return plays.substr(0, plays.find(" masks "));
}

TEST(OtioConcurrency, AFileWrittenDuringEditsIsASnapshot) {
  ScratchDir dir;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  tcsSetAddCallback(space, nullptr, accept);
  for (unsigned i = 0; i < 20; ++i) {
    lay(space, {0, i * 50, 50, i * 1000, "clip"});
    lay(space, {32, i * 50, 50, i * 1000, "clip"});
  }
  std::atomic<bool> stop{false};
  std::thread editor([&] {
    for (unsigned i = 0; !stop; ++i) {
      CClip c;
      c.ClearClip();
      c.start = (i * 37) % 900;
      c.length = 5 + i % 20;
      c.srcIn = 100000 + i;
      c.srcOut = c.srcIn + c.length;
      c.videoMask = 0x1;
      c.audioMask = 0x1;
      c.SetName(("insert " + std::to_string(i)).c_str());
      space->InsertFile(TCS_EDIT_INSERT | TCS_EDIT_RIPPLE, &c);
      space->ModifyRange(c.start + 3, c.start + 3 + c.length, 0x1, 0x1,
                         TCS_EDIT_DELETE | TCS_EDIT_RIPPLE);
    }
  });
  for (int round = 0; round < 5; ++round) {
    const std::string path = dir / ("snap" + std::to_string(round) + ".otio");
    ASSERT_EQ(tcsWriteOtio(space, path.c_str(), nullptr), 0u);
    CTimeCodeSpace* back = tcsOpen(nullptr, nullptr, nullptr);
    ASSERT_EQ(tcsReadOtio(back, path.c_str(), nullptr), 0u);
    for (unsigned f = 0; f < 1200; ++f)
      ASSERT_EQ(content(back, 0, f), content(back, 32, f)) << "round " << round << " frame " << f;
    tcsClose(back);
  }
  stop = true;
  editor.join();
  tcsClose(space);
}

}  // namespace
