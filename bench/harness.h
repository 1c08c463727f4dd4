// The benchmark harness: every comparison (one row at one size) runs its
// subjects (the lower bound, the library, the peer) in one process,
// interleaved round by round, so that load on a shared machine hits them
// alike; the ratios are medians of the per-round ratios.
//
// A subject's body runs a given number of operations and returns the time
// they took (bodies that undo their work untimed time only the operations)
// and the allocations made while timed.
#ifndef TCSPACE_BENCH_HARNESS_H
#define TCSPACE_BENCH_HARNESS_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "alloc_count.h"

namespace tcsbench {

struct Measure {
  double seconds = 0;
  uint64_t allocations = 0;
  std::map<std::string, double> counters;  // per operation, set by the body
};

using Body = std::function<Measure(uint64_t operations)>;

// Keeps the compiler from dropping the work that produced `p`.
inline void Escape(const void* p) { asm volatile("" : : "g"(p) : "memory"); }

// Times `op` (called with the operation's index) over `operations` calls.
template <typename Op>
Measure TimeLoop(uint64_t operations, Op&& op) {
  Measure m;
  const uint64_t before = AllocationCount();
  const auto t0 = std::chrono::steady_clock::now();
  for (uint64_t k = 0; k < operations; ++k) op(k);
  const auto t1 = std::chrono::steady_clock::now();
  m.allocations = AllocationCount() - before;
  m.seconds = std::chrono::duration<double>(t1 - t0).count();
  return m;
}

// Accumulates the time and allocations of timed regions inside one body.
class Regions {
 public:
  template <typename F>
  void Time(F&& work) {
    const uint64_t before = AllocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    m_.allocations += AllocationCount() - before;
    m_.seconds += std::chrono::duration<double>(t1 - t0).count();
  }
  Measure Result() const { return m_; }
  Measure& measure() { return m_; }

 private:
  Measure m_;
};

struct Subject {
  std::string who;  // "bound", "lib" or "peer"
  Body body;
  // Fixed operations per round instead of calibrating (slow rows: builds).
  uint64_t fixedOperations = 0;
  // Rounds this subject takes part in, when fewer than the comparison's.
  int maxRounds = 0;
};

struct Settings {
  bool smoke = false;          // one operation, one round: no timing claims
  int rounds = 5;              // rounds of each comparison
  double roundSeconds = 0.02;  // time per subject per round, when calibrated
  std::string filter;          // run only rows whose name contains this
};

// Runs the comparisons and writes one JSON object per comparison, one per
// line, to the results file.
class Runner {
 public:
  Runner(Settings settings, std::string resultsPath);
  ~Runner();
  bool Wants(const std::string& row) const;
  void Compare(const std::string& row, long n, std::vector<Subject> subjects);
  const Settings& settings() const { return settings_; }

 private:
  Settings settings_;
  std::FILE* out_;
};

}  // namespace tcsbench

#endif  // TCSPACE_BENCH_HARNESS_H
