// Randomised edits checked against a plain model.
//
// The model keeps, per channel, a sorted array of ranges and, for the space,
// the clip list in order, and carries out each edit as its description says
// with simple loops. After every operation the library must agree with it on
// the clip list (order, ranges, source points), every entry, every
// notification and error report, and what each frame of each channel shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/error_capture.h"
#include "support/invariants.h"
#include "support/recording_space.h"

namespace {

using u32 = uint32_t;
using u64 = uint64_t;
constexpr u32 kMax = TCS_TC_MAX;
constexpr u32 kRipple = TCS_EDIT_RIPPLE;
constexpr u32 kInsert = TCS_EDIT_INSERT;
constexpr u32 kErase = TCS_EDIT_ERASE;
constexpr u32 kDelete = TCS_EDIT_DELETE;

// ---- The model ---------------------------------------------------------------

struct Span {
  u32 start, length;
};

// A start past the last frame is pulled back to it, and a length is cut so the range ends on that
// frame: (kMax - 5, 10) becomes (kMax - 5, 6). A length of exactly kMax is exempt and stays open.
// The sum is taken in 32 bits, so a length near 2^32 may wrap to a small sum and stay uncut too.
Span normalised(u32 s, u32 n) {
  s = std::min(s, kMax);
  if (n != kMax && u32(s + n) > kMax) n = kMax + 1 - s;
  return {s, n};
}

Span between(u32 x, u32 y) { return x < y ? normalised(x, y - x) : normalised(y, x - y); }

struct MClip {
  // The model's own identity for a clip. The id will not do, since a split tail and the copies
  // InsertFile lays on several channels share it.
  int key;
  uint64_t id;
  u32 channel, start, length, srcIn, srcOut;
};

struct MEntry {
  u32 start, length;
  // A key, not a pointer, because clips move in memory when the vector grows.
  int key;
};

using Ranges = std::vector<MEntry>;  // sorted by start, unique starts

class Model {
 public:
  // refuse gets the running number of the add attempt, counted from 0, and returns true to turn
  // that add down.
  explicit Model(std::function<bool(unsigned)> refuse) : refuse_(std::move(refuse)) {}

  std::vector<MClip> clips;       // in list order
  std::map<u32, Ranges> lookups;  // a slot is present once it has a lookup
  std::vector<Notification> log;
  unsigned reports = 0;

  // The reference lasts until clips next grows or shrinks, so fetch it again after addToList or
  // delFromList.
  MClip& clip(int key) {
    for (MClip& c : clips)
      if (c.key == key) return c;
    throw std::logic_error("model: no clip " + std::to_string(key));
  }
  bool listed(int key) const {
    return std::any_of(clips.begin(), clips.end(), [&](const MClip& c) { return c.key == key; });
  }

  // -- Clip list
  int addToList(MClip proto, u32 channel) {
    // Logged before the refusal is asked, so a refused add still shows in the log and still uses
    // up a number.
    log.push_back({'A', proto.id, proto.start, proto.length});
    if (refuse_(adds_++)) return -1;
    proto.key = nextKey_++;
    proto.channel = channel;
    clips.push_back(proto);
    return proto.key;
  }
  void delFromList(int key) {
    const MClip c = clip(key);
    log.push_back({'D', c.id, c.start, c.length});
    clips.erase(
        std::find_if(clips.begin(), clips.end(), [&](const MClip& x) { return x.key == key; }));
  }

  // -- Ranges
  static int exact(const Ranges& r, u32 start) {
    for (size_t i = 0; i < r.size(); ++i)
      if (r[i].start == start) return int(i);
    return -1;
  }
  // Refuses a start that is already taken. Callers that ignore the result leave the clip listed
  // but without an entry, as happens when a ripple pushes two ranges onto the last frame.
  static bool enter(Ranges& r, MEntry e) {
    if (exact(r, e.start) >= 0) return false;
    auto at = std::find_if(r.begin(), r.end(), [&](const MEntry& x) { return x.start > e.start; });
    r.insert(at, e);
    return true;
  }
  static void remove(Ranges& r, int key) {
    // The key must be present, as erasing end() is undefined. Callers pass the key of an entry
    // they read from r.
    r.erase(std::find_if(r.begin(), r.end(), [&](const MEntry& x) { return x.key == key; }));
  }
  // The range containing p (the last one starting at or before p, when it
  // covers p), else the first one starting after p; -1 when none.
  static int atOrAfter(const Ranges& r, u32 p) {
    int last = -1;
    for (size_t i = 0; i < r.size() && r[i].start <= p; ++i) last = int(i);
    // Only the last range starting at or before p is asked. An earlier, longer one that also
    // reaches p under an overlap is passed over.
    if (last >= 0 && u32(p - r[last].start) < r[last].length) return last;
    return last + 1 < int(r.size()) ? last + 1 : -1;
  }

