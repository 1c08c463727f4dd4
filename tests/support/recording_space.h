// A space whose add and delete notifications are recorded, for tests that
// check which clips were announced and in which order.
//
//   RecordingSpace rs;
//   CClip c = makeClip(7, 100, 10, 5000);
//   rs.space.AddClip(0, &c, 0);
//   EXPECT_EQ(rs.Log(), "A7(100,10)");
//
// Each notification is logged as A<id>(start,length) or D<id>(start,length)
// with the range the announced clip carries at that moment. The add
// notification refuses when `refuse` says so (it gets the number of the add,
// counted from 0).
#ifndef TCS_TEST_SUPPORT_RECORDING_SPACE_H
#define TCS_TEST_SUPPORT_RECORDING_SPACE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tcspace.h"

struct Notification {
  char kind;  // 'A' add, 'D' delete
  uint64_t id;
  unsigned start;
  unsigned length;
  bool operator==(const Notification&) const = default;
};

std::string describe(const std::vector<Notification>& log);

class RecordingSpace {
 public:
  RecordingSpace();
  RecordingSpace(const RecordingSpace&) = delete;
  RecordingSpace& operator=(const RecordingSpace&) = delete;

  std::string Log() const { return describe(events); }
  // Forgets the notifications so far and counts adds from 0 again.
  void Clear() {
    events.clear();
    adds = 0;
  }

  // Declared before the space, so they outlive the notifications that the
  // space's destructor fires.
  std::vector<Notification> events;
  std::function<bool(unsigned addNumber)> refuse;  // empty: accept all
  unsigned adds = 0;
  CTimeCodeSpace space;

 private:
  static int OnAdd(void* self, CTimeCodeSpace* space, CClip* clip);
  static int OnDelete(void* self, CTimeCodeSpace* space, CClip* clip);
};

// A clip with an id, a range and source points srcIn..srcIn+length.
CClip makeClip(uint64_t id, unsigned start, unsigned length, unsigned srcIn = 0);

// The entries of one slot as "start+length:id/srcIn-srcOut" joined by spaces, or
// "-" for a slot without a lookup.
std::string entriesOf(const CTimeCodeSpace& space, unsigned slot);

// The listed clips (space's list order) as "id(start,length)".
std::string listOf(const CTimeCodeSpace& space);

// Number of listed clips.
unsigned listedCount(const CTimeCodeSpace& space);

#endif  // TCS_TEST_SUPPORT_RECORDING_SPACE_H
