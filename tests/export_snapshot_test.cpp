// An export with TCS_EDL_SNAPSHOT lists one state of the timeline: an edit
// that another thread makes while the list is being written waits for the
// export and does not show in the list; without the bit it may land in the
// middle of the list.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;

struct ExportRun {
  CTimeCodeSpace* space = nullptr;
  std::vector<unsigned> starts;  // recIn of each line written
  std::future<void> edit;        // the other thread's edit
  bool editWaited = false;       // the edit was still waiting when the line was written
};

ExportRun* run = nullptr;
int handleToken;

void addLateClip(CTimeCodeSpace* space) {
  CClip clip;
  clip.start = 5000;
  clip.length = 10;
  clip.srcOut = 10;
  tcsAddClip(space, &clip, 1);
}

EDLHANDLE recOpen(const char*, unsigned, unsigned, const EDLOPTIONS*) { return &handleToken; }

// On the first line, another thread lays a clip after every clip of the
// timeline; the writer gives it time to finish before it goes on.
unsigned recWriteLine(EDLHANDLE, const EDLLINE* line) {
  if (!line) return 0;
  run->starts.push_back(line->recIn);
  if (run->starts.size() == 1) {
    run->edit = std::async(std::launch::async, addLateClip, run->space);
    run->editWaited = run->edit.wait_for(300ms) == std::future_status::timeout;
  }
  return 0;
}

unsigned recClose(EDLHANDLE) { return 0; }

constexpr EDLWriterOps kRecordingWriter = {recOpen, recWriteLine, recClose};

TEST(ExportSnapshot, AnEditDuringASnapshotExportWaitsAndStaysOutOfTheList) {
  struct Case {
    unsigned optionWord;
    bool editWaits;
    std::vector<unsigned> starts;
  };
  const Case cases[] = {
      {TCS_EDL_SNAPSHOT, true, {0, 100, 200}},  // the state when the export began
      {0, false, {0, 100, 200, 5000}},          // the edit lands between two steps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.optionWord);
    edlSetWriterOps(&kRecordingWriter);
    ExportRun r;
    run = &r;
    r.space = tcsOpen(nullptr, nullptr, nullptr);
    for (unsigned start : {0u, 100u, 200u}) {
      CClip clip;
      clip.start = start;
      clip.length = 50;
      clip.srcOut = 50;
      ASSERT_EQ(tcsAddClip(r.space, &clip, 0), 0u);
    }
    EDLOPTIONS options{};
    options.format = TCS_EDL_FORMAT_CMX3600;
    options.optionWord = c.optionWord;
    EXPECT_EQ(tcsWriteEdl(r.space, "/nowhere/out.edl", nullptr, &options), 0u);
    ASSERT_TRUE(r.edit.valid());
    r.edit.get();  // the edit is done once the export has returned
    EXPECT_EQ(r.editWaited, c.editWaits);
    EXPECT_EQ(r.starts, c.starts);
    CClip* late = nullptr;
    EXPECT_EQ(tcsFindClip(r.space, TCS_RESULT_START, 5005, &late, 1), 5000u);
    tcsClose(r.space);
    edlSetWriterOps(nullptr);
    run = nullptr;
  }
}

}  // namespace