  void blank(Ranges& r, u32 m, u32 o) {
    const u32 E = m + o;
    // E may wrap when o is an open length, so the loop's stop test uses the 64-bit end.
    const u64 trueEnd = u64(m) + o;
    u32 p = m;
    for (;;) {
      const int i = atOrAfter(r, p);
      if (i < 0 || r[i].start >= trueEnd) return;
      const MEntry R = r[i];
      const u32 e = R.start, l = R.length, c = e + l;
      // Each test is one unsigned subtraction that checks both bounds, as a value below the start
      // wraps to a huge one. The first pair asks whether R's first and last frame lie in the
      // blank, the second whether the blank's lie in R.
      const bool rBeginsIn = u32(e - m) < o, rLastIn = u32(c - 1 - m) < o;
      const bool bBeginsIn = u32(m - e) < l, bLastIn = u32(E - 1 - e) < l;
      // With R at 100+50, blanking 90+100 deletes it, 90+20 cuts its head to 110+40, 130+40 cuts
      // its tail to 100+30, and 110+10 splits it into 100+10 and 120+30.
      if (rBeginsIn && rLastIn) {
        delFromList(R.key);
        remove(r, R.key);
      } else if (!rBeginsIn && !rLastIn && !bBeginsIn && !bLastIn) {
      } else if (bBeginsIn && bLastIn) {
        if (e == m)
          headCut(r, R, E);
        else if (E == c)
          tailCut(r, R, m);
        else {
          split(r, R, m, E);
          return;
        }
      } else if (bBeginsIn && o >= 1) {
        tailCut(r, R, m);
      } else if (u32(E - e) < l) {
        headCut(r, R, E);
      }
      // c is at or before p only when an open length has wrapped it; going on would then walk
      // backwards.
      if (c <= p) return;
      p = c;
    }
  }
  void headCut(Ranges& r, const MEntry& R, u32 E) {
    // The entry comes out before its start changes and goes back in through enter, which keeps r
    // sorted. Moving the start from 100 to 110 adds 10 to srcIn; srcOut stays.
    remove(r, R.key);
    const Span kept = between(E, R.start + R.length);
    MClip& c = clip(R.key);
    c.start = kept.start;
    c.length = kept.length;
    c.srcIn += E - R.start;
    enter(r, {kept.start, kept.length, R.key});
  }
  void tailCut(Ranges& r, const MEntry& R, u32 m) {
    remove(r, R.key);
    const Span kept = between(R.start, m);
    MClip& c = clip(R.key);
    c.start = kept.start;
    c.length = kept.length;
    c.srcOut = c.srcIn + kept.length;
    enter(r, {kept.start, kept.length, R.key});
  }
  void split(Ranges& r, const MEntry& R, u32 m, u32 E) {
    const u32 e = R.start, c = R.start + R.length;
    MClip tail = clip(R.key);
    const Span t = normalised(E, c - E);
    tail.start = t.start;
    tail.length = t.length;
    // With R at 100+50 and a blank of 110+10 the tail starts 20 frames in, so its srcIn grows by
    // 20.
    tail.srcIn = (E - e) + tail.srcIn;
    // The add comes before the head is cut. It may grow clips, which is why the head's reference
    // is fetched below, and it may be refused: then the tail's frames end up blank and the head is
    // cut all the same.
    const int tailKey = addToList(tail, tail.channel);
    const Span head = between(e, m);
    MClip& own = clip(R.key);
    own.start = head.start;
    own.length = head.length;
    own.srcOut = own.srcIn + head.length;
    remove(r, R.key);
    enter(r, {head.start, head.length, R.key});
    if (tailKey >= 0) enter(r, {t.start, t.length, tailKey});
  }

