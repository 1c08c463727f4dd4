/*
 * Times the subjects of a comparison in interleaved rounds and writes a JSON line of medians to
 * the results file, with progress on stderr. Compare fixes each subject's operation count first,
 * then collects samples per subject and, beside them, times per round keyed by the subject's name.
 * The two ratios come from that second table, so a slowdown of a whole round largely cancels out.
 * A missing value travels as NaN from Median to Number, which writes it as null.
 */
#include "harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tcsbench {

namespace {

// Takes its vector by value, since sorting must not reorder the caller's samples. An even count
// averages the middle two: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Operations for about `seconds` per round: doubled from 1 until one
// measure takes a tenth of that, then scaled.
uint64_t Calibrate(const Body& body, double seconds) {
  uint64_t ops = 1;
  for (;;) {
    const double t = body(ops).seconds;
    // With seconds = 0.02 the doubling stops at the first batch of 2 ms or more: 1024 operations
    // in 2.048 ms make 2 us each, so about 10000 per round. The 2^30 cap ends the loop for bodies
    // that report almost no time, and the 1e-9 floor avoids dividing by zero.
    if (t >= seconds / 10 || ops >= (uint64_t{1} << 30)) {
      const double per = t / static_cast<double>(ops);
      return std::max<uint64_t>(1, static_cast<uint64_t>(seconds / std::max(per, 1e-9)));
    }
    ops *= 2;
  }
}

std::string Number(double x) {
  if (std::isnan(x)) return "null";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", x);
  return buf;
}

struct Samples {
  std::vector<double> ns;      // per operation, one per round
  std::vector<double> allocs;  // per operation, one per round
  std::map<std::string, std::vector<double>> counters;
};

}  // namespace

Runner::Runner(Settings settings, std::string resultsPath)
    : settings_(std::move(settings)), out_(std::fopen(resultsPath.c_str(), "w")) {
  if (!out_) throw std::runtime_error("cannot write " + resultsPath);
}

Runner::~Runner() { std::fclose(out_); }

bool Runner::Wants(const std::string& row) const {
  return settings_.filter.empty() || row.find(settings_.filter) != std::string::npos;
}

void Runner::Compare(const std::string& row, long n, std::vector<Subject> subjects) {
  if (!Wants(row) || subjects.empty()) return;
  std::fprintf(stderr, "  %s/%ld:", row.c_str(), n);
  std::vector<uint64_t> ops(subjects.size(), 1);
  const int rounds = settings_.smoke ? 1 : settings_.rounds;
  if (!settings_.smoke)
    for (size_t s = 0; s < subjects.size(); ++s)
      ops[s] = subjects[s].fixedOperations ? subjects[s].fixedOperations
                                           : Calibrate(subjects[s].body, settings_.roundSeconds);
  std::vector<Samples> samples(subjects.size());
  // Per round: each subject's time per operation; the ratios are taken
  // within the round.
  std::vector<std::map<std::string, double>> perRound(rounds);
  for (int r = 0; r < rounds; ++r) {
    // Rotate the order, so no subject always runs first.
    for (size_t i = 0; i < subjects.size(); ++i) {
      // With three subjects, round 1 runs them in the order 1, 2, 0.
      const size_t s = (i + static_cast<size_t>(r)) % subjects.size();
      // Zero means no limit. A subject that sits out leaves no entry for this round, so the round
      // adds no ratio that needs it.
      if (subjects[s].maxRounds && r >= subjects[s].maxRounds) continue;
      const Measure m = subjects[s].body(ops[s]);
      const double count = static_cast<double>(ops[s]);
      const double ns = m.seconds * 1e9 / count;
      samples[s].ns.push_back(ns);
      samples[s].allocs.push_back(static_cast<double>(m.allocations) / count);
      // Counters arrive per operation already, so they are not divided by count.
      for (const auto& [name, value] : m.counters) samples[s].counters[name].push_back(value);
      perRound[r][subjects[s].who] = ns;
    }
    std::fprintf(stderr, ".");
  }
  std::vector<double> libOverBound, peerOverLib;
  for (const auto& round : perRound) {
    auto lib = round.find("lib"), bound = round.find("bound"), peer = round.find("peer");
    if (lib != round.end() && bound != round.end() && bound->second > 0)
      libOverBound.push_back(lib->second / bound->second);
    if (lib != round.end() && peer != round.end() && lib->second > 0)
      peerOverLib.push_back(peer->second / lib->second);
  }
  std::string json = "{\"row\":\"" + row + "\",\"n\":" + std::to_string(n) +
                     ",\"rounds\":" + std::to_string(rounds) +
                     ",\"smoke\":" + (settings_.smoke ? "true" : "false") + ",\"subjects\":{";
  for (size_t s = 0; s < subjects.size(); ++s) {
    if (s) json += ",";
    json += "\"" + subjects[s].who + "\":{\"ns\":" + Number(Median(samples[s].ns)) +
            ",\"allocs\":" + Number(CountingAllocations() ? Median(samples[s].allocs) : NAN) +
            ",\"operations\":" + std::to_string(ops[s]);
    for (const auto& [name, values] : samples[s].counters)
      json += ",\"" + name + "\":" + Number(Median(values));
    json += "}";
  }
  json += "},\"lib_over_bound\":" + Number(Median(libOverBound)) +
          ",\"peer_over_lib\":" + Number(Median(peerOverLib)) + "}\n";
  std::fputs(json.c_str(), out_);
  // Flushed per comparison, so finished lines survive a later crash of the program.
  std::fflush(out_);
  std::fprintf(stderr, " done\n");
}

}  // namespace tcsbench
