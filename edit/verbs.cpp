// The editing verbs, each a short composition of the space's own edits
// (ModifyRange, AddClip) made under one hold of the space's lock, then
// checked and reported from the journal's windows, kept in the history or
// taken back.
#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>

#include "api/walk_rule.h"
#include "edit/analysis.h"
#include "edit/editor.h"
#include "edit/journal.h"
#include "platform/platform.h"
#include "space/call_scope.h"
#include "space/edit_gate.h"
#include "space/space_internal.h"

namespace {

// The add notification refused a clip the verb lays.
struct AddRefused {};

constexpr unsigned kVideoWalk = 4, kAudioWalk = 16;

std::vector<unsigned> allWalkSlots() { return {kWalkSlots.begin(), kWalkSlots.end()}; }

// "V1,V2,A1-A4": runs of three or more as ranges, within their kind.
std::string slotList(std::vector<unsigned> slots) {
  std::sort(slots.begin(), slots.end());
  std::string text;
  for (size_t i = 0; i < slots.size(); ++i) {
    size_t last = i;
    while (last + 1 < slots.size() && slots[last + 1] == slots[last] + 1 &&
           (slots[last + 1] < kAudioSlotBase) == (slots[i] < kAudioSlotBase))
      ++last;
    if (!text.empty()) text += ',';
    text += slotName(slots[i]);
    if (last >= i + 2) {
      text += '-' + slotName(slots[last]);
      i = last;
    }
  }
  return text;
}

unsigned endOf(const CClip& c) { return c.start + c.length; }

// ---- The space as the verbs use it ----------------------------------------------------

class Timeline {
 public:
  Timeline(CTimeCodeSpace& space, EditJournal& journal, const TextMode& text)
      : space_(space), journal_(journal), text_(text) {}

  const TextMode& text() const { return text_; }
  CTimeCodeSpace& space() { return space_; }

  struct Found {
    CClip clip;
    const CClip* live;
  };
  // A copy of the clip that covers `frame` on `slot`.
  std::optional<Found> clipAt(unsigned slot, unsigned frame) const {
    const CTCLookup* lookup = space_.lookups[slot];
    if (!lookup) return std::nullopt;
    const auto it = lookup->find(frame);
    if (it == lookup->entries.end() || !it->clip) return std::nullopt;
    const CClip* c = it->clip;
    if (frame < c->start || frame - c->start >= c->length) return std::nullopt;
    return Found{CClip(*c), c};
  }
  std::optional<Found> clipStartingAt(unsigned slot, unsigned frame) const {
    std::optional<Found> c = clipAt(slot, frame);
    return c && c->clip.start == frame ? std::move(c) : std::nullopt;
  }
  std::optional<Found> clipEndingAt(unsigned slot, unsigned frame) const {
    if (frame == 0) return std::nullopt;
    std::optional<Found> c = clipAt(slot, frame - 1);
    return c && endOf(c->clip) == frame ? std::move(c) : std::nullopt;
  }

  // Lays `clip` on `slot` by overwrite; it continues `origin` (null for new
  // material). The space would cut a clip at the end of the timeline; the
  // edit is refused instead.
  void lay(CClip clip, unsigned slot, const CClip* origin) {
    if (uint64_t{clip.start} + clip.length > TCS_TC_MAX)
      throw EditRefused{"would put " + quotedName(clip.nameText) + " on " + slotName(slot) +
                        " past the end of the timeline (" + text_.frame(TCS_TC_MAX) + ")"};
    clip.srcOut = clip.srcIn + clip.length;
    clip.srcFirst = clip.srcIn;
    clip.srcLast = clip.srcOut - 1;
    journal_.touch(slot, clip.start, uint64_t{clip.start} + clip.length);
    const CClip* copy = space_.AddClip(0, &clip, slot);
    if (!copy) throw AddRefused{};
    if (origin) journal_.noteOrigin(copy, origin);
  }

