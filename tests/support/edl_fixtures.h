// Building EDL line records for the EDL tests.
#ifndef TCSPACE_TESTS_SUPPORT_EDL_FIXTURES_H
#define TCSPACE_TESTS_SUPPORT_EDL_FIXTURES_H

#include <memory>

#include "tcspace.h"

namespace tcstest {

// A line record as the export sets it up: all zero, the string pointers set
// to the record's own buffers, lineConst 65520.
std::unique_ptr<EDLLINE> makeEdlLine();

struct EdlLineSpec {
  unsigned recIn, srcIn, length;
  unsigned videoMask, audioMask;
  const char* reel;     // nullptr: none
  const char* name;     // nullptr: none
  const char* comment;  // nullptr: none
  char transition = 'C';
  unsigned effectType = 0;
  unsigned effectDuration = 0;
};

// A line record filled from `spec`.
std::unique_ptr<EDLLINE> makeEdlLine(const EdlLineSpec& spec);

}  // namespace tcstest

#endif  // TCSPACE_TESTS_SUPPORT_EDL_FIXTURES_H