  // A range that starts before P stays whole, even when it reaches over P.
  void insert(Ranges& r, u32 P, u32 L) {
    std::vector<MEntry> later;
    for (const MEntry& e : r)
      if (e.start >= P) later.push_back(e);
    // The last range moves first, so that its start is free before an earlier one lands there.
    // With L = 10, 100 goes to 111; if a range at 111 had not yet moved, enter would drop the
    // newcomer.
    std::reverse(later.begin(), later.end());
    for (const MEntry& e : later) {
      remove(r, e.key);
      // Ranges move by L + 1, one frame more than the length given. Those pushed past the last
      // frame land on it, and there the first to arrive keeps the entry.
      const u32 d = u32(std::min<u64>(u64(e.start) + L + 1, kMax));
      clip(e.key).start = d;
      enter(r, {d, e.length, e.key});
    }
  }

  void erase(Ranges& r, u32 m, u32 o) {
    // Once the span is blank, later ranges move back by o, front to back: after erasing 100+10, a
    // range at 110 lands on 100.
    blank(r, m, o);
    u32 p = m + o;
    for (;;) {
      const int i = atOrAfter(r, p);
      if (i < 0) return;
      const MEntry R = r[i];
      remove(r, R.key);
      const u32 d = std::min(u32(R.start - o), kMax);
      clip(R.key).start = d;
      enter(r, {d, R.length, R.key});
      const u32 end = R.start + R.length;
      if (end <= p) return;
      p = end;
    }
  }

  void modify(Ranges& r, u32 in, u32 out, u32 flags) {
    const Span s = between(in, out);
    const bool ripple = flags & kRipple;
    // A kind that matches none of the three cases edits nothing. Without ripple all three come
    // down to a blank of the same span.
    switch (flags & TCS_EDIT_KIND_MASK) {
      case kInsert: ripple ? insert(r, s.start, s.length) : blank(r, s.start, s.length); break;
      case kErase:
        blank(r, s.start, s.length);
        if (ripple) erase(r, s.start, s.length);
        break;
      case kDelete: ripple ? erase(r, s.start, s.length) : blank(r, s.start, s.length); break;
      default: break;
    }
  }

  void layOn(u32 slot, int key, u32 flags) {
    Ranges& r = lookups[slot];
    // Room is made for the normalised span, but the entry takes the clip's start and length as
    // given, so a start past the last frame is stored unchanged.
    const Span s = normalised(clip(key).start, clip(key).length);
    if (flags & kRipple)
      insert(r, s.start, s.length);
    else
      blank(r, s.start, s.length);
    enter(r, {clip(key).start, clip(key).length, key});
  }

  static int startingAt(const Ranges& r, u32 start) {
    if (start <= kMax) return exact(r, start);
    return !r.empty() && r[0].start == start ? 0 : -1;
  }
  void shift(Ranges& r, u32 start, u32 newStart) {
    const int i = startingAt(r, start);
    if (i < 0) return;
    const MEntry R = r[i];
    const u32 d = std::min(newStart, kMax);
    // A taken start refuses the move before anything is touched; the range's own start does not
    // count as taken.
    if (d != start && exact(r, d) >= 0) return;
    remove(r, R.key);
    clip(R.key).start = d;
    enter(r, {d, R.length, R.key});
  }
  void trim(Ranges& r, u32 start, u32 newIn, u32 newOut) {
    const int i = startingAt(r, start);
    if (i < 0) return;
    const MEntry R = r[i];
    MClip& c = clip(R.key);
    const u64 moved = u64(start) + newIn;
    // Start and in-point are added in 64 bits and compared first, so the subtraction below cannot
    // go under frame 0: 10 + 50 - 100 is refused, 10 + 90 - 100 gives 0.
    if (moved < c.srcIn) return;
    const u32 d = u32(std::min<u64>(moved - c.srcIn, kMax));
    if (d != start && exact(r, d) >= 0) return;
    // The length is that of the normalised source span, so 20000000 to 20000010, past the last
    // frame, gives 1 and not 10.
    const u32 n = between(newIn, newOut).length;
    remove(r, R.key);
    c.start = d;
    c.length = n;
    c.srcIn = newIn;
    c.srcOut = newOut;
    enter(r, {d, n, R.key});
  }

