// The playout benchmark: one thread asks what plays at a random frame of a
// random channel once every millisecond, as a playout server asks once per
// frame, while a worker thread runs one scenario on the same space (edits,
// exports, a read, a walk), call after call. Reports the lookups' latency
// (p50, p99, p99.9, max) per scenario and size, and checks every lookup
// against the clips that can be there before or after the worker's call in
// flight; any mismatch fails the run.
//
//   tcs_playout_bench [--smoke] [--seconds S] [--size N] [--scenario A,B,...]
//                     [--lookup copy|find] RESULTS.jsonl
//
// The lookup is tcsFindClipCopy (the default: the result value and the
// copy's start, name and reel are checked) or tcsFindClip (the value only).
//
// The space: 8 channels (V1-V4 on slots 0-3, A1-A4 on slots 32-35) of n
// named clips each (layout.h: clip i of channel c starts at i * step + c),
// built afresh for every scenario, so each one starts from the same state
// and the largest spaces are freed between scenarios. Only the public C
// interface is used, as a host uses it.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "layout.h"
#include "tcspace.h"

namespace {

using Clock = std::chrono::steady_clock;
using tcsbench::Layout;

constexpr unsigned kChannels = 8;
constexpr unsigned kSlots[kChannels] = {0, 1, 2, 3, 32, 33, 34, 35};
constexpr auto kTick = std::chrono::milliseconds(1);
// Random frames checked against the final state after each scenario.
constexpr int kFinalChecks = 20000;
// Mismatches printed in full; the rest are only counted.
constexpr int kMismatchesShown = 10;

std::string TempPath(const std::string& what) {
  return (std::filesystem::temp_directory_path() /
          ("tcs_playout_" + std::to_string(getpid()) + "_" + what))
      .string();
}

// "clip 17" as built, "clip 17/3" after its third overwrite.
std::string ClipName(long i, uint32_t generation) {
  char name[48];
  if (generation)
    std::snprintf(name, sizeof name, "clip %ld/%u", i, static_cast<unsigned>(generation));
  else
    std::snprintf(name, sizeof name, "clip %ld", i);
  return name;
}

// What the space holds, as the worker changes it. Clip i of channel c starts
// at i * step + c + shift, where shift is 0 or rippleShift by the number of
// ripple edits done (an insert, then the delete that closes it again); its
// name carries the number of times an overwrite replaced it.
struct Model {
  long n;
  Layout layout;
  unsigned rippleShift;
  std::unique_ptr<std::atomic<uint32_t>[]> generation;  // per channel * n + clip
  // Ripple edits begun and finished: a lookup between reading `finished`
  // and then `begun` sees the state after some count in between.
  std::atomic<uint64_t> editsBegun{0}, editsFinished{0};

  explicit Model(long clips)
      : n(clips),
        layout(clips),
        rippleShift(layout.RippleLength()),
        generation(new std::atomic<uint32_t>[kChannels * clips]) {
    for (long k = 0; k < kChannels * clips; ++k) generation[k] = 0;
  }

  unsigned ShiftAfter(uint64_t edits) const { return edits % 2 ? rippleShift : 0; }
  // Frames a lookup picks from: every clip in either ripple state.
  unsigned Span() const { return static_cast<unsigned>(n) * layout.step + kChannels + rippleShift; }

