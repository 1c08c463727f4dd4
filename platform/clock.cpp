// The millisecond clock, the channel-mask iterator and the sleep.
#include <bit>
#include <chrono>
#include <thread>

#include "platform/platform.h"

unsigned vsyncGetCurMs() {
  auto sinceOrigin = std::chrono::steady_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceOrigin).count();
  return static_cast<unsigned>(static_cast<uint64_t>(ms));  // wraps at 2^32
}

int findChannel(unsigned mask, unsigned* state, unsigned /*reserved*/) {
  if (mask == 0) {
    if (state) *state = 0;
    return -1;
  }
  int bit = std::countr_zero(mask);
  if (state) *state = mask & (mask - 1);  // clears the lowest set bit
  return bit;
}

void qnOSSleepMicroseconds(unsigned us) {
  std::this_thread::sleep_for(std::chrono::microseconds(us));
}