  // -- The space
  template <typename F>
  void forMasks(u32 videoMask, u32 audioMask, F&& f) {
    // Video bit k names slot k and audio bit k slot 32 + k, video first; the order shows in the
    // log. Slots without a lookup are passed over, not created.
    for (u32 k = 0; k < 32; ++k)
      if ((videoMask >> k) & 1 && lookups.count(k)) f(lookups[k]);
    for (u32 k = 0; k < 32; ++k)
      if ((audioMask >> k) & 1 && lookups.count(32 + k)) f(lookups[32 + k]);
  }
  void addClip(const MClip& proto, u32 channel) {
    // A channel out of range is laid on slot 0.
    const u32 slot = channel < TCS_MAX_CHANNELS ? channel : 0;
    const int key = addToList(proto, slot);
    if (key >= 0) layOn(slot, key, 0);
  }
  void rippleLay(const MClip& proto, u32 slot) {
    const int key = addToList(proto, slot);
    if (key >= 0) layOn(slot, key, kRipple);
  }
  void modifyMasks(u32 in, u32 out, u32 vm, u32 am, u32 flags) {
    // Reversed, empty and overlong ranges count one report and change no channel.
    if (!(in < out && out - in <= kMax)) {
      ++reports;
      return;
    }
    forMasks(vm, am, [&](Ranges& r) { modify(r, in, out, flags); });
  }
  void trimMasks(u32 start, u32 newIn, u32 newOut, u32 vm, u32 am, int doShift) {
    forMasks(vm, am, [&](Ranges& r) {
      if (doShift)
        shift(r, start, newIn);
      else
        trim(r, start, newIn, newOut);
    });
  }
  void insertFile(u32 flags, const MClip& proto, u32 vm, u32 am) {
    // The edit comes before any lay. If it is reported as a bad range, such as a zero length, the
    // clips are still laid.
    modifyMasks(proto.start, proto.start + proto.length, vm, am, flags);
    for (u32 k = 0; k < 32; ++k)
      if ((vm >> k) & 1) addClip(proto, k);
    for (u32 k = 0; k < 32; ++k)
      if ((am >> k) & 1) addClip(proto, 32 + k);
  }
  void deleteClip(int key, u32 flags) {
    const MClip c = clip(key);
    if (c.channel >= TCS_MAX_CHANNELS || !lookups.count(c.channel)) return;
    // The ripple bit is masked off, so no gap is closed. The edit goes by the clip's span, not its
    // key, and so cuts anything else there as well.
    modify(lookups[c.channel], c.start, c.start + c.length, (flags & (kInsert | kErase)) | kDelete);
  }
  void rebuild() {
    for (auto& [slot, r] : lookups) r.clear();
    // Keys are noted up front because laying a clip can split or delete others and so change clips
    // during the walk. Tails added on the way are not laid again, and later clips cut earlier
    // ones.
    std::vector<int> originals;
    for (const MClip& c : clips) originals.push_back(c.key);
    for (int key : originals)
      if (listed(key)) layOn(clip(key).channel, key, 0);
  }

  // What frame f of `slot` shows: the entry whose start is the last at or
  // before min(f, last frame) (else the first entry), when it covers f.
  const MEntry* shows(u32 slot, u32 f) const {
    const auto it = lookups.find(slot);
    if (it == lookups.end() || it->second.empty()) return nullptr;
    const Ranges& r = it->second;
    const u32 key = std::min(f, kMax);
    size_t anchor = 0;
    for (size_t i = 0; i < r.size(); ++i)
      if (r[i].start <= key) anchor = i;
    const MEntry& a = r[anchor];
    return u32(f - a.start) < a.length ? &a : nullptr;
  }