  // The clip covering `frame` on channel c with the given shift: its index,
  // or -1 for a gap.
  long ClipAt(unsigned c, unsigned frame, unsigned shift) const {
    const long rel = static_cast<long>(frame) - c - shift;
    if (rel < 0) return -1;
    const long i = rel / layout.step;
    if (i >= n || rel % layout.step >= layout.length) return -1;
    return i;
  }
  unsigned StartOf(unsigned c, long i, unsigned shift) const { return layout.Start(i, c) + shift; }
};

void FillClip(CClip& clip, unsigned start, unsigned length, unsigned slot, long i,
              uint32_t generation) {
  clip.start = start;
  clip.length = length;
  clip.srcIn = 1000 + start + generation;
  clip.srcOut = clip.srcIn + length;
  clip.srcFirst = 0;
  clip.srcLast = clip.srcOut;
  clip.videoMask = slot < 32 ? 1u << slot : 0;
  clip.audioMask = slot < 32 ? 0 : 1u << (slot - 32);
  clip.id = 1;
  clip.SetName(ClipName(i, generation).c_str());
  char reel[16];
  std::snprintf(reel, sizeof reel, "R%ld", i % 1000);
  clip.SetReel(reel);
}

CTimeCodeSpace* BuildSpace(const Model& model) {
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  auto clip = std::make_unique<CClip>();
  for (long i = 0; i < model.n; ++i)
    for (unsigned c = 0; c < kChannels; ++c) {
      FillClip(*clip, model.StartOf(c, i, 0), model.layout.length, kSlots[c], i, 0);
      tcsAddClip(space, clip.get(), kSlots[c]);
    }
  return space;
}

// ---- The lookup -------------------------------------------------------------

// The two lookups a host can make: tcsFindClipCopy, which copies the clip
// found into the caller's record under the space's lock (what a playout
// thread should call), and tcsFindClip, of which only the returned value may
// be read: the clip pointer it stores can be freed by the worker at once.
enum class LookupCall { Copy, Find };

const char* LookupName(LookupCall call) {
  return call == LookupCall::Copy ? "tcsFindClipCopy" : "tcsFindClip";
}

struct LookupResult {
  unsigned value;
  const CClip* copy;  // the copy of the clip found (tcsFindClipCopy), else null
};

// What plays at `frame` of channel c; `out` receives the copy.
LookupResult Lookup(LookupCall call, CTimeCodeSpace* space, unsigned c, unsigned frame,
                    CClip& out) {
  if (call == LookupCall::Copy) {
    const unsigned value = tcsFindClipCopy(space, TCS_RESULT_START, frame, &out, kSlots[c]);
    return {value, value == TCS_NOT_FOUND ? nullptr : &out};
  }
  CClip* found = nullptr;
  return {tcsFindClip(space, TCS_RESULT_START, frame, &found, kSlots[c]), nullptr};
}

// The states a lookup may have seen: ripple edit counts from `editsFrom` to
// `editsTo`, and for each shift the clip's generations from the one read
// before the lookup to one past the one read after it (an overwrite in
// flight).
struct Allowed {
  uint64_t editsFrom = 0, editsTo = 0;
  long clip[2] = {-1, -1};  // the clip covering the frame with shift 0 and with the ripple shift
  uint32_t generationFrom[2] = {0, 0}, generationTo[2] = {0, 0};
};

void ReadBefore(const Model& model, unsigned c, unsigned frame, Allowed& a) {
  a.editsFrom = model.editsFinished.load();
  for (int s = 0; s < 2; ++s) {
    a.clip[s] = model.ClipAt(c, frame, s ? model.rippleShift : 0);
    if (a.clip[s] >= 0) a.generationFrom[s] = model.generation[c * model.n + a.clip[s]].load();
  }
}

void ReadAfter(const Model& model, unsigned c, Allowed& a) {
  a.editsTo = model.editsBegun.load();
  for (int s = 0; s < 2; ++s)
    if (a.clip[s] >= 0) a.generationTo[s] = model.generation[c * model.n + a.clip[s]].load() + 1;
}

bool SameText(const char* text, const std::string& expected) { return text && expected == text; }

// True when the copy is clip i as one of the allowed generations made it.
bool CopyMatches(const CClip& copy, long i, unsigned start, uint32_t generationFrom,
                 uint32_t generationTo) {
  if (copy.start != start) return false;
  char reel[16];
  std::snprintf(reel, sizeof reel, "R%ld", i % 1000);
  if (!SameText(copy.reel, reel)) return false;
  for (uint32_t g = generationFrom; g <= generationTo; ++g)
    if (SameText(copy.nameText, ClipName(i, g))) return true;
  return false;
}

// True when `got` is what one of the allowed states shows at `frame`: the
// start of the clip there (or not found in a gap) and, for a copy, that
// clip's name and reel.
bool Matches(const Model& model, unsigned c, const Allowed& a, const LookupResult& got) {
  for (uint64_t k = a.editsFrom; k <= a.editsTo && k <= a.editsFrom + 1; ++k) {
    const unsigned shift = model.ShiftAfter(k);
    const int s = shift ? 1 : 0;
    const long i = a.clip[s];
    if (i < 0) {
      if (got.value == TCS_NOT_FOUND) return true;
      continue;
    }
    const unsigned start = model.StartOf(c, i, shift);
    if (got.value != start) continue;
    if (!got.copy || CopyMatches(*got.copy, i, start, a.generationFrom[s], a.generationTo[s]))
      return true;
  }
  return false;
}

std::string Describe(const Model& model, unsigned c, unsigned frame, const Allowed& a,
                     const LookupResult& got) {
  std::ostringstream text;
  text << "slot " << kSlots[c] << " frame " << frame << ": got ";
  if (got.value == TCS_NOT_FOUND)
    text << "nothing";
  else
    text << "start " << got.value;
  if (got.copy)
    text << " (copy: start " << got.copy->start << ", name \""
         << (got.copy->nameText ? got.copy->nameText : "(null)") << "\", reel \""
         << (got.copy->reel ? got.copy->reel : "(null)") << "\")";
  text << ", expected";
  for (uint64_t k = a.editsFrom; k <= a.editsTo && k <= a.editsFrom + 1; ++k) {
    const unsigned shift = model.ShiftAfter(k);
    const int s = shift ? 1 : 0;
    const long i = a.clip[s];
    if (i < 0)
      text << " nothing";
    else
      text << " start " << model.StartOf(c, i, shift) << " \"" << ClipName(i, a.generationFrom[s])
           << "\"" << (a.generationTo[s] > a.generationFrom[s] ? " or later" : "");
    text << " (after " << k << " ripple edits)";
  }
  return text.str();
}

// ---- Scenarios ----------------------------------------------------------------

// One call of the worker: returns 0 on success.
using WorkerCall = std::function<unsigned()>;

struct Scenario {
  const char* name;
  const char* what;  // for the table
  // Prepares the space and returns the worker's call (empty: the worker idles).
  std::function<WorkerCall(CTimeCodeSpace*, Model&)> prepare;
  std::chrono::milliseconds pause{0};  // between the worker's calls
};

WorkerCall RippleEdits(CTimeCodeSpace* space, Model& model) {
  // A ripple insert at frame 0 over the 8 channels moves every clip later by
  // the stretch's length plus one; the ripple delete of that many frames at
  // frame 0 moves them back.
  auto insert = std::make_shared<TCSMODE>();
  tcsInitMode(insert.get());
  insert->command = TCS_CMD_INSERT;
  insert->modeFlags = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT | TCS_EDIT_RIPPLE;
  insert->videoMask = 0xF;
  insert->audioMask = 0xF;
  insert->thirdMask = 0;
  insert->inPoint = 0;
  insert->outPoint = model.rippleShift - 1;
  insert->text[0] = 0;
  auto remove = std::make_shared<TCSMODE>(*insert);
  remove->command = TCS_CMD_DELETE;
  remove->outPoint = model.rippleShift;
  return [space, &model, insert, remove] {
    const uint64_t k = model.editsBegun.load() + 1;
    model.editsBegun.store(k);
    TCSMODE work = k % 2 ? *insert : *remove;
    const unsigned r = tcsSetMode(space, &work);
    model.editsFinished.store(k);
    return r;
  };
}

WorkerCall Overwrites(CTimeCodeSpace* space, Model& model) {
  auto rng = std::make_shared<std::mt19937>(7919u);
  auto clip = std::make_shared<CClip>();
  return [space, &model, rng, clip] {
    const unsigned c = (*rng)() % kChannels;
    const long i = static_cast<long>((*rng)() % model.n);
    std::atomic<uint32_t>& generation = model.generation[c * model.n + i];
    const uint32_t next = generation.load() + 1;
    clip->ClearClip();
    FillClip(*clip, model.StartOf(c, i, 0), model.layout.length, kSlots[c], i, next);
    const unsigned r = tcsAddClip(space, clip.get(), kSlots[c]);
    generation.store(next);
    return r;
  };
}

WorkerCall WriteEdl(CTimeCodeSpace* space, bool snapshot) {
  auto options = std::make_shared<EDLOPTIONS>();
  std::memset(options.get(), 0, sizeof(EDLOPTIONS));
  options->format = TCS_EDL_FORMAT_CMX3600;
  options->optionWord = snapshot ? TCS_EDL_SNAPSHOT : 0;
  const std::string path = TempPath(snapshot ? "snapshot.edl" : "write.edl");
  return
      [space, options, path] { return tcsWriteEdl(space, path.c_str(), nullptr, options.get()); };
}

WorkerCall WriteOtio(CTimeCodeSpace* space) {
  const std::string path = TempPath("write.otio");
  return [space, path] { return tcsWriteOtio(space, path.c_str(), nullptr); };
}

// Reads the list of the space as built into the same space: every clip is
// laid again over its equal.
WorkerCall ReadEdl(CTimeCodeSpace* space) {
  const std::string path = TempPath("read.edl");
  if (tcsWriteEdl(space, path.c_str(), nullptr, nullptr) != 0) {
    std::fprintf(stderr, "tcs_playout_bench: cannot write %s\n", path.c_str());
    std::exit(2);
  }
  return [space, path] { return tcsReadEdl(space, path.c_str(), nullptr); };
}

// One whole walk over the timeline with tcsFindNextClip per call. A walk
// that takes more steps than twice the clips has not ended: a failure.
WorkerCall Walk(CTimeCodeSpace* space, const Model& model) {
  const uint64_t maxSteps = 2 * kChannels * static_cast<uint64_t>(model.n) + 16;
  return [space, maxSteps] {
    TCSMODE cursor;
    tcsInitMode(&cursor);
    cursor.modeFlags = 0;
    cursor.videoMask = cursor.audioMask = cursor.thirdMask = 0;
    cursor.position = 0;
    cursor.inPoint = 0;
    cursor.outPoint = 0xFFFFFFFFu;
    for (uint64_t steps = 0; steps < maxSteps; ++steps)
      if (tcsFindNextClip(space, &cursor, false, nullptr) == TCS_NOT_FOUND) return 0u;
    return 1u;
  };
}

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> list = {
      {"idle", "nothing", [](CTimeCodeSpace*, Model&) { return WorkerCall(); }},
      {"ripple", "ripple insert / delete at the start of the 8 channels, back to back",
       RippleEdits},
      {"ripple_1ms", "the same with 1 ms between edits", RippleEdits, std::chrono::milliseconds(1)},
      {"overwrite", "overwrites of random clips (tcsAddClip)", Overwrites},
      {"edl_write", "tcsWriteEdl", [](CTimeCodeSpace* s, Model&) { return WriteEdl(s, false); }},
      {"edl_write_snapshot", "tcsWriteEdl with TCS_EDL_SNAPSHOT",
       [](CTimeCodeSpace* s, Model&) { return WriteEdl(s, true); }},
      {"otio_write", "tcsWriteOtio", [](CTimeCodeSpace* s, Model&) { return WriteOtio(s); }},
      {"edl_read", "tcsReadEdl of the space's own list into it",
       [](CTimeCodeSpace* s, Model&) { return ReadEdl(s); }},
      {"walk", "a whole walk with tcsFindNextClip", Walk},
  };
  return list;
}

