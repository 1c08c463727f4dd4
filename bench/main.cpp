// The benchmark program: every row at every size, each comparison's
// subjects (bound, library, peer) interleaved round by round in this one
// process. Writes one JSON object per comparison to the results file;
// bench/report.py prints the table of ratios from it.
//
//   tcs_bench [--smoke] [--rounds N] [--filter TEXT] [--size N] [--no-peer] RESULTS.jsonl
//   tcs_bench --lay-floor N   allocates and fills the records of N laid clips, then exits
//                             (the bound of the tool rows)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "layout.h"
#include "rows.h"

namespace {

using namespace tcsbench;

// The peer's sizes: building a playlist is quadratic.
constexpr long kPeerSizes[] = {1000, 10000};
// The search bound copies from an array of n 4 KB records: 4 GB at 10^6.
constexpr long kMaxBoundRecords = 100000;
constexpr long kEdlSizes[] = {10000, 100000};
constexpr long kWalkMultiSizes[] = {10000, 100000};

bool g_noPeer = false;
long g_onlySize = 0;  // 0: every size

bool PeerAt(long n) {
  if (g_noPeer) return false;
  for (long p : kPeerSizes)
    if (p == n) return peer::Available();
  return false;
}

bool SizeWanted(long n) { return g_onlySize == 0 || g_onlySize == n; }

struct Subjects {
  std::vector<Subject> list;
  Subjects& add(const char* who, Body body, uint64_t fixed = 0, int maxRounds = 0) {
    if (body) list.push_back({who, std::move(body), fixed, maxRounds});
    return *this;
  }
};

void SingleChannelRows(Runner& run, long n) {
  const bool withPeer = PeerAt(n);
  const bool withBound = n <= kMaxBoundRecords;
  const int buildRounds = n >= 1000000 ? 2 : 3;
  std::fprintf(stderr, "%ld clips on one channel\n", n);

  if (run.Wants("build")) {
    Subjects s;
    s.add("lib", lib::Build(n), 1, buildRounds);
    // 10^4 clips take the peer minutes: one build only.
    if (withPeer) s.add("peer", peer::Build(n), 1, n >= 10000 ? 1 : 3);
    run.Compare("build", n, s.list);
  }
  if (run.Wants("memory"))
    run.Compare("memory", n, Subjects().add("lib", lib::Memory(n), 1, 3).list);

  struct SearchRow {
    const char* name;
    Search kind;
  };
  const SearchRow searches[] = {{"search_exact", Search::Exact},
                                {"search_nearest", Search::Nearest},
                                {"search_next", Search::Next}};
  auto searchRows = [&](const std::string& suffix, bool peerToo) {
    for (const SearchRow& row : searches) {
      const std::string name = row.name + suffix;
      if (!run.Wants(name)) continue;
      Subjects s;
      if (withBound) s.add("bound", bound::SearchWithCopy(row.kind, n));
      s.add("lib", lib::SearchLookup(row.kind, n));
      if (peerToo && withPeer) s.add("peer", peer::Find(row.kind, n));
      run.Compare(name, n, s.list);
    }
  };
  searchRows("", true);
  if (run.Wants("tcs_find")) {
    Subjects s;
    if (withBound) s.add("bound", bound::SearchWithCopy(Search::Exact, n));
    s.add("lib", lib::TcsFind(n));
    if (withPeer) s.add("peer", peer::Find(Search::Exact, n));
    run.Compare("tcs_find", n, s.list);
  }
  if (run.Wants("translate")) {
    Subjects s;
    if (withBound) s.add("bound", bound::SearchWithCopy(Search::Exact, n));
    s.add("lib", lib::Translate(n));
    if (withPeer) s.add("peer", peer::Translate(n));
    run.Compare("translate", n, s.list);
  }
  struct RippleRow {
    const char* name;
    bool atStart, insert;
  };
  const RippleRow ripples[] = {{"ripple_insert_start", true, true},
                               {"ripple_delete_start", true, false},
                               {"ripple_insert_end", false, true},
                               {"ripple_delete_end", false, false}};
  for (const RippleRow& row : ripples) {
    if (!run.Wants(row.name)) continue;
    const long first = row.atStart ? 0 : n - kTailClips;
    Subjects s;
    s.add("bound", bound::WriteStarts(n, 1, n - first));
    s.add("lib", lib::Ripple(n, first, row.insert));
    if (withPeer) s.add("peer", peer::Ripple(n, first, row.insert));
    run.Compare(row.name, n, s.list);
  }
  if (run.Wants("walk")) {
    Subjects s;
    s.add("lib", lib::Walk(n, 1));
    if (withPeer) s.add("peer", peer::Walk(n));
    run.Compare("walk", n, s.list);
  }
  if (run.Wants("overwrite")) {
    Subjects s;
    s.add("lib", lib::Overwrite(n));
    if (withPeer) s.add("peer", peer::Overwrite(n));
    run.Compare("overwrite", n, s.list);
  }
  if (run.Wants("split")) {
    Subjects s;
    s.add("lib", lib::Split(n));
    if (withPeer) s.add("peer", peer::Split(n));
    run.Compare("split", n, s.list);
  }
  // The searches and the ripple delete again, on a lookup whose entries and
  // clips no longer lie in build order.
  if (run.Wants("search_exact_edited") || run.Wants("ripple_delete_start_edited")) {
    lib::Scatter(n);
    searchRows("_edited", false);
    if (run.Wants("ripple_delete_start_edited")) {
      Subjects s;
      s.add("bound", bound::WriteStarts(n, 1, n));
      s.add("lib", lib::Ripple(n, 0, false));
      run.Compare("ripple_delete_start_edited", n, s.list);
    }
  }
  bound::Release();
}

void MultiChannelRows(Runner& run, long n, bool withPeer) {
  std::fprintf(stderr, "%ld clips on 20 channels\n", n);
  const long perChannel = n / kChannels;
  for (bool atStart : {true, false}) {
    const char* name = atStart ? "mode_ripple_20ch_start" : "mode_ripple_20ch_end";
    if (!run.Wants(name)) continue;
    const long first = atStart ? 0 : perChannel - kTailClips;
    Subjects s;
    s.add("bound", bound::WriteStarts(n, kChannels, perChannel - first));
    s.add("lib", lib::ModeRipple(n, first));
    if (withPeer) s.add("peer", peer::MultiRipple(n, atStart));
    run.Compare(name, n, s.list);
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: tcs_bench [--smoke] [--rounds N] [--filter TEXT] [--size N] [--no-peer] "
               "RESULTS.jsonl\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  std::string results;
  if (argc == 3 && std::string(argv[1]) == "--lay-floor") {
    bound::LayRecordsOnce(std::atol(argv[2]));
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--smoke") {
      settings.smoke = true;
    } else if (arg == "--rounds" && i + 1 < argc) {
      settings.rounds = std::atoi(argv[++i]);
    } else if (arg == "--filter" && i + 1 < argc) {
      settings.filter = argv[++i];
    } else if (arg == "--size" && i + 1 < argc) {
      g_onlySize = std::atol(argv[++i]);
    } else if (arg == "--no-peer") {
      g_noPeer = true;
    } else if (!arg.empty() && arg[0] != '-' && results.empty()) {
      results = arg;
    } else {
      return Usage();
    }
  }
  if (results.empty() || settings.rounds < 1) return Usage();
  Runner run(settings, results);

  const std::vector<long> sizes = settings.smoke
                                      ? std::vector<long>{1000}
                                      : std::vector<long>(std::begin(kSizes), std::end(kSizes));
  for (long n : sizes)
    if (SizeWanted(n)) SingleChannelRows(run, n);
  lib::Release();
  peer::Release();

  // The 20-channel rows: at 20,000 clips with the peer's 20 playlists of
  // 1000 clips, and at 10^5 without it (the smoke run skips the playlists,
  // which take half a minute to build).
  if (SizeWanted(kPeerMultiClips))
    MultiChannelRows(run, kPeerMultiClips, !settings.smoke && !g_noPeer && peer::Available());
  if (!settings.smoke && SizeWanted(kMultiClips)) MultiChannelRows(run, kMultiClips, false);
  for (long n : kWalkMultiSizes) {
    if (settings.smoke && n > 10000) break;
    if (!SizeWanted(n)) continue;
    if (run.Wants("walk_20ch"))
      run.Compare("walk_20ch", n, Subjects().add("lib", lib::Walk(n, kChannels)).list);
  }
  lib::Release();
  peer::Release();

  for (long n : kEdlSizes) {
    if (settings.smoke && n > 10000) break;
    if (!SizeWanted(n)) continue;
    std::fprintf(stderr, "EDL of %ld named clips\n", n);
    if (run.Wants("edl_write"))
      run.Compare("edl_write", n, Subjects().add("lib", lib::EdlWrite(n, false)).list);
    if (run.Wants("edl_write_snapshot"))
      run.Compare("edl_write_snapshot", n, Subjects().add("lib", lib::EdlWrite(n, true)).list);
    if (run.Wants("edl_read"))
      run.Compare("edl_read", n,
                  Subjects().add("bound", bound::LayRecords(n)).add("lib", lib::EdlRead(n)).list);
  }
  lib::Release();
  return 0;
}