 private:
  std::function<bool(unsigned)> refuse_;
  // Counts refused attempts as well, to stay in step with the number the library side passes to
  // its own refuse.
  unsigned adds_ = 0;
  int nextKey_ = 0;
};

// ---- Comparing the library with the model --------------------------------------

const u32 kSlots[] = {0, 1, 2, 32, 33};

std::string compare(const CTimeCodeSpace& space, Model& model) {
  std::ostringstream out;
  std::map<int, const CClip*> byKey;
  size_t i = 0;
  for (const CClip* c = space.clipHead; c; c = c->next, ++i) {
    if (i >= model.clips.size()) return "library lists more clips than the model";
    const MClip& m = model.clips[i];
    if (c->id != m.id || c->channel != m.channel || c->start != m.start || c->length != m.length ||
        c->srcIn != m.srcIn || c->srcOut != m.srcOut) {
      out << "clip " << i << ": library id " << c->id << " ch " << c->channel << " (" << c->start
          << "," << c->length << ") src " << c->srcIn << "-" << c->srcOut << ", model id " << m.id
          << " ch " << m.channel << " (" << m.start << "," << m.length << ") src " << m.srcIn << "-"
          << m.srcOut;
      return out.str();
    }
    byKey[m.key] = c;
  }
  if (i != model.clips.size()) return "library lists fewer clips than the model";

  for (u32 slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    const CTCLookup* lookup = space.lookups[slot];
    const auto it = model.lookups.find(slot);
    if ((lookup != nullptr) != (it != model.lookups.end()))
      return "slot " + std::to_string(slot) + ": lookup presence differs";
    if (!lookup) continue;
    const Ranges& r = it->second;
    if (lookup->entries.size() != r.size()) {
      out << "slot " << slot << ": " << lookup->entries.size() << " entries, model " << r.size()
          << "; library: " << entriesOf(space, slot);
      return out.str();
    }
    size_t k = 0;
    for (const CPlayClip& e : lookup->entries) {
      const MEntry& m = r[k++];
      if (e.start != m.start || e.length != m.length || e.clip != byKey[m.key]) {
        out << "slot " << slot << " entry " << k - 1 << ": library " << e.start << "+" << e.length
            << ", model " << m.start << "+" << m.length
            << " (same clip: " << (e.clip == byKey[m.key]) << ")";
        return out.str();
      }
    }
  }

  // What each frame shows, near the start and near the end of the timeline.
  for (u32 slot : kSlots) {
    const CTCLookup* lookup = space.lookups[slot];
    for (u32 f = 0; f < 360; ++f) {
      // Values 320 to 359 map to kMax - 30 to kMax + 9, so the frames just past the last one are
      // looked up too.
      const u32 frame = f < 320 ? f : kMax - 30 + (f - 320);
      const MEntry* m = model.shows(slot, frame);
      const auto hit = lookup ? lookup->find(frame) : CTCLookup::EntrySet::const_iterator{};
      const bool libHit = lookup && hit != lookup->entries.end();
      // Besides the clip, the source frame shown has to agree, which catches a cut that left srcIn
      // behind.
      if (libHit != (m != nullptr) ||
          (m && (hit->clip != byKey[m->key] || frame - hit->start + hit->clip->srcIn !=
                                                   frame - m->start + model.clip(m->key).srcIn))) {
        out << "slot " << slot << " frame " << frame << ": library shows "
            << (libHit ? std::to_string(hit->start) : "nothing") << ", model "
            << (m ? std::to_string(m->start) : "nothing");
        return out.str();
      }
    }
  }
  return "";
}

// ---- Random operations ----------------------------------------------------------

uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

class Driver {
 public:
  explicit Driver(unsigned seed)
      : rng_(seed), seed_(seed), model_([this](unsigned n) { return Refuse(n); }) {
    // Both lambdas hold this, so a Driver must stay where it was built.
    rs_.refuse = [this](unsigned n) { return Refuse(n); };
  }

  std::string Step(int op) {
    last_.clear();
    const unsigned pick = Below(100);
    if (pick < 30)
      Lay();
    else if (pick < 37)
      RippleLay();
    else if (pick < 57)
      Modify();
    else if (pick < 72)
      Trim();
    else if (pick < 80)
      InsertFile();
    else if (pick < 97)
      DeleteClip();
    else
      Rebuild();
    std::string fault;
    // Report counts run on over the whole test, while both logs are emptied after each step. The
    // first fault found hides the checks after it.
    if (errors_.Count() != model_.reports)
      fault = "reports: library " + std::to_string(errors_.Count()) + ", model " +
              std::to_string(model_.reports);
    else if (rs_.events != model_.log)
      fault = "notifications: library " + describe(rs_.events) + ", model " + describe(model_.log);
    else if (std::string f = checkSpaceInvariants(rs_.space); !f.empty())
      fault = "invariant: " + f;
    else
      fault = compare(rs_.space, model_);
    rs_.events.clear();
    model_.log.clear();
    if (fault.empty()) return "";
    return "seed " + std::to_string(seed_) + " op " + std::to_string(op) + " (" + last_ +
           "): " + fault;
  }

  size_t Listed() const { return model_.clips.size(); }
  CTimeCodeSpace& Space() { return rs_.space; }
  unsigned Pick(unsigned n) { return Below(n); }
  u32 AnyFrame() { return Frame(); }
  u32 AnySlot() { return Slot(); }

 private:
  // Depends on the seed and the number alone. The library and the model each ask for themselves,
  // and a draw from rng_ would give them different answers and shift every later operation. About
  // one add in ten is refused.
  bool Refuse(unsigned n) const { return mix(seed_ * 1000003ull + n) % 10 == 0; }
  // n must be at least 1: for 0 the upper bound wraps to the largest unsigned.
  unsigned Below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }

  u32 Frame() {
    const unsigned r = Below(100);
    // Eight in a hundred starts fall on the last 40 frames and one just past them; the rest stay
    // below 300, so ranges keep meeting each other.
    if (r < 8) return kMax - Below(40);
    if (r < 9) return kMax + 1 + Below(20);
    return Below(300);
  }
  u32 Length() {
    const unsigned r = Below(100);
    if (r < 4) return 0xFFFFFFFFu;
    if (r < 6) return kMax;
    return Below(61);
  }
  u32 Slot() { return kSlots[Below(5)]; }
  u32 VideoMask() { return Below(16); }  // bit 3 names a channel never used
  u32 AudioMask() { return Below(8); }   // bit 2 likewise
  u32 Flags() {
    static const u32 kFlags[] = {kInsert,
                                 kInsert | kRipple,
                                 kErase,
                                 kErase | kRipple,
                                 kDelete,
                                 kDelete | kRipple,
                                 0,
                                 kRipple,
                                 kInsert | kDelete | kRipple,
                                 TCS_EDIT_KIND_MASK};
    return kFlags[Below(10)];
  }

  MClip Proto() {
    MClip c{};
    c.id = ++ids_;
    c.start = Frame();
    c.length = Length();
    c.srcIn = Below(200);
    c.srcOut = c.srcIn + c.length;
    return c;
  }
  static CClip ToClip(const MClip& m) {
    CClip c = makeClip(m.id, m.start, m.length, m.srcIn);
    c.srcOut = m.srcOut;
    return c;
  }
  void Say(const std::string& s) { last_ = s; }
  static std::string Range(const MClip& m) {
    return std::to_string(m.start) + "," + std::to_string(m.length);
  }

  void Lay() {
    const MClip m = Proto();
    const u32 channel = Below(20) == 0 ? TCS_MAX_CHANNELS + Below(4) : Slot();
    Say("lay " + Range(m) + " on " + std::to_string(channel));
    CClip c = ToClip(m);
    rs_.space.AddClip(0, &c, channel);
    model_.addClip(m, channel);
  }
  void RippleLay() {
    const MClip m = Proto();
    const u32 slot = Slot();
    Say("ripple lay " + Range(m) + " on " + std::to_string(slot));
    CClip c = ToClip(m);
    {
      // Goes beneath the public AddClip to reach the ripple flag, so it takes the lock and creates
      // the lookup itself. A refused add creates none, as in the model.
      CriticalSectionLock guard(&rs_.space.lock);
      if (CClip* copy = rs_.space.__AddClipToList(0, &c, slot)) {
        if (!rs_.space.lookups[slot]) rs_.space.lookups[slot] = new CTCLookup(&rs_.space);
        rs_.space.lookups[slot]->AddClip(copy, kRipple);
      }
    }
    model_.rippleLay(m, slot);
  }
  void Modify() {
    const u32 in = Frame();
    u32 out = in + Below(80);
    // An out-point at or before in, or one wrapped below 0, is reported on both sides and edits
    // nothing.
    if (Below(10) == 0) out = in - Below(30);
    const u32 vm = VideoMask(), am = AudioMask(), flags = Flags();
    Say("modify " + std::to_string(in) + ".." + std::to_string(out) + " masks " +
        std::to_string(vm) + "/" + std::to_string(am) + " flags " + std::to_string(flags >> 20));
    rs_.space.ModifyRange(in, out, vm, am, flags);
    model_.modifyMasks(in, out, vm, am, flags);
  }
  // A start that some range of a used slot has, mostly.
  u32 SomeStart(u32* srcIn) {
    *srcIn = Below(200);
    const u32 slot = Slot();
    const auto it = model_.lookups.find(slot);
    // One pick in five ignores the ranges, so starts that no range has are tried as well; srcIn is
    // then just a random number.
    if (Below(5) == 0 || it == model_.lookups.end() || it->second.empty()) return Frame();
    const MEntry& e = it->second[Below(unsigned(it->second.size()))];
    *srcIn = model_.clip(e.key).srcIn;
    return e.start;
  }
  void Trim() {
    u32 srcIn = 0;
    const u32 start = SomeStart(&srcIn);
    const int doShift = int(Below(2));
    u32 newIn, newOut;
    if (doShift) {
      u32 ignored;
      newIn = Below(4) == 0 ? SomeStart(&ignored) : Frame();
      newOut = Below(1000);
    } else {
      newIn = srcIn + Below(61) - 30;  // may move the start before frame 0
      newOut = Below(8) == 0 ? newIn - Below(20) : newIn + Below(61);
      if (Below(20) == 0) {
        // In-points near 2^32 make start + newIn overflow 32 bits, which the 64-bit sum in the
        // model's trim allows for.
        newIn = 0xFFFFFF00u + Below(200);
        newOut = newIn + 10;
      }
    }
    const u32 vm = VideoMask(), am = AudioMask();
    Say(std::string(doShift ? "shift " : "trim ") + std::to_string(start) + " to " +
        std::to_string(newIn) + "," + std::to_string(newOut) + " masks " + std::to_string(vm) +
        "/" + std::to_string(am));
    rs_.space.TrimRange(start, newIn, newOut, vm, am, doShift);
    model_.trimMasks(start, newIn, newOut, vm, am, doShift);
  }
  void InsertFile() {
    MClip m = Proto();
    if (m.length > 1000) m.length = Below(40);
    // Kept to the channels in kSlots, as a clip is laid on each channel named, even one with no
    // lookup yet.
    const u32 vm = VideoMask() & 0x7, am = AudioMask() & 0x3;
    const u32 flags = Below(2) ? 0 : (Below(4) ? kInsert | kRipple : Flags());
    Say("insert file " + Range(m) + " masks " + std::to_string(vm) + "/" + std::to_string(am) +
        " flags " + std::to_string(flags >> 20));
    CClip c = ToClip(m);
    c.videoMask = vm;
    c.audioMask = am;
    rs_.space.InsertFile(flags, &c);
    model_.insertFile(flags, m, vm, am);
  }
  void DeleteClip() {
    static const u32 kFlags[] = {0, kRipple, kErase, kInsert, kInsert | kErase, kDelete};
    const u32 flags = kFlags[Below(6)];
    if (model_.clips.empty() || Below(20) == 0) {
      // The model is not told of this call: a channel out of range must leave the library
      // unchanged.
      CClip outside = makeClip(999, Frame(), 10, 0);
      outside.channel = TCS_MAX_CHANNELS + Below(3);
      Say("delete an unlisted clip");
      rs_.space.DeleteClip(&outside, flags);
      return;
    }
    const unsigned index = Below(unsigned(model_.clips.size()));
    CClip* c = rs_.space.clipHead;
    for (unsigned k = 0; k < index && c; ++k) c = c->next;
    if (!c) return;  // the comparison reports the list mismatch
    const MClip m = model_.clips[index];
    Say("delete clip " + std::to_string(m.id) + " (" + Range(m) + ") flags " +
        std::to_string(flags >> 20));
    rs_.space.DeleteClip(c, flags);
    model_.deleteClip(m.key, flags);
  }
  void Rebuild() {
    Say("rebuild");
    rs_.space.RebuildLookup();
    model_.rebuild();
  }

