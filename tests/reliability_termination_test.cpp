// Reading lines ends: for clips at the far edges of the 32-bit frame range,
// successive _tcsGetEdlLine calls report every entry once and then the end
// record, within a bounded number of calls (a cursor that wraps or reads as
// a restart would report lines for ever).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/recording_space.h"

namespace {

struct Placed {
  unsigned start;
  unsigned slot;
};

struct LayoutCase {
  const char* name;
  std::vector<Placed> clips;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

const LayoutCase kLayouts[] = {
    {"slot 0 at the last 32-bit frame", {{100, 0}, {0xFFFFFFFFu, 0}}},
    {"slot 0 before the restart frame", {{0x80000000u, 0}, {0x80000001u, 0}}},
    {"slots 0 and 5 at the restart frame", {{0x80000001u, 5}, {0x80000001u, 0}}},
    {"many slots at the last frames", {{0xFFFFFFFEu, 0}, {0xFFFFFFFFu, 3}, {0xFFFFFFFFu, 0}}},
    {"past the timeline's last frame", {{TCS_TC_MAX + 1, 0}, {0x7FFFFFFFu, 0}, {0xFFFFFF00u, 1}}},
};

class LineReadEndsTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LineReadEndsTest, EveryEntryOnceThenTheEndRecord) {
  const LayoutCase& c = GetParam();
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  std::vector<std::pair<unsigned, unsigned>> expected;
  for (const Placed& p : c.clips) {
    CClip clip = makeClip(1, p.start, 1);
    ASSERT_EQ(tcsAddClip(space, &clip, p.slot), 0u);
    expected.emplace_back(p.start, p.slot);
  }
  std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
    return a.first < b.first || (a.first == b.first && a.second > b.second);
  });

  std::vector<std::pair<unsigned, unsigned>> reported;
  char clipName[16];
  char nameText[4100];
  bool ended = false;
  // Bounded: a cursor that cannot move on would report lines for ever.
  for (size_t call = 0; call <= expected.size() + 1 && !ended; ++call) {
    QCLIP line{};
    line.clipName = clipName;
    line.nameText = nameText;
    ASSERT_EQ(_tcsGetEdlLine(space, &line, nullptr, call == 0), 0u);
    const unsigned masks = line.videoMask | line.audioMask | line.thirdMask;
    if (masks == 0) {
      ended = true;
      break;
    }
    unsigned slot = 0;
    while (!(line.videoMask >> slot & 1u)) ++slot;
    reported.emplace_back(line.recIn, slot);
  }
  EXPECT_TRUE(ended) << "no end record";
  EXPECT_EQ(reported, expected);
  tcsClose(space);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LineReadEndsTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
