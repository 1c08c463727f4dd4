// The channel-mask iterator and the clock.
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"

namespace {

// Lists the channels of a mask by calling findChannel until it returns -1, each time handing the
// stored state back in as the next mask. The tests compare that order with a plain scan over bits
// 0 to 31, then look at the stored state directly for an empty mask and for a single step. A last
// test measures the millisecond clock across a short sleep.
std::vector<int> walk(unsigned mask) {
  std::vector<int> bits;
  unsigned state = mask;
  for (int bit; (bit = findChannel(state, &state, 0)) != -1;) {
    bits.push_back(bit);
    if (bits.size() > 32) break;  // a stuck iterator must not loop forever
  }
  return bits;
}

TEST(FindChannel, YieldsEverySetBitOnceLowestFirst) {
  const unsigned masks[] = {0x1u, 0x80000000u, 0xFFFFFFFFu, 0x80000001u, 0x00F0F00Au, 0x5u};
  for (unsigned mask : masks) {
    std::vector<int> expected;
    for (int bit = 0; bit < 32; ++bit)
      if (mask & (1u << bit)) expected.push_back(bit);
    EXPECT_EQ(walk(mask), expected) << std::hex << mask;
  }
}

TEST(FindChannel, EmptyMaskGivesMinusOneAndClearsState) {
  unsigned state = 0xDEADu;
  EXPECT_EQ(findChannel(0, &state, 0), -1);
  EXPECT_EQ(state, 0u);
}

TEST(FindChannel, StoresTheMaskWithoutTheReturnedBit) {
  unsigned state = 0;
  // 0x28 is bits 3 and 5: returning 3 leaves bit 5 alone, 0x20.
  EXPECT_EQ(findChannel(0x28u, &state, 0), 3);
  EXPECT_EQ(state, 0x20u);
}

TEST(Clock, NeverRunsBackwardsOverASleep) {
  unsigned before = vsyncGetCurMs();
  qnOSSleepMicroseconds(2000);
  unsigned elapsed = vsyncGetCurMs() - before;  // modular: correct across a wrap
  EXPECT_GE(elapsed, 1u);
  EXPECT_LT(elapsed, 60000u);
}

}  // namespace