// ---- Running one scenario -------------------------------------------------------

struct Result {
  std::vector<double> latencyNs;  // one per lookup
  uint64_t mismatches = 0, finalMismatches = 0, missedTicks = 0;
  uint64_t workerCalls = 0, workerFaults = 0;
  double workerTotalNs = 0, workerMaxNs = 0;
  double seconds = 0;
};

double Ns(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

void LookupLoop(LookupCall call, CTimeCodeSpace* space, const Model& model,
                const std::atomic<bool>& stop, Result& result) {
  auto out = std::make_unique<CClip>();
  std::mt19937 rng(20240611u);
  const unsigned span = model.Span();
  auto next = Clock::now();
  int shown = 0;
  while (!stop.load()) {
    next += kTick;
    const auto now = Clock::now();
    if (now < next) {
      std::this_thread::sleep_until(next);
    } else if (now - next > kTick) {
      // The last lookup took more than a frame: the frames it missed are
      // missed; ask for the current one.
      result.missedTicks += static_cast<uint64_t>((now - next) / kTick);
      next = now;
    }
    const unsigned c = rng() % kChannels;
    const unsigned frame = rng() % span;
    Allowed allowed;
    ReadBefore(model, c, frame, allowed);
    const auto t0 = Clock::now();
    const LookupResult got = Lookup(call, space, c, frame, *out);
    const auto t1 = Clock::now();
    ReadAfter(model, c, allowed);
    result.latencyNs.push_back(Ns(t1 - t0));
    if (!Matches(model, c, allowed, got)) {
      ++result.mismatches;
      if (shown++ < kMismatchesShown)
        std::fprintf(stderr, "    mismatch: %s\n", Describe(model, c, frame, allowed, got).c_str());
    }
  }
}

void WorkerLoop(const WorkerCall& call, std::chrono::milliseconds pause,
                const std::atomic<bool>& stop, Result& result) {
  if (!call) {
    while (!stop.load()) std::this_thread::sleep_for(kTick);
    return;
  }
  // At least one call, however long the scenario's time.
  do {
    const auto t0 = Clock::now();
    const unsigned r = call();
    const double ns = Ns(Clock::now() - t0);
    ++result.workerCalls;
    result.workerTotalNs += ns;
    result.workerMaxNs = std::max(result.workerMaxNs, ns);
    if (r != 0) ++result.workerFaults;
    if (pause.count()) std::this_thread::sleep_for(pause);
  } while (!stop.load());
}

// Checks random frames against the one state the space is in after the
// worker stopped.
uint64_t CheckFinal(LookupCall call, CTimeCodeSpace* space, const Model& model) {
  auto out = std::make_unique<CClip>();
  std::mt19937 rng(104729u);
  uint64_t bad = 0;
  int shown = 0;
  for (int k = 0; k < kFinalChecks; ++k) {
    const unsigned c = rng() % kChannels;
    const unsigned frame = rng() % model.Span();
    Allowed allowed;
    ReadBefore(model, c, frame, allowed);
    ReadAfter(model, c, allowed);
    allowed.editsTo = allowed.editsFrom;
    for (int s = 0; s < 2; ++s) allowed.generationTo[s] = allowed.generationFrom[s];
    const LookupResult got = Lookup(call, space, c, frame, *out);
    if (!Matches(model, c, allowed, got)) {
      ++bad;
      if (shown++ < kMismatchesShown)
        std::fprintf(stderr, "    final state: %s\n",
                     Describe(model, c, frame, allowed, got).c_str());
    }
  }
  return bad;
}

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  // Nearest rank.
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
  return sorted[std::min(sorted.size(), std::max<std::size_t>(rank, 1)) - 1];
}