  // Blanks IN..OUT, leaving a gap.
  void lift(unsigned in, unsigned out, const std::vector<unsigned>& slots) {
    for (unsigned s : slots) journal_.touch(s, in, out);
    modify(in, out, slots, TCS_EDIT_ERASE);
  }
  // Blanks IN..OUT and moves everything after it up by OUT - IN.
  void extract(unsigned in, unsigned out, const std::vector<unsigned>& slots) {
    for (unsigned s : slots) journal_.touch(s, in, kOpenEnd);
    modify(in, out, slots, TCS_EDIT_DELETE | TCS_EDIT_RIPPLE);
  }
  // Moves every clip that starts at or after `from` on `slots` later by
  // `by` frames. The space's ripple insert opens one frame more than its
  // stretch; one frame is opened as two, then one taken out again.
  void pushLater(unsigned from, unsigned by, const std::vector<unsigned>& slots) {
    if (by == 0 || slots.empty()) return;
    for (unsigned s : slots) {
      const CTCLookup* lookup = space_.lookups[s];
      if (!lookup || lookup->entries.empty()) continue;
      const CPlayClip& last = *lookup->entries.rbegin();
      const uint64_t end = uint64_t{last.start} + last.length;
      if (end > from && end + by > TCS_TC_MAX)
        throw EditRefused{"would push " + quotedName(last.clip ? last.clip->nameText : nullptr) +
                          " on " + slotName(s) + " past the end of the timeline (" +
                          text_.frame(TCS_TC_MAX) + ")"};
    }
    for (unsigned s : slots) journal_.touch(s, from, kOpenEnd);
    if (by >= 2) {
      modify(from, from + by - 1, slots, TCS_EDIT_INSERT | TCS_EDIT_RIPPLE);
    } else {
      modify(from, from + 1, slots, TCS_EDIT_INSERT | TCS_EDIT_RIPPLE);
      modify(from, from + 1, slots, TCS_EDIT_DELETE | TCS_EDIT_RIPPLE);
    }
  }
  // Cuts the clip under `at` on `slot` in two there; its tail piece carries
  // no transition.
  void split(unsigned slot, unsigned at) {
    std::optional<Found> c = clipAt(slot, at);
    if (!c || c->clip.start == at) return;
    CClip tail(c->clip);
    tail.srcIn += at - c->clip.start;
    tail.length = endOf(c->clip) - at;
    tail.start = at;
    tail.effectType = 0;
    tail.effectDuration = 0;
    tail.effectName[0] = '\0';
    lay(tail, slot, c->live);
  }
  // Opens `by` frames of gap at `at` on `slots`, splitting a clip there.
  void gap(unsigned at, unsigned by, const std::vector<unsigned>& slots) {
    for (unsigned s : slots) split(s, at);
    pushLater(at, by, slots);
  }

 private:
  void modify(unsigned in, unsigned out, const std::vector<unsigned>& slots, unsigned flags) {
    unsigned video = 0, audio = 0;
    for (unsigned s : slots) {
      if (s < kAudioSlotBase)
        video |= 1u << s;
      else
        audio |= 1u << (s - kAudioSlotBase);
    }
    if (space_.ModifyRange(in, out, video, audio, flags) != 0)
      throw EditRefused{"the stretch " + text_.frame(in) + " to " + text_.frame(out) +
                        " is too long"};
  }

  CTimeCodeSpace& space_;
  EditJournal& journal_;
  const TextMode& text_;
};

// ---- The verbs ----------------------------------------------------------------------

struct VerbInfo {
  unsigned verb;
  const char* name;
  const char* noun;  // in "nothing to <noun>"
};

constexpr VerbInfo kVerbs[] = {
    {TCS_VERB_LIFT, "lift", "lift"},         {TCS_VERB_EXTRACT, "extract", "extract"},
    {TCS_VERB_GAP, "gap", "open"},           {TCS_VERB_OVERWRITE, "overwrite", "overwrite"},
    {TCS_VERB_SPLICE, "splice", "splice"},   {TCS_VERB_TRIM_IN, "trim-in", "trim"},
    {TCS_VERB_TRIM_OUT, "trim-out", "trim"}, {TCS_VERB_ROLL, "roll", "roll"},
    {TCS_VERB_SLIP, "slip", "slip"},         {TCS_VERB_SLIDE, "slide", "slide"},
    {TCS_VERB_MOVE, "move", "move"},
};

const VerbInfo* verbInfo(unsigned verb) {
  for (const VerbInfo& v : kVerbs)
    if (v.verb == verb) return &v;
  return nullptr;
}

bool namesClip(unsigned verb) {
  return verb == TCS_VERB_TRIM_IN || verb == TCS_VERB_TRIM_OUT || verb == TCS_VERB_ROLL ||
         verb == TCS_VERB_SLIP || verb == TCS_VERB_SLIDE || verb == TCS_VERB_MOVE;
}

// The arguments of one edit and the calls it makes.
struct EditContext {
  Timeline& tl;
  const TCSEDIT& edit;
  const VerbInfo& verb;
  std::vector<unsigned> named;      // the channels the verb works on
  std::vector<unsigned> followers;  // channels that only follow a ripple
  Plan& plan;

  bool ripple() const { return (edit.flags & TCS_EDITF_RIPPLE) != 0; }
  std::string frame(unsigned f) const { return tl.text().frame(f); }

  // A record frame argument; refused past the end of the timeline.
  unsigned recordFrame(unsigned f, const char* what) const {
    if (f > TCS_TC_MAX)
      throw EditRefused{std::string(what) + " " + frame(f) +
                        " lies past the end of the timeline (" + frame(TCS_TC_MAX) + ")"};
    return f;
  }
  unsigned at(const char* what = "AT") const { return recordFrame(edit.at, what); }
  unsigned to(const char* what) const { return recordFrame(edit.to, what); }
  Span stretch() const {
    const unsigned in = at("IN"), out = to("OUT");
    if (out <= in) throw EditBadArgument{std::string(verb.name) + ": OUT must lie after IN"};
    return {in, out};
  }

