// The default command record, byte by byte.
#include <gtest/gtest.h>

#include <cstring>

#include "tcspace.h"

namespace {

// memcpy reads the word without alignment or aliasing trouble; the value is in the host's byte
// order.
uint32_t wordAt(const unsigned char* bytes, size_t offset) {
  uint32_t w;
  std::memcpy(&w, bytes + offset, sizeof w);
  return w;
}

TEST(ModeRecord, DefaultRecordByteByByte) {
  TCSMODE mode;
  std::memset(&mode, 0xA5, sizeof mode);  // every byte must be written
  tcsInitMode(&mode);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&mode);

  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
  EXPECT_EQ(wordAt(bytes, 24), 0xfa250200u);
  EXPECT_EQ(wordAt(bytes, 28), 4188u);
  EXPECT_EQ(wordAt(bytes, 32), 0xFFFFFFFFu);
  EXPECT_EQ(wordAt(bytes, 36), 22u);
  EXPECT_EQ(wordAt(bytes, 40), 0u);
  EXPECT_EQ(wordAt(bytes, 44), 0x7FFFFFFFu);
  for (size_t i = 48; i < 76; ++i) EXPECT_EQ(bytes[i], 0xFF) << "byte " << i;
  // ASSERT stops at the first wrong byte instead of reporting the whole tail. Together the ranges
  // cover the record from byte 0 to its end, so a field left unwritten shows up as 0xA5.
  for (size_t i = 76; i < sizeof mode; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  EXPECT_EQ(sizeof mode, size_t{TCS_MODE_SIZE});
}

}  // namespace