  std::mt19937 rng_;
  unsigned seed_;
  uint64_t ids_ = 0;
  std::string last_;
  // Declared before the space, so it is in place when the space is built and until it is gone.
  ErrorCapture errors_;
  RecordingSpace rs_;
  Model model_;
};

class ModelTest : public testing::TestWithParam<unsigned> {};

TEST_P(ModelTest, LibraryAgreesWithTheModelAfterEveryOperation) {
  Driver driver(GetParam());
  for (int op = 0; op < 3000; ++op) {
    const std::string fault = driver.Step(op);
    ASSERT_EQ(fault, "");
  }
}

// Every entry of every slot with every field of its clip: two timelines are
// the same exactly when their texts are (the clip list's order aside).
std::string timelineText(const CTimeCodeSpace& space) {
  // A null string prints as - and an empty one as '', so an edit that turns one into the other is
  // seen.
  auto text = [](const char* t) { return t ? std::string("'") + t + "'" : std::string("-"); };
  std::ostringstream out;
  for (u32 slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    const CTCLookup* lookup = space.lookups[slot];
    // A lookup that exists but is empty prints like none at all, so an undo may leave one behind.
    if (!lookup || lookup->entries.empty()) continue;
    out << slot << ":";
    for (const CPlayClip& e : lookup->entries) {
      out << " [" << e.start << "+" << e.length << " " << e.effectType << "/" << e.effectDuration
          << e.effectName;
      if (const CClip* c = e.clip)
        out << " " << c->id << "@" << c->channel << " " << c->start << "+" << c->length << " "
            << c->srcIn << "-" << c->srcOut << " " << c->srcFirst << "," << c->srcLast << " "
            << c->videoMask << "/" << c->audioMask << text(c->nameText) << text(c->reel)
            << text(c->clipName) << text(c->comment) << c->effectType << "/" << c->effectDuration
            << c->effectName;
      out << "]";
    }
    out << "\n";
  }
  return out.str();
}