  // The clip under `at` on every named channel that has one; refused when
  // none has.
  std::vector<std::pair<unsigned, Timeline::Found>> clipsUnder(unsigned atFrame) const {
    std::vector<std::pair<unsigned, Timeline::Found>> found;
    for (unsigned s : named)
      if (std::optional<Timeline::Found> c = tl.clipAt(s, atFrame)) found.emplace_back(s, *c);
    if (found.empty())
      throw EditRefused{std::string("nothing to ") + verb.noun + ": no clip under " +
                        frame(atFrame) + " on " + slotList(named)};
    return found;
  }

  // A clip of new material: SRCIN..SRCOUT of REEL, laid at AT.
  CClip newClip() const {
    if (edit.srcOut <= edit.srcIn)
      throw EditBadArgument{std::string(verb.name) + ": SRCOUT must lie after SRCIN"};
    CClip clip;
    clip.start = at();
    clip.length = edit.srcOut - edit.srcIn;
    clip.srcIn = edit.srcIn;
    clip.SetReel(edit.reel);
    if (edit.name && *edit.name) clip.SetName(edit.name);
    return clip;
  }
};

// A copy of `c` over record frames from..to, its source following the
// record: the frame at c.start keeps showing c.srcIn.
CClip recut(const CClip& c, unsigned from, unsigned to) {
  CClip r(c);
  r.srcIn = c.srcIn + (from - c.start);
  r.start = from;
  r.length = to - from;
  return r;
}

// Refuses when showing `earlier` frames more of the head of `c` would reach
// before source frame 0.
void requireSourceBefore(const EditContext& e, const CClip& c, unsigned earlier, unsigned slot) {
  if (c.srcIn < earlier)
    throw EditRefused{"would show source frames before " + e.frame(0) + " in " +
                      quotedName(c.nameText) + " on " + slotName(slot) + " (its source in is " +
                      e.frame(c.srcIn) + ")"};
}

void lift(EditContext& e) {
  const auto [in, out] = e.stretch();
  e.tl.lift(in, out, e.named);
  for (unsigned s : e.named) e.plan.allow(s, in, out);
}

void extract(EditContext& e) {
  const auto [in, out] = e.stretch();
  e.tl.extract(in, out, e.named);
  for (unsigned s : e.named) e.plan.allow(s, in, out);
}

void gap(EditContext& e) {
  const auto [in, out] = e.stretch();
  e.tl.gap(in, out - in, e.named);
}

void overwrite(EditContext& e) {
  const CClip clip = e.newClip();
  for (unsigned s : e.named) {
    e.tl.lay(clip, s, nullptr);
    e.plan.allow(s, clip.start, endOf(clip));
  }
}

void splice(EditContext& e) {
  const CClip clip = e.newClip();
  std::vector<unsigned> moving = e.named;
  moving.insert(moving.end(), e.followers.begin(), e.followers.end());
  e.tl.gap(clip.start, clip.length, moving);
  for (unsigned s : e.named) e.tl.lay(clip, s, nullptr);
}

// The channels that only follow a ripple trim of the clip start..end:
// taking `less` frames out before `end` or opening `more` frames at `end`.
void followTrim(EditContext& e, unsigned end, unsigned less, unsigned more) {
  if (!e.ripple() || e.followers.empty()) return;
  if (less) {
    e.tl.extract(end - less, end, e.followers);
    for (unsigned s : e.followers) e.plan.allow(s, end - less, end);
  } else if (more) {
    e.tl.gap(end, more, e.followers);
  }
}

void trimIn(EditContext& e) {
  const unsigned atFrame = e.at(), newIn = e.to("NEWIN");
  const auto under = e.clipsUnder(atFrame);
  const CClip first = under.front().second.clip;
  for (const auto& [slot, found] : under) {
    const CClip& c = found.clip;
    const unsigned s = c.start, end = endOf(c);
    if (newIn >= end)
      throw EditRefused{"trim-in to " + e.frame(newIn) + " would leave nothing of " +
                        quotedName(c.nameText) + " on " + slotName(slot) + " (it ends at " +
                        e.frame(end) + ")"};
    if (newIn == s) continue;
    if (newIn > s) {
      // The head loses frames; with ripple the rest moves up to the clip's start.
      if (e.ripple())
        e.tl.extract(s, newIn, {slot});
      else
        e.tl.lift(s, newIn, {slot});
      e.plan.allow(slot, s, newIn);
      continue;
    }
    const unsigned more = s - newIn;
    requireSourceBefore(e, c, more, slot);
    CClip longer(c);
    longer.srcIn -= more;
    longer.length += more;
    if (e.ripple()) {
      e.tl.pushLater(end, more, {slot});  // the clip keeps its start
    } else {
      longer.start = newIn;
      e.plan.hint = "; give --ripple to push later material along";
    }
    e.tl.lay(longer, slot, found.live);
  }
  if (newIn > first.start && newIn < endOf(first))
    followTrim(e, newIn, newIn - first.start, 0);
  else if (newIn < first.start)
    followTrim(e, endOf(first), 0, first.start - newIn);
}

void trimOut(EditContext& e) {
  const unsigned atFrame = e.at(), newOut = e.to("NEWOUT");
  const auto under = e.clipsUnder(atFrame);
  const CClip first = under.front().second.clip;
  for (const auto& [slot, found] : under) {
    const CClip& c = found.clip;
    const unsigned s = c.start, end = endOf(c);
    if (newOut <= s)
      throw EditRefused{"trim-out to " + e.frame(newOut) + " would leave nothing of " +
                        quotedName(c.nameText) + " on " + slotName(slot) + " (it starts at " +
                        e.frame(s) + ")"};
    if (newOut == end) continue;
    if (newOut < end) {
      if (e.ripple())
        e.tl.extract(newOut, end, {slot});
      else
        e.tl.lift(newOut, end, {slot});
      e.plan.allow(slot, newOut, end);
      continue;
    }
    if (e.ripple())
      e.tl.pushLater(end, newOut - end, {slot});
    else
      e.plan.hint = "; give --ripple to push later material along";
    e.tl.lay(recut(c, s, newOut), slot, found.live);
  }
  const unsigned end = endOf(first);
  if (newOut < end && newOut > first.start)
    followTrim(e, end, end - newOut, 0);
  else if (newOut > end)
    followTrim(e, end, 0, newOut - end);
}

// The cut at `at` on `slot` (AT is the first frame after it or the last
// before it): the clips before and after it and the cut's frame.
struct Cut {
  unsigned frame;
  Timeline::Found before, after;
};
std::optional<Cut> cutAt(const Timeline& tl, unsigned slot, unsigned at) {
  for (unsigned cut : {at, at + 1}) {
    std::optional<Timeline::Found> before = tl.clipEndingAt(slot, cut),
                                   after = tl.clipStartingAt(slot, cut);
    if (before && after) return Cut{cut, std::move(*before), std::move(*after)};
  }
  return std::nullopt;
}

void roll(EditContext& e) {
  const unsigned atFrame = e.at(), newCut = e.to("NEWCUT");
  bool any = false;
  for (unsigned slot : e.named) {
    std::optional<Cut> found = cutAt(e.tl, slot, atFrame);
    if (!found) continue;
    any = true;
    const unsigned cut = found->frame;
    const CClip& before = found->before.clip;
    const CClip& after = found->after.clip;
    if (newCut <= before.start || newCut >= endOf(after))
      throw EditRefused{"roll to " + e.frame(newCut) + " goes past " +
                        (newCut <= before.start ? "the start of " + quotedName(before.nameText)
                                                : "the end of " + quotedName(after.nameText)) +
                        " on " + slotName(slot)};
    if (newCut > cut) {
      e.tl.lay(recut(before, before.start, newCut), slot, found->before.live);
      e.plan.allow(slot, cut, newCut);
    } else if (newCut < cut) {
      requireSourceBefore(e, after, cut - newCut, slot);
      CClip earlier(after);
      earlier.srcIn -= cut - newCut;
      earlier.start = newCut;
      earlier.length += cut - newCut;
      e.tl.lay(earlier, slot, found->after.live);
      e.plan.allow(slot, newCut, cut);
    }
  }
  if (!any)
    throw EditRefused{"nothing to roll: no cut between two touching clips at " + e.frame(atFrame) +
                      " on " + slotList(e.named)};
}

void slip(EditContext& e) {
  const unsigned atFrame = e.at();
  const long long by = e.edit.frames;
  for (const auto& [slot, found] : e.clipsUnder(atFrame)) {
    const CClip& c = found.clip;
    if (by < 0) requireSourceBefore(e, c, static_cast<unsigned>(-by), slot);
    CClip slipped(c);
    slipped.srcIn = static_cast<unsigned>(c.srcIn + by);
    e.tl.lay(slipped, slot, found.live);
    e.plan.allow(slot, c.start, endOf(c));
  }
}

void slide(EditContext& e) {
  const unsigned atFrame = e.at();
  const long long by = e.edit.frames;
  for (const auto& [slot, found] : e.clipsUnder(atFrame)) {
    if (by == 0) continue;
    const CClip& c = found.clip;
    const unsigned s = c.start, end = endOf(c);
    const std::optional<Timeline::Found> prev = e.tl.clipEndingAt(slot, s),
                                         next = e.tl.clipStartingAt(slot, end);
    if (by > 0) {
      const unsigned d = static_cast<unsigned>(by);
      if (next && end + d >= endOf(next->clip))
        throw EditRefused{"slide by +" + std::to_string(d) + " goes past the end of " +
                          quotedName(next->clip.nameText) + " on " + slotName(slot)};
      CClip moved(c);
      moved.start = s + d;
      e.tl.lay(moved, slot, found.live);  // over its own tail and the next clip's head
      if (prev)
        e.tl.lay(recut(prev->clip, prev->clip.start, s + d), slot, prev->live);
      else
        e.tl.lift(s, s + d, {slot});
      if (next) e.plan.allow(slot, end, end + d);
    } else {
      const unsigned d = static_cast<unsigned>(-by);
      if (s < d)
        throw EditRefused{"would slide " + quotedName(c.nameText) +
                          " before the first frame of the timeline"};
      if (prev && s - d <= prev->clip.start)
        throw EditRefused{"slide by -" + std::to_string(d) + " goes past the start of " +
                          quotedName(prev->clip.nameText) + " on " + slotName(slot)};
      if (next) requireSourceBefore(e, next->clip, d, slot);
      CClip moved(c);
      moved.start = s - d;
      e.tl.lay(moved, slot, found.live);  // over the previous clip's tail and its own head
      if (next) {
        CClip earlier(next->clip);
        earlier.srcIn -= d;
        earlier.start -= d;
        earlier.length += d;
        e.tl.lay(earlier, slot, next->live);
      } else {
        e.tl.lift(end - d, end, {slot});
      }
      if (prev) e.plan.allow(slot, s - d, s);
    }
  }
}

void move(EditContext& e) {
  const unsigned atFrame = e.at(), newStart = e.to("NEWSTART");
  const bool over = (e.edit.flags & TCS_EDITF_OVERWRITE) != 0;
  for (const auto& [slot, found] : e.clipsUnder(atFrame)) {
    const CClip& c = found.clip;
    if (newStart == c.start) continue;
    e.tl.lift(c.start, endOf(c), {slot});
    CClip moved(c);
    moved.start = newStart;
    e.tl.lay(moved, slot, found.live);
    if (over) e.plan.allow(slot, newStart, newStart + c.length);
  }
  if (!over) e.plan.hint = "; give --overwrite to lay it over what is there";
}

void runVerb(EditContext& e) {
  switch (e.edit.verb) {
    case TCS_VERB_LIFT: return lift(e);
    case TCS_VERB_EXTRACT: return extract(e);
    case TCS_VERB_GAP: return gap(e);
    case TCS_VERB_OVERWRITE: return overwrite(e);
    case TCS_VERB_SPLICE: return splice(e);
    case TCS_VERB_TRIM_IN: return trimIn(e);
    case TCS_VERB_TRIM_OUT: return trimOut(e);
    case TCS_VERB_ROLL: return roll(e);
    case TCS_VERB_SLIP: return slip(e);
    case TCS_VERB_SLIDE: return slide(e);
    case TCS_VERB_MOVE: return move(e);
  }
}

// ---- Channels ---------------------------------------------------------------------

std::vector<unsigned> slotsOfMasks(unsigned video, unsigned audio) {
  if (video >> kVideoWalk || audio >> kAudioWalk)
    throw EditBadArgument{"the edit names channels outside V1-V4 and A1-A16"};
  std::vector<unsigned> slots;
  for (unsigned k = 0; k < kVideoWalk; ++k)
    if (video >> k & 1) slots.push_back(k);
  for (unsigned k = 0; k < kAudioWalk; ++k)
    if (audio >> k & 1) slots.push_back(kAudioSlotBase + k);
  if (slots.empty()) throw EditBadArgument{"the edit names no channel"};
  return slots;
}

// The walk channels whose clip starting at `start` the walk describes
// together with `clip`.
std::vector<unsigned> eventSlots(const CTimeCodeSpace& space, const CClip& clip) {
  std::vector<unsigned> slots;
  for (unsigned s : kWalkSlots) {
    const CTCLookup* lookup = space.lookups[s];
    if (!lookup) continue;
    const auto it = lookup->entries.find(clip.start);
    if (it != lookup->entries.end() && it->clip && it->clip->start == clip.start &&
        describedTogether(*it->clip, clip))
      slots.push_back(s);
  }
  return slots;
}

// The channels a verb that names a clip works on by default: those of the
// event of the clip under AT on the first walk channel that has one.
std::vector<unsigned> clipEventSlots(const Timeline& tl, const TCSEDIT& edit, const VerbInfo& verb,
                                     const TextMode& text) {
  const unsigned at = std::min<unsigned>(edit.at, TCS_TC_MAX);
  CTimeCodeSpace& space = const_cast<Timeline&>(tl).space();
  for (unsigned s : kWalkSlots) {
    if (edit.verb == TCS_VERB_ROLL) {
      const std::optional<Cut> cut = cutAt(tl, s, at);
      if (!cut) continue;
      // Both clips of the cut must belong to the channel's events.
      std::vector<unsigned> before = eventSlots(space, cut->before.clip),
                            after = eventSlots(space, cut->after.clip), both;
      std::set_intersection(before.begin(), before.end(), after.begin(), after.end(),
                            std::back_inserter(both));
      return both;
    }
    if (std::optional<Timeline::Found> c = tl.clipAt(s, at)) return eventSlots(space, c->clip);
  }
  if (edit.verb == TCS_VERB_ROLL)
    throw EditRefused{"nothing to roll: no cut between two touching clips at " + text.frame(at) +
                      " on any channel"};
  throw EditRefused{std::string("nothing to ") + verb.noun + ": no clip under " + text.frame(at) +
                    " on any channel"};
}

std::vector<unsigned> othersThan(const std::vector<unsigned>& named) {
  std::vector<unsigned> rest;
  for (unsigned s : kWalkSlots)
    if (std::find(named.begin(), named.end(), s) == named.end()) rest.push_back(s);
  return rest;
}

// ---- Sync ---------------------------------------------------------------------------

// The lanes of events that the edit left at another sync than the rest of
// their event, as notes; folded when many events lose sync alike.
std::vector<std::string> syncNotes(CTimeCodeSpace& space, const EditJournal& journal,
                                   const std::vector<EditChange>& changes,
                                   const std::vector<unsigned>& named) {
  // The entry starting at `start` on `slot` before the edit.
  auto beforeAt = [&](unsigned slot, unsigned start) -> std::optional<SavedEntry> {
    const auto w = journal.windows().find(slot);
    if (w != journal.windows().end() && start >= w->second.from && start <= w->second.to) {
      const auto& list = w->second.before;
      const auto it = std::lower_bound(list.begin(), list.end(), start,
                                       [](const SavedEntry& e, unsigned f) { return e.start < f; });
      if (it != list.end() && it->start == start) return *it;
      return std::nullopt;
    }
    const CTCLookup* lookup = space.lookups[slot];
    if (!lookup) return std::nullopt;
    const auto it = lookup->entries.find(start);
    if (it == lookup->entries.end() || !it->clip) return std::nullopt;
    return SavedEntry::of(*it);
  };
  // How each changed clip's sync moved: head and tail, by (slot, start).
  std::map<std::pair<unsigned, unsigned>, std::pair<long long, long long>> moved;
  std::set<std::pair<unsigned, unsigned>> removed;
  for (const EditChange& c : changes) {
    if (c.before.empty()) continue;
    const EditPiece& b = c.before.front();
    const long long old = static_cast<long long>(b.start) - b.srcIn;
    if (c.after.empty()) {
      removed.insert({c.channel, b.start});
      continue;
    }
    const EditPiece& head = c.after.front();
    const EditPiece& tail = c.after.back();
    moved[{c.channel, b.start}] = {static_cast<long long>(head.start) - head.srcIn - old,
                                   static_cast<long long>(tail.start) - tail.srcIn - old};
  }
  struct Fold {
    unsigned count = 0;
    unsigned event = 0;
    std::string name;
  };
  std::map<std::tuple<std::string, std::string, long long>, Fold> folds;
  std::vector<std::tuple<std::string, std::string, long long>> order;
  std::set<std::pair<unsigned, unsigned>> seen;
  for (const EditChange& c : changes) {
    if (c.before.empty()) continue;
    const unsigned start = c.before.front().start;
    if (seen.count({c.channel, start})) continue;
    const std::optional<SavedEntry> subject = beforeAt(c.channel, start);
    if (!subject) continue;
    CClip probe;
    subject->clip.fill(probe);
    // The event's lanes and how far each one's sync moved.
    std::vector<std::pair<unsigned, std::pair<long long, long long>>> lanes;
    for (unsigned s : kWalkSlots) {
      const std::optional<SavedEntry> mate = s == c.channel ? subject : beforeAt(s, start);
      if (!mate) continue;
      CClip other;
      mate->clip.fill(other);
      if (!describedTogether(other, probe)) continue;
      seen.insert({s, start});
      if (removed.count({s, start})) continue;
      const auto m = moved.find({s, start});
      lanes.push_back({s, m == moved.end() ? std::pair<long long, long long>{0, 0} : m->second});
    }
    if (lanes.size() < 2) continue;
    // The edited lanes set the sync; the others that differ lose it.
    std::vector<unsigned> refs, lost;
    std::pair<long long, long long> ref{0, 0};
    bool haveRef = false;
    for (const auto& [s, d] : lanes)
      if (std::find(named.begin(), named.end(), s) != named.end()) {
        if (!haveRef) ref = d;
        haveRef = true;
        refs.push_back(s);
      }
    if (!haveRef) continue;
    long long by = 0;
    for (const auto& [s, d] : lanes) {
      if (std::find(refs.begin(), refs.end(), s) != refs.end()) continue;
      const long long diff =
          std::max(std::llabs(d.first - ref.first), std::llabs(d.second - ref.second));
      if (diff == 0) continue;
      lost.push_back(s);
      by = std::max(by, diff);
    }
    if (lost.empty()) continue;
    const auto key = std::make_tuple(slotList(lost), slotList(refs), by);
    Fold& f = folds[key];
    if (f.count++ == 0) {
      order.push_back(key);
      f.event = subject->clip.edlEvent;
      f.name = subject->clip.nameText ? *subject->clip.nameText : "";
    }
  }
  std::vector<std::string> notes;
  for (const auto& key : order) {
    const Fold& f = folds[key];
    const auto& [lostText, refText, by] = key;
    const std::string clip =
        (f.event ? "#" + std::to_string(f.event) + " " : "") + quotedName(f.name.c_str());
    const std::string which =
        f.count == 1 ? clip : std::to_string(f.count) + " events from " + clip + " on";
    notes.push_back(lostText + " of " + which + " lose sync with " + refText + " by " +
                    std::to_string(by) + (by == 1 ? " frame" : " frames"));
  }
  return notes;
}

// ---- The edit as text -------------------------------------------------------------

std::string signedText(long long n) { return (n > 0 ? "+" : "") + std::to_string(n); }

std::string quoteText(const char* text) {
  std::string q = "\"";
  for (const char* p = text; *p; ++p) {
    if (*p == '"' || *p == '\\') q += '\\';
    q += *p;
  }
  return q + "\"";
}

std::string editText(const TCSEDIT& edit, const VerbInfo& verb, const TextMode& text) {
  std::string s = verb.name;
  s += " " + text.frame(edit.at);
  switch (edit.verb) {
    case TCS_VERB_OVERWRITE:
    case TCS_VERB_SPLICE:
      s += std::string(" ") + (edit.reel ? edit.reel : "") + " " + text.frame(edit.srcIn) + " " +
           text.frame(edit.srcOut);
      if (edit.name && *edit.name) s += " --name " + quoteText(edit.name);
      break;
    case TCS_VERB_SLIP:
    case TCS_VERB_SLIDE: s += " " + signedText(edit.frames); break;
    default: s += " " + text.frame(edit.to);
  }
  if (edit.flags & TCS_EDITF_RIPPLE) s += " --ripple";
  if (edit.flags & TCS_EDITF_OVERWRITE) s += " --overwrite";
  if (edit.flags & TCS_EDITF_CHANNELS) {
    std::vector<unsigned> slots;
    for (unsigned k = 0; k < 32; ++k) {
      if (edit.videoMask >> k & 1) slots.push_back(k);
      if (edit.audioMask >> k & 1) slots.push_back(kAudioSlotBase + k);
    }
    s += " --channels " + slotList(slots);
  }
  return s;
}

void checkArguments(const TCSEDIT& edit, const VerbInfo& verb) {
  const bool trim = edit.verb == TCS_VERB_TRIM_IN || edit.verb == TCS_VERB_TRIM_OUT;
  if ((edit.flags & TCS_EDITF_RIPPLE) && !trim)
    throw EditBadArgument{std::string("ripple goes with trim-in and trim-out, not ") + verb.name +
                          " (extract, gap and splice always ripple)"};
  if ((edit.flags & TCS_EDITF_OVERWRITE) && edit.verb != TCS_VERB_MOVE)
    throw EditBadArgument{"overwrite goes with move"};
  const bool lays = edit.verb == TCS_VERB_OVERWRITE || edit.verb == TCS_VERB_SPLICE;
  if (edit.name && *edit.name && !lays)
    throw EditBadArgument{"a name goes with overwrite and splice"};
  if (lays && (!edit.reel || !*edit.reel))
    throw EditBadArgument{std::string(verb.name) + ": give the reel of the new material"};
  constexpr unsigned kKnownFlags = TCS_EDITF_CHANNELS | TCS_EDITF_RIPPLE | TCS_EDITF_OVERWRITE |
                                   TCS_EDITF_DRY_RUN | TCS_EDITF_STRICT;
  if (edit.flags & ~kKnownFlags) throw EditBadArgument{"the edit has unknown flags"};
}

// Switches the add and delete notifications off while it lives (only the
// add notification with `addOnly`).
class QuietNotifications {
 public:
  QuietNotifications(CTimeCodeSpace& space, bool addOnly)
      : space_(space), add_(space.addCallback), del_(space.delCallback) {
    space.addCallback = nullptr;
    if (!addOnly) space.delCallback = nullptr;
  }
  ~QuietNotifications() {
    space_.addCallback = add_;
    space_.delCallback = del_;
  }
  QuietNotifications(const QuietNotifications&) = delete;
  QuietNotifications& operator=(const QuietNotifications&) = delete;

