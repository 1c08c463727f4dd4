// The changes of an edit, clip by clip, and the checks made on them.
//
// A clip of the timeline before the edit is followed by identity: the
// space's own clip record (an entry moved or cut in place keeps it), a copy
// the verb laid in its place (the journal knows what each copy continues),
// or a piece the lookup split off it (a new record with the same id, event,
// reel and name, showing part of its source). Reel and name alone never tie
// two clips: two stills of one image, or a neighbour of the same reel, stay
// apart.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "edit/analysis.h"
#include "platform/edl_timecode.h"

std::string TextMode::frame(unsigned frames) const {
  if (fps == 0 || fps > kEdlMaxFrameRate) return std::to_string(frames);
  return edlFramesToTimecode(frames, fps, dropFrame);
}

std::string quotedName(const char* name) {
  return std::string("'") + (name && *name ? name : "(unnamed)") + "'";
}

namespace {

const char* nameOf(const SavedEntry& e) { return e.clip.nameText ? e.clip.nameText->c_str() : ""; }

EditPiece pieceOf(const SavedEntry& e) { return {e.start, e.start + e.length, e.clip.srcIn}; }

long long syncOf(const SavedEntry& e) { return static_cast<long long>(e.start) - e.clip.srcIn; }

// The record frames of `b` whose source frames none of `shows` shows.
std::vector<Span> lostFrames(const SavedEntry& b, const std::vector<const SavedEntry*>& shows) {
  std::vector<Span> kept;  // source frames
  const unsigned bEnd = b.clip.srcIn + b.length;
  for (const SavedEntry* a : shows) {
    const unsigned from = std::max(a->clip.srcIn, b.clip.srcIn);
    const unsigned to = std::min(a->clip.srcIn + a->length, bEnd);
    if (from < to) kept.push_back({from, to});
  }
  std::sort(kept.begin(), kept.end());
  std::vector<Span> lost;
  unsigned pos = b.clip.srcIn;
  for (const Span& k : kept) {
    if (k.first > pos) lost.push_back({pos, k.first});
    pos = std::max(pos, k.second);
  }
  if (pos < bEnd) lost.push_back({pos, bEnd});
  for (Span& l : lost)
    l = {b.start + (l.first - b.clip.srcIn), b.start + (l.second - b.clip.srcIn)};
  return lost;
}

// `spans` without the frames of `allowed`.
std::vector<Span> without(std::vector<Span> spans, const std::vector<Span>& allowed) {
  for (const Span& a : allowed) {
    std::vector<Span> rest;
    for (const Span& s : spans) {
      if (s.first < a.first) rest.push_back({s.first, std::min(s.second, a.first)});
      if (s.second > a.second) rest.push_back({std::max(s.first, a.second), s.second});
    }
    spans = std::move(rest);
  }
  return spans;
}

// How `b` became `a`, the one piece that shows it now.
void classify(EditChange& c, const SavedEntry& b, const SavedEntry& a) {
  if (a.length == b.length && a.clip.srcIn == b.clip.srcIn) {
    c.kind = TCS_CHANGE_MOVED;
    c.frames = static_cast<long long>(a.start) - b.start;
  } else if (a.start == b.start && a.length == b.length) {
    c.kind = TCS_CHANGE_SLIPPED;
    c.frames = static_cast<long long>(a.clip.srcIn) - b.clip.srcIn;
  } else if (syncOf(a) == syncOf(b)) {
    c.kind = a.length < b.length ? TCS_CHANGE_CUT : TCS_CHANGE_EXTENDED;
  } else {
    c.kind = TCS_CHANGE_TRIMMED;
  }
}

EditChange changeOf(unsigned slot, const SavedEntry& subject) {
  EditChange c;
  c.channel = slot;
  c.event = subject.clip.edlEvent;
  c.id = subject.clip.id;
  c.name = nameOf(subject);
  c.reel = subject.clip.reel ? *subject.clip.reel : "";
  return c;
}

// Whether `piece`, a clip record the verb did not lay, is a piece the lookup
// split off `b`: a copy of it (same id, event, reel and name) showing part
// of its source frames.
bool continues(const SavedEntry& piece, const SavedEntry& b) {
  return piece.clip.id == b.clip.id && piece.clip.edlEvent == b.clip.edlEvent &&
         piece.clip.reel == b.clip.reel && piece.clip.nameText == b.clip.nameText &&
         piece.clip.srcIn >= b.clip.srcIn &&
         uint64_t{piece.clip.srcIn} + piece.length <= uint64_t{b.clip.srcIn} + b.length;
}

struct Checks {
  const Plan* plan;
  const TextMode* text;
};

// The changes of one window; with `checks`, refuses what the plan does
// not allow.
void windowChanges(CTimeCodeSpace& space, const EditJournal& journal, unsigned slot,
                   const EditJournal::Window& w, const Checks* checks,
                   std::vector<EditChange>& out) {
  const std::vector<SavedEntry>& before = w.before;
  const std::vector<SavedEntry>& after = journal.now(slot);

  std::vector<const SavedEntry*> gone, made;
  {
    size_t j = 0;
    std::vector<bool> afterSame(after.size(), false);
    for (const SavedEntry& b : before) {
      while (j < after.size() && after[j].start < b.start) ++j;
      if (j < after.size() && after[j].start == b.start && after[j] == b)
        afterSame[j] = true;
      else
        gone.push_back(&b);
    }
    for (size_t k = 0; k < after.size(); ++k)
      if (!afterSame[k]) made.push_back(&after[k]);
  }

  if (checks) {
    const TextMode& text = *checks->text;
    // The entry before the window and the one after it border on it.
    const CTCLookup* lookup = space.lookups[slot];
    const SavedEntry* previous = nullptr;
    SavedEntry previousEntry, nextEntry;
    const SavedEntry* next = nullptr;
    if (lookup) {
      auto first = lookup->entries.lower_bound(w.from);
      if (first != lookup->entries.begin()) {
        previousEntry = SavedEntry::of(*std::prev(first));
        previous = &previousEntry;
      }
      if (w.to != kOpenEnd) {
        auto beyond = lookup->entries.upper_bound(static_cast<unsigned>(w.to));
        if (beyond != lookup->entries.end()) {
          nextEntry = SavedEntry::of(*beyond);
          next = &nextEntry;
        }
      }
    }
    const SavedEntry* last = previous;
    auto overlapCheck = [&](const SavedEntry& e) {
      if (last && uint64_t{last->start} + last->length > e.start)
        throw EditRefused{"would leave " + quotedName(nameOf(*last)) + " and " +
                          quotedName(nameOf(e)) + " overlapping on " + slotName(slot) + " from " +
                          text.frame(e.start)};
      last = &e;
    };
    for (const SavedEntry& e : after) {
      if (uint64_t{e.start} + e.length > TCS_TC_MAX)
        throw EditRefused{"would push " + quotedName(nameOf(e)) + " on " + slotName(slot) +
                          " past the end of the timeline (" + text.frame(TCS_TC_MAX) + ")"};
      overlapCheck(e);
    }
    if (next) overlapCheck(*next);
  }

  // Identity of every made piece: the clip of the timeline before that it
  // shows, if any.
  std::unordered_map<const CClip*, const SavedEntry*> goneByClip;
  for (const SavedEntry* b : gone)
    if (b->live && !journal.wasDeleted(b->live)) goneByClip.emplace(b->live, b);
  std::unordered_map<const CClip*, const SavedEntry*> goneByOrigin;  // laid copies' origins
  for (const SavedEntry* b : gone)
    if (b->live) goneByOrigin.emplace(b->live, b);
  std::unordered_map<const SavedEntry*, std::vector<const SavedEntry*>> shows;
  std::vector<const SavedEntry*> unmatched;
  for (const SavedEntry* a : made) {
    const SavedEntry* of = nullptr;
    if (const CClip* origin = journal.originOf(a->live)) {
      const auto found = goneByOrigin.find(origin);
      if (found != goneByOrigin.end()) of = found->second;
    } else if (const auto found = goneByClip.find(a->live); found != goneByClip.end()) {
      of = found->second;
    } else {
      // A piece the lookup split off: the nearest clip before it that it
      // continues.
      for (const SavedEntry* b : gone)
        if (b->start <= a->start && continues(*a, *b)) of = b;
      if (!of)
        for (const SavedEntry* b : gone)
          if (continues(*a, *b)) {
            of = b;
            break;
          }
    }
    if (of)
      shows[of].push_back(a);
    else
      unmatched.push_back(a);
  }

  for (const SavedEntry* b : gone) {
    std::vector<const SavedEntry*>& pieces = shows[b];
    std::sort(pieces.begin(), pieces.end(),
              [](const SavedEntry* x, const SavedEntry* y) { return x->start < y->start; });
    if (checks) {
      const std::vector<Span> lost = without(lostFrames(*b, pieces), checks->plan->mayRemove[slot]);
      if (!lost.empty())
        throw EditRefused{"would remove " + quotedName(nameOf(*b)) + " on " + slotName(slot) +
                          " from " + checks->text->frame(lost.front().first) + " to " +
                          checks->text->frame(lost.front().second) +
                          ", which the edit does not name" + checks->plan->hint};
    }
    // Laid again in place (its material bounds aside): no change to report.
    if (pieces.size() == 1 && pieces[0]->start == b->start && pieces[0]->length == b->length &&
        pieces[0]->clip.srcIn == b->clip.srcIn)
      continue;
    EditChange c = changeOf(slot, *b);
    c.before = {pieceOf(*b)};
    for (const SavedEntry* a : pieces) c.after.push_back(pieceOf(*a));
    if (pieces.empty())
      c.kind = TCS_CHANGE_REMOVED;
    else if (pieces.size() > 1)
      c.kind = TCS_CHANGE_SPLIT;
    else
      classify(c, *b, *pieces[0]);
    out.push_back(std::move(c));
  }
  for (const SavedEntry* a : unmatched) {
    EditChange c = changeOf(slot, *a);
    c.kind = TCS_CHANGE_ADDED;
    c.after = {pieceOf(*a)};
    out.push_back(std::move(c));
  }
}

// Windows in the order of the walk's channels: V1-V4, then A1-A16.
std::vector<unsigned> windowOrder(const EditJournal& journal) {
  std::vector<unsigned> slots;
  for (const auto& [slot, w] : journal.windows()) slots.push_back(slot);
  return slots;  // the map's order by slot is the walk's order
}

}  // namespace

std::vector<EditChange> changesOf(CTimeCodeSpace& space, const EditJournal& journal) {
  std::vector<EditChange> changes;
  for (unsigned slot : windowOrder(journal))
    windowChanges(space, journal, slot, journal.windows().at(slot), nullptr, changes);
  return changes;
}

std::vector<EditChange> checkedChangesOf(CTimeCodeSpace& space, const EditJournal& journal,
                                         const Plan& plan, const TextMode& text,
                                         const std::string& noun, const std::string& channels) {
  std::vector<EditChange> changes;
  const Checks checks{&plan, &text};
  for (unsigned slot : windowOrder(journal))
    windowChanges(space, journal, slot, journal.windows().at(slot), &checks, changes);
  if (changes.empty())
    throw EditRefused{"nothing to " + noun + ": the edit changes no frame on " + channels};
  return changes;
}
