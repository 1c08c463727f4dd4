// Mode records for the dispatcher tests.
#ifndef TCS_TEST_SUPPORT_MODE_RECORD_H
#define TCS_TEST_SUPPORT_MODE_RECORD_H

#include <cstring>

#include "tcspace.h"

// The default record, as hosts get it from tcsInitMode.
inline TCSMODE defaultRecord() {
  TCSMODE mode;
  tcsInitMode(&mode);
  return mode;
}

inline bool sameBytes(const TCSMODE& a, const TCSMODE& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

#endif  // TCS_TEST_SUPPORT_MODE_RECORD_H