 private:
  CTimeCodeSpace& space_;
  TCSClipCallback add_, del_;
};

// The change stamp, put back after an edit that is taken back.
struct SavedStamp {
  explicit SavedStamp(const CTimeCodeSpace& s)
      : fileTime(s.fileTime), lastChangeMs(s.lastChangeMs), lastCheckMs(s.lastCheckMs) {}
  void restore(CTimeCodeSpace& s) const {
    s.fileTime = fileTime;
    s.lastChangeMs = lastChangeMs;
    s.lastCheckMs = lastCheckMs;
  }
  uint64_t fileTime;
  unsigned lastChangeMs, lastCheckMs;
};

// One run of the verb on the space: the journal of it, its changes and
// notes. Throws what the verb and the checks throw, leaving the journal's
// windows to the caller.
struct Outcome {
  std::vector<EditChange> changes;
  std::vector<std::string> notes;
};

Outcome attempt(CTimeCodeSpace& space, EditJournal& journal, const TCSEDIT& edit,
                const VerbInfo& verb, const TextMode& text) {
  Timeline tl(space, journal, text);
  Plan plan;
  std::vector<unsigned> named, followers;
  if (edit.flags & TCS_EDITF_CHANNELS) {
    named = slotsOfMasks(edit.videoMask, edit.audioMask);
  } else if (namesClip(edit.verb)) {
    named = clipEventSlots(tl, edit, verb, text);
    if ((edit.flags & TCS_EDITF_RIPPLE)) followers = othersThan(named);
  } else if (edit.verb == TCS_VERB_OVERWRITE || edit.verb == TCS_VERB_SPLICE) {
    named = {0, kAudioSlotBase, kAudioSlotBase + 1};
    if (edit.verb == TCS_VERB_SPLICE) followers = othersThan(named);
  } else {
    named = allWalkSlots();
  }
  EditContext context{tl, edit, verb, named, followers, plan};
  runVerb(context);
  if (journal.lostTrack()) throw std::bad_alloc();
  Outcome out;
  out.changes = checkedChangesOf(space, journal, plan, text, verb.noun, slotList(named));
  // Only an edit told its channels can leave part of an event behind.
  if (edit.flags & TCS_EDITF_CHANNELS) out.notes = syncNotes(space, journal, out.changes, named);
  if ((edit.flags & TCS_EDITF_STRICT) && !out.notes.empty())
    throw EditRefused{out.notes.front() + " (strict)"};
  return out;
}

}  // namespace