// The lines (slots) in which two timeline texts differ, for messages.
std::string differingLines(const std::string& got, const std::string& want) {
  std::istringstream a(got), b(want);
  std::string la, lb, out;
  while (true) {
    const bool moreA = bool(std::getline(a, la)), moreB = bool(std::getline(b, lb));
    if (!moreA && !moreB) break;
    // Lines are paired by position, so a slot present in one text alone makes the lines after it
    // differ as well.
    if (la != lb) out += "\n  got:  " + la + "\n  want: " + lb;
    if (!moreA) la.clear();
    if (!moreB) lb.clear();
  }
  return out;
}

// The editing layer on the model's timelines (overlapping entries, open
// lengths, frames at the end of the range, refused adds): every edit it
// keeps is undone to exactly the timeline before and redone to the one
// after, and every edit it refuses changes nothing.
TEST_P(ModelTest, EditingLayerUndoRestoresTheModelsTimelinesExactly) {
  Driver driver(GetParam());
  // Builds an irregular timeline. From here on the model is no longer told of the edits and Step
  // must not be called again; only the texts are compared.
  for (int op = 0; op < 400; ++op) ASSERT_EQ(driver.Step(op), "");
  CTimeCodeSpace& space = driver.Space();
  CSpaceEditor editor(&space);
  unsigned kept = 0;
  for (int n = 0; n < 300; ++n) {
    TCSEDIT e;
    tcsInitEdit(&e);
    e.verb = 1 + driver.Pick(11);
    e.at = driver.AnyFrame();
    e.to = driver.Pick(3) ? e.at + driver.Pick(60) : driver.AnyFrame();
    e.frames = int(driver.Pick(41)) - 20;
    e.srcIn = driver.Pick(200);
    // The out-point is at least one frame past the in-point, while to may lie before at and frames
    // may be negative.
    e.srcOut = e.srcIn + 1 + driver.Pick(40);
    e.reel = "NEW";
    if (e.verb == TCS_VERB_TRIM_IN || e.verb == TCS_VERB_TRIM_OUT)
      if (driver.Pick(2)) e.flags |= TCS_EDITF_RIPPLE;
    if (e.verb == TCS_VERB_MOVE && driver.Pick(2)) e.flags |= TCS_EDITF_OVERWRITE;
    if (driver.Pick(2)) {
      const u32 slot = driver.AnySlot();
      e.flags |= TCS_EDITF_CHANNELS;
      if (slot < 32)
        e.videoMask = 1u << slot;
      else
        e.audioMask = 1u << (slot - 32);
    }
    const std::string before = timelineText(space);
    const CEditResult r = editor.Edit(e);
    const std::string after = timelineText(space);
    if (r.result != 0) {
      // Compared inside ASSERT_TRUE so that a failure prints the differing lines and not both
      // whole texts.
      ASSERT_TRUE(after == before) << "edit " << n << " (" << r.edit << ") refused: " << r.message
                                   << differingLines(after, before);
      continue;
    }
    ++kept;
    const CEditResult undone = editor.Undo();
    if (undone.result == TCSERR_ADD_REFUSED) {  // the host refused a clip: nothing changed
      // An undo may have to add clips, and the driver's refusals still apply. The edit then stays
      // in force; clearing the history starts the next turn afresh.
      ASSERT_EQ(timelineText(space), after);
      editor.ClearHistory();
      continue;
    }
    ASSERT_EQ(undone.result, 0u) << undone.message;
    ASSERT_TRUE(timelineText(space) == before)
        << "undo of edit " << n << ": " << r.edit << differingLines(timelineText(space), before);
    const CEditResult redone = editor.Redo();
    if (redone.result == TCSERR_ADD_REFUSED) {
      ASSERT_EQ(timelineText(space), before);
      editor.ClearHistory();
      continue;
    }
    ASSERT_EQ(redone.result, 0u) << redone.message;
    ASSERT_TRUE(timelineText(space) == after)
        << "redo of edit " << n << ": " << r.edit << differingLines(timelineText(space), after);
  }
  // Guards against a run in which nearly everything is refused and undo is hardly tried.
  EXPECT_GT(kept, 10u);  // the model's timelines refuse many edits (overlaps)
}

INSTANTIATE_TEST_SUITE_P(Seeds, ModelTest, testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