std::string FormatNs(double ns) {
  char buf[32];
  if (ns >= 1e9)
    std::snprintf(buf, sizeof buf, "%.3g s", ns / 1e9);
  else if (ns >= 1e6)
    std::snprintf(buf, sizeof buf, "%.3g ms", ns / 1e6);
  else if (ns >= 1e3)
    std::snprintf(buf, sizeof buf, "%.3g us", ns / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.3g ns", ns);
  return buf;
}

// Bytes of memory a scenario's space takes at most: about 8.6 KB per clip
// (entry, clip copy, texts), a little more while a read lays every clip
// again.
constexpr double kBytesPerClip = 9300;
constexpr auto kMemoryPatience = std::chrono::minutes(10);

// The memory the kernel could give without swapping (MemAvailable), or -1
// where /proc/meminfo does not say.
double AvailableBytes() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return -1;
  char line[256];
  double kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "MemAvailable: %lf kB", &kb) == 1) break;
  std::fclose(f);
  return kb < 0 ? -1 : kb * 1024;
}

// On a shared machine, waits (up to 10 minutes) until the space can be
// built without pushing other programs out of memory; false when it still
// cannot.
bool WaitForMemory(double bytes) {
  const auto until = Clock::now() + kMemoryPatience;
  bool told = false;
  for (double free = AvailableBytes(); free >= 0 && free < bytes; free = AvailableBytes()) {
    if (Clock::now() > until) {
      std::fprintf(stderr, "tcs_playout_bench: only %.1f GB of memory free, %.1f GB needed\n",
                   free / 1e9, bytes / 1e9);
      return false;
    }
    if (!told)
      std::fprintf(stderr, "    waiting for %.1f GB of free memory (%.1f GB free)\n", bytes / 1e9,
                   free / 1e9);
    told = true;
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  return true;
}

Result RunScenario(const Scenario& scenario, LookupCall lookup, long n, double seconds) {
  if (!WaitForMemory(kBytesPerClip * kChannels * static_cast<double>(n))) std::exit(2);
  Model model(n);
  Result result;
  result.latencyNs.reserve(static_cast<std::size_t>(seconds * 1000 * 2) + 16);
  std::atomic<bool> ready{false}, go{false}, stopWorker{false}, stopLookups{false};
  CTimeCodeSpace* space = nullptr;
  // The worker builds the space itself: glibc's allocator gives each thread
  // its own arena, and a clip freed by an overwrite goes back to the arena
  // it came from. Built on another thread, the clips a read or an overwrite
  // lays could not reuse the memory of those they replace (a read of
  // 8 x 10^5 events into the same space then needs twice the space).
  std::thread worker([&] {
    space = BuildSpace(model);
    const WorkerCall work = scenario.prepare(space, model);
    ready = true;
    ready.notify_all();
    go.wait(false);
    WorkerLoop(work, scenario.pause, stopWorker, result);
  });
  ready.wait(false);
  const auto t0 = Clock::now();
  std::thread lookups([&] { LookupLoop(lookup, space, model, stopLookups, result); });
  go = true;
  go.notify_all();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stopWorker = true;
  worker.join();  // the worker's call in flight ends first; lookups go on meanwhile
  stopLookups = true;
  lookups.join();
  result.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  result.finalMismatches = CheckFinal(lookup, space, model);

  tcsClose(space);
  for (const char* file : {"write.edl", "snapshot.edl", "write.otio", "read.edl"})
    std::filesystem::remove(TempPath(file));
  malloc_trim(0);  // hand the largest spaces' memory back between scenarios
  return result;
}

std::string Json(const Scenario& scenario, LookupCall call, long n, bool smoke, Result& r) {
  std::sort(r.latencyNs.begin(), r.latencyNs.end());
  char buf[1024];
  std::snprintf(
      buf, sizeof buf,
      "{\"row\":\"playout\",\"scenario\":\"%s\",\"what\":\"%s\",\"n\":%ld,\"channels\":%u,"
      "\"smoke\":%s,\"lookup\":\"%s\",\"seconds\":%.3f,\"lookups\":%zu,\"p50_ns\":%.0f,"
      "\"p99_ns\":%.0f,\"p999_ns\":%.0f,\"max_ns\":%.0f,\"missed_ticks\":%llu,"
      "\"mismatches\":%llu,\"final_mismatches\":%llu,\"worker_calls\":%llu,"
      "\"worker_faults\":%llu,\"worker_mean_ns\":%.0f,\"worker_max_ns\":%.0f}\n",
      scenario.name, scenario.what, n, kChannels, smoke ? "true" : "false", LookupName(call),
      r.seconds, r.latencyNs.size(), Percentile(r.latencyNs, 0.5), Percentile(r.latencyNs, 0.99),
      Percentile(r.latencyNs, 0.999), r.latencyNs.empty() ? 0.0 : r.latencyNs.back(),
      static_cast<unsigned long long>(r.missedTicks), static_cast<unsigned long long>(r.mismatches),
      static_cast<unsigned long long>(r.finalMismatches),
      static_cast<unsigned long long>(r.workerCalls),
      static_cast<unsigned long long>(r.workerFaults),
      r.workerCalls ? r.workerTotalNs / static_cast<double>(r.workerCalls) : 0.0, r.workerMaxNs);
  return buf;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ','))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tcs_playout_bench [--smoke] [--seconds S] [--size N] [--scenario A,B,...] "
               "[--lookup copy|find] RESULTS.jsonl\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  LookupCall call = LookupCall::Copy;
  double seconds = 0;
  long onlySize = 0;
  std::vector<std::string> wanted;
  std::string results;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--smoke") {
      smoke = true;
    } else if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
      if (seconds <= 0) return Usage();
    } else if (arg == "--size" && i + 1 < argc) {
      onlySize = std::atol(argv[++i]);
      if (onlySize < 1 || onlySize > 1000000) return Usage();
    } else if (arg == "--lookup" && i + 1 < argc) {
      const std::string which = argv[++i];
      if (which == "copy")
        call = LookupCall::Copy;
      else if (which == "find")
        call = LookupCall::Find;
      else
        return Usage();
    } else if (arg == "--scenario" && i + 1 < argc) {
      wanted = SplitCommas(argv[++i]);
    } else if (!arg.empty() && arg[0] != '-' && results.empty()) {
      results = arg;
    } else {
      return Usage();
    }
  }
  if (results.empty()) return Usage();
  for (const std::string& name : wanted) {
    const auto& all = Scenarios();
    if (std::none_of(all.begin(), all.end(), [&](const Scenario& s) { return name == s.name; })) {
      std::fprintf(stderr, "tcs_playout_bench: unknown scenario %s\n", name.c_str());
      return 2;
    }
  }
  if (seconds == 0) seconds = smoke ? 0.3 : 3.0;
  std::vector<long> sizes = smoke ? std::vector<long>{1000} : std::vector<long>{10000, 100000};
  if (onlySize) sizes = {onlySize};

  std::FILE* out = std::fopen(results.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "tcs_playout_bench: cannot write %s\n", results.c_str());
    return 2;
  }
  uint64_t failures = 0;
  for (long n : sizes) {
    std::fprintf(stderr, "playout: %u channels of %ld clips, %s per lookup\n", kChannels, n,
                 LookupName(call));
    for (const Scenario& scenario : Scenarios()) {
      if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), scenario.name) == wanted.end())
        continue;
      Result r = RunScenario(scenario, call, n, seconds);
      const std::string json = Json(scenario, call, n, smoke, r);
      std::fputs(json.c_str(), out);
      std::fflush(out);
      failures += r.mismatches + r.finalMismatches + r.workerFaults;
      std::fprintf(stderr,
                   "  %s/%ld: %zu lookups, p50 %s, p99 %s, p99.9 %s, max %s; %llu mismatches; "
                   "worker %llu calls, max %s\n",
                   scenario.name, n, r.latencyNs.size(),
                   FormatNs(Percentile(r.latencyNs, 0.5)).c_str(),
                   FormatNs(Percentile(r.latencyNs, 0.99)).c_str(),
                   FormatNs(Percentile(r.latencyNs, 0.999)).c_str(),
                   FormatNs(r.latencyNs.empty() ? 0 : r.latencyNs.back()).c_str(),
                   static_cast<unsigned long long>(r.mismatches + r.finalMismatches),
                   static_cast<unsigned long long>(r.workerCalls), FormatNs(r.workerMaxNs).c_str());
    }
  }
  std::fclose(out);
  if (failures) {
    std::fprintf(stderr, "tcs_playout_bench: %llu mismatches or failed worker calls\n",
                 static_cast<unsigned long long>(failures));
    return 1;
  }
  return 0;
}