std::unique_ptr<TCSEDITREPORT> editSpace(CTimeCodeSpace& space, const TCSEDIT& edit) {
  auto report = std::make_unique<TCSEDITREPORT>();
  const VerbInfo* verb = verbInfo(edit.verb);
  const TextMode text{edit.fps, edit.dropFrame != 0};
  auto fail = [&](unsigned code, std::string message, bool refused) {
    report->result = code;
    report->message = std::move(message);
    if (refused)
      ErrOut("TCSpace: refused: %s", report->message.c_str());
    else if (code == TCSERR_ADD_REFUSED)
      ErrOut("TCSpace(0x%lX)", static_cast<unsigned long>(code));
    else
      ErrOut("TCSpace: %s", report->message.c_str());
    return std::move(report);
  };
  if (edit.size != TCS_EDIT_RECORD_SIZE)
    return fail(TCSERR_BAD_PARAMETER,
                "the edit record's size is not TCS_EDIT_RECORD_SIZE (" +
                    std::to_string(TCS_EDIT_RECORD_SIZE) + ")",
                false);
  if (!verb) return fail(TCSERR_BAD_PARAMETER, "unknown verb " + std::to_string(edit.verb), false);
  report->edit = editText(edit, *verb, text);
  report->dryRun = (edit.flags & TCS_EDITF_DRY_RUN) != 0;
  try {
    checkArguments(edit, *verb);
  } catch (const EditBadArgument& e) {
    return fail(TCSERR_BAD_PARAMETER, e.message, false);
  }

  // Waits for a snapshot export of the space, before taking the lock.
  SpaceEdit gate(&space);
  CriticalSectionLock guard(&space.lock);
  OwnEditScope own(&space);
  // Ends the history when another call changed the space.
  TCSEditHistory& history = historyOf(space);
  std::vector<bool>& plainSlots = plainSlotsOf(history);
  // Takes the edit back; when even that fails (an allocation), the edit
  // stays and the history, which no longer describes the timeline, ends.
  auto takeBack = [&](EditJournal& journal) {
    try {
      journal.rollBack();
    } catch (...) {
      endHistory(history);
      throw;
    }
  };
  const SavedStamp stamp(space);
  const bool dryRun = report->dryRun;
  const bool notified = space.addCallback || space.delCallback;

  // A trial with the notifications off, taken back: a dry run, or the check
  // before an edit whose notifications the host would see.
  if (dryRun || notified) {
    QuietNotifications quiet(space, false);
    EditJournal journal(space, &plainSlots);
    try {
      Outcome out = attempt(space, journal, edit, *verb, text);
      report->changes = std::move(out.changes);
      report->notes = std::move(out.notes);
    } catch (const EditRefused& e) {
      takeBack(journal);
      stamp.restore(space);
      return fail(TCSERR_EDIT_REFUSED, e.message, true);
    } catch (const EditBadArgument& e) {
      takeBack(journal);
      stamp.restore(space);
      return fail(TCSERR_BAD_PARAMETER, e.message, false);
    } catch (...) {
      takeBack(journal);
      stamp.restore(space);
      throw;
    }
    takeBack(journal);
    stamp.restore(space);
    if (dryRun) return report;
  }

  EditJournal journal(space, &plainSlots);
  try {
    Outcome out = attempt(space, journal, edit, *verb, text);
    report->changes = std::move(out.changes);
    report->notes = std::move(out.notes);
  } catch (const EditRefused& e) {
    {
      QuietNotifications quiet(space, true);
      takeBack(journal);
    }
    stamp.restore(space);
    return fail(TCSERR_EDIT_REFUSED, e.message, true);
  } catch (const EditBadArgument& e) {
    {
      QuietNotifications quiet(space, true);
      takeBack(journal);
    }
    stamp.restore(space);
    return fail(TCSERR_BAD_PARAMETER, e.message, false);
  } catch (const AddRefused&) {
    {
      // The clips the edit removed come back without asking again.
      QuietNotifications quiet(space, true);
      takeBack(journal);
    }
    return fail(TCSERR_ADD_REFUSED, "the add notification refused a clip of the edit", false);
  } catch (...) {
    QuietNotifications quiet(space, false);
    takeBack(journal);
    throw;
  }
  try {
    HistoryStep step;
    step.edit = report->edit;
    step.channels = journal.steps();
    recordStep(space, std::move(step));
  } catch (...) {
    // The edit is kept but could not be recorded: the history ends.
    endHistory(history);
    throw;
  }
  return report;
}
