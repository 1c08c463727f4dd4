// Windows of an edit, the steps kept of it, and applying a step backwards
// or forwards.
#include "edit/journal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace {

std::optional<std::string> textOf(const char* text) {
  if (!text) return std::nullopt;
  return std::string(text);
}

const char* cText(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

void copyEffectName(char (&to)[4096], const std::string& name) {
  const size_t n = std::min(name.size(), sizeof to - 1);
  std::memcpy(to, name.data(), n);
  to[n] = '\0';
}

std::string effectNameOf(const CTCRange& range) {
  return std::string(range.effectName, strnlen(range.effectName, sizeof range.effectName));
}

}  // namespace

ClipRecord ClipRecord::of(const CClip& c) {
  ClipRecord r;
  r.start = c.start;
  r.length = c.length;
  r.effectType = c.effectType;
  r.effectDuration = c.effectDuration;
  r.effectName = effectNameOf(c);
  r.srcIn = c.srcIn;
  r.srcOut = c.srcOut;
  r.srcFirst = c.srcFirst;
  r.srcLast = c.srcLast;
  r.videoMask = c.videoMask;
  r.audioMask = c.audioMask;
  r.clipName = textOf(c.clipName);
  r.nameText = textOf(c.nameText);
  r.comment = textOf(c.comment);
  r.reel = textOf(c.reel);
  r.id = c.id;
  r.channel = c.channel;
  r.edlEvent = c.edlEvent;
  r.edlLength = c.edlLength;
  r.edlSrcIn = c.edlSrcIn;
  r.edlSrcOut = c.edlSrcOut;
  r.edlSrcBase = c.edlSrcBase;
  r.edlSpeed = c.edlSpeed;
  r.edlSpeedRate = c.edlSpeedRate;
  r.edlSpeedTc = c.edlSpeedTc;
  r.edlKey = c.edlKey;
  r.edlKeyDuration = c.edlKeyDuration;
  r.edlKeySrcIn = c.edlKeySrcIn;
  r.edlKeyReel = textOf(c.edlKeyReel);
  r.edlKept = textOf(c.edlKept);
  return r;
}

void ClipRecord::fill(CClip& c) const {
  c.start = start;
  c.length = length;
  c.effectType = effectType;
  c.effectDuration = effectDuration;
  copyEffectName(c.effectName, effectName);
  c.srcIn = srcIn;
  c.srcOut = srcOut;
  c.srcFirst = srcFirst;
  c.srcLast = srcLast;
  c.videoMask = videoMask;
  c.audioMask = audioMask;
  c.SetClipName(cText(clipName));
  c.SetName(cText(nameText));
  c.SetComment(cText(comment));
  c.SetReel(cText(reel));
  c.id = id;
  c.channel = channel;
  c.edlEvent = edlEvent;
  c.edlLength = edlLength;
  c.edlSrcIn = edlSrcIn;
  c.edlSrcOut = edlSrcOut;
  c.edlSrcBase = edlSrcBase;
  c.edlSpeed = edlSpeed;
  c.edlSpeedRate = edlSpeedRate;
  c.edlSpeedTc = edlSpeedTc;
  c.edlKey = edlKey;
  c.edlKeyDuration = edlKeyDuration;
  c.edlKeySrcIn = edlKeySrcIn;
  c.SetEdlKeyReel(cText(edlKeyReel));
  c.SetEdlKept(cText(edlKept));
}

bool ClipRecord::sameButStart(const ClipRecord& o) const {
  return length == o.length && effectType == o.effectType && effectDuration == o.effectDuration &&
         effectName == o.effectName && srcIn == o.srcIn && srcOut == o.srcOut &&
         srcFirst == o.srcFirst && srcLast == o.srcLast && videoMask == o.videoMask &&
         audioMask == o.audioMask && clipName == o.clipName && nameText == o.nameText &&
         comment == o.comment && reel == o.reel && id == o.id && channel == o.channel &&
         edlEvent == o.edlEvent && edlLength == o.edlLength && edlSrcIn == o.edlSrcIn &&
         edlSrcOut == o.edlSrcOut && edlSrcBase == o.edlSrcBase && edlSpeed == o.edlSpeed &&
         edlSpeedRate == o.edlSpeedRate && edlSpeedTc == o.edlSpeedTc && edlKey == o.edlKey &&
         edlKeyDuration == o.edlKeyDuration && edlKeySrcIn == o.edlKeySrcIn &&
         edlKeyReel == o.edlKeyReel && edlKept == o.edlKept;
}

bool ClipRecord::operator==(const ClipRecord& o) const {
  return start == o.start && sameButStart(o);
}

SavedEntry SavedEntry::of(const CPlayClip& entry) {
  SavedEntry s;
  s.start = entry.start;
  s.length = entry.length;
  s.effectType = entry.effectType;
  s.effectDuration = entry.effectDuration;
  s.effectName = effectNameOf(entry);
  if (entry.clip) s.clip = ClipRecord::of(*entry.clip);
  s.live = entry.clip;
  return s;
}

size_t ChannelStep::bytes() const {
  return sizeof(*this) + (removed.size() + added.size()) * sizeof(SavedEntry) +
         moved.size() * sizeof(ShiftRun);
}

std::vector<SavedEntry> entriesIn(const CTCLookup* lookup, unsigned from, uint64_t to) {
  std::vector<SavedEntry> list;
  if (!lookup) return list;
  for (auto it = lookup->entries.lower_bound(from); it != lookup->entries.end() && it->start <= to;
       ++it)
    list.push_back(SavedEntry::of(*it));
  return list;
}

// ---- The journal -----------------------------------------------------------------

namespace {

// No entry of the lookup overlaps the next or ends past 2^32. One pass
// over the channel, once per edit.
bool isPlain(const CTCLookup* lookup) {
  if (!lookup) return true;
  const CPlayClip* previous = nullptr;
  for (const CPlayClip& e : lookup->entries) {
    if (uint64_t{e.start} + e.length > UINT32_MAX) return false;
    if (previous && uint64_t{previous->start} + previous->length > e.start) return false;
    previous = &e;
  }
  return true;
}

}  // namespace

void EditJournal::touch(unsigned slot, unsigned lo, uint64_t hi) {
  const CTCLookup* lookup = space_.lookups[slot];
  unsigned from = lo;
  if (lookup) {
    const auto anchor = lookup->findle(lo);
    if (anchor != lookup->entries.end()) from = std::min(from, anchor->start);
  }
  auto found = windows_.find(slot);
  if (found == windows_.end()) {
    // The lookup keeps its edits to the window only on a plain channel. An
    // entry whose end runs past 2^32 can leave a piece at its wrapped end,
    // and where entries overlap, an edit can cut or move one that starts
    // before the window: such a channel is captured whole.
    const bool known = plainSlots_ && slot < plainSlots_->size() && (*plainSlots_)[slot];
    if (!known && !isPlain(lookup)) {
      from = 0;
      hi = kOpenEnd;
    } else if (!known && plainSlots_ && slot < plainSlots_->size()) {
      // The edit keeps the channel plain: it is refused when its result
      // overlaps, and taken back whole.
      (*plainSlots_)[slot] = true;
    }
    Window w;
    w.lookupWasNull = lookup == nullptr;
    w.from = from;
    w.to = hi;
    w.before = entriesIn(lookup, from, hi);
    found = windows_.emplace(slot, std::move(w)).first;
  }
  Window& w = found->second;
  // Entries outside the window have not been touched: what lies there now
  // is what lay there before the edit.
  if (from < w.from) {
    std::vector<SavedEntry> lower = entriesIn(lookup, from, uint64_t{w.from} - 1);
    w.before.insert(w.before.begin(), std::make_move_iterator(lower.begin()),
                    std::make_move_iterator(lower.end()));
    w.from = from;
  }
  if (hi > w.to) {
    std::vector<SavedEntry> upper = entriesIn(lookup, static_cast<unsigned>(w.to + 1), hi);
    w.before.insert(w.before.end(), std::make_move_iterator(upper.begin()),
                    std::make_move_iterator(upper.end()));
    w.to = hi;
  }
}

void EditJournal::touchExactly(unsigned slot, unsigned from, uint64_t to) {
  Window w;
  w.lookupWasNull = space_.lookups[slot] == nullptr;
  w.from = from;
  w.to = to;
  w.before = entriesIn(space_.lookups[slot], from, to);
  windows_[slot] = std::move(w);
}

const std::vector<SavedEntry>& EditJournal::now(unsigned slot) const {
  const Window& w = windows_.at(slot);
  if (!w.after) w.after = entriesIn(space_.lookups[slot], w.from, w.to);
  return *w.after;
}

std::vector<ChannelStep> EditJournal::steps() const {
  std::vector<ChannelStep> steps;
  for (const auto& [slot, w] : windows_) {
    const std::vector<SavedEntry>& before = w.before;
    const std::vector<SavedEntry>& after = now(slot);
    ChannelStep step;
    step.slot = slot;
    step.lookupWasNull = w.lookupWasNull;
    step.from = w.from;
    step.to = w.to;

    // Entries unchanged at their start, and the rest by clip address.
    std::vector<bool> beforeKept(before.size(), false), afterKept(after.size(), false);
    std::unordered_map<const CClip*, size_t> beforeByClip;
    for (size_t i = 0, j = 0; i < before.size(); ++i) {
      while (j < after.size() && after[j].start < before[i].start) ++j;
      if (j < after.size() && after[j].start == before[i].start && after[j] == before[i]) {
        beforeKept[i] = afterKept[j] = true;
        continue;
      }
      if (before[i].live && !wasDeleted(before[i].live)) beforeByClip.emplace(before[i].live, i);
    }
    // Entries moved whole, gathered into runs that are neighbours both before
    // and after the edit and moved by one distance.
    ShiftRun run;
    size_t runLastBefore = 0;
    auto closeRun = [&]() {
      if (run.count) step.moved.push_back(run);
      run = ShiftRun{};
    };
    for (size_t j = 0; j < after.size(); ++j) {
      if (afterKept[j]) {
        closeRun();
        continue;
      }
      const auto b = beforeByClip.find(after[j].live);
      if (b == beforeByClip.end() || !after[j].sameButStart(before[b->second]) ||
          after[j].start == before[b->second].start) {
        closeRun();
        continue;
      }
      const size_t i = b->second;
      const long long delta = static_cast<long long>(after[j].start) - before[i].start;
      if (run.count && (delta != run.delta || i != runLastBefore + 1)) closeRun();
      if (!run.count) {
        run.first = before[i].start;
        run.delta = delta;
      }
      run.last = before[i].start;
      ++run.count;
      runLastBefore = i;
      beforeKept[i] = afterKept[j] = true;
    }
    closeRun();
    for (size_t i = 0; i < before.size(); ++i)
      if (!beforeKept[i]) step.removed.push_back(before[i]);
    for (size_t j = 0; j < after.size(); ++j)
      if (!afterKept[j]) step.added.push_back(after[j]);
    if (!step.removed.empty() || !step.added.empty() || !step.moved.empty() ||
        (step.lookupWasNull && space_.lookups[slot]))
      steps.push_back(std::move(step));
  }
  return steps;
}

namespace {

// Erases the entry starting at `start` and deletes its clip.
void removeEntry(CTimeCodeSpace& space, CTCLookup& lookup, unsigned start) {
  const auto it = lookup.entries.find(start);
  if (it == lookup.entries.end()) return;
  CClip* clip = it->clip;
  lookup.entries.erase(it);
  if (clip) space.__DelClipFromList(clip);
}

// An entry node for `saved` with `clip` (listed already) as its clip, made
// apart from any lookup: entering it later allocates nothing.
CTCLookup::EntrySet::node_type entryNode(const SavedEntry& saved, CClip* clip) {
  CTCLookup::EntrySet scratch;
  auto entry = std::make_unique<CPlayClip>();
  entry->start = saved.start;
  entry->length = saved.length;
  entry->effectType = saved.effectType;
  entry->effectDuration = saved.effectDuration;
  copyEffectName(entry->effectName, saved.effectName);
  entry->clip = clip;
  scratch.insert(*entry);
  return scratch.extract(scratch.begin());
}

// Lists a copy of the clip of `saved`; null when the add notification
// refuses it (or for an entry without a clip, nothing to list).
CClip* listClip(CTimeCodeSpace& space, const SavedEntry& saved, bool& refused) {
  refused = false;
  if (!saved.live && saved.clip == ClipRecord{}) return nullptr;
  auto clip = std::make_unique<CClip>();
  saved.clip.fill(*clip);
  CClip* listed = space.__AddClipToList(0, clip.get(), saved.clip.channel);
  if (!listed) refused = true;
  return listed;
}

// Moves the runs of entries (and their clips) that `moved` names, backwards
// (undo) or forwards. All are taken out before any is entered again, so that
// no entry meets another one's old start on the way. `nodes` is reserved for
// them beforehand: nothing here allocates.
void shiftRuns(CTCLookup& lookup, const std::vector<ShiftRun>& moved, bool undo,
               std::vector<std::pair<CTCLookup::EntrySet::node_type, long long>>& nodes) {
  nodes.clear();
  for (const ShiftRun& run : moved) {
    const unsigned from = static_cast<unsigned>(undo ? run.first + run.delta : run.first);
    const unsigned to = static_cast<unsigned>(undo ? run.last + run.delta : run.last);
    for (auto it = lookup.entries.lower_bound(from); it != lookup.entries.end() && it->start <= to;)
      nodes.emplace_back(lookup.entries.extract(it++), undo ? -run.delta : run.delta);
  }
  for (auto& [node, delta] : nodes) {
    const unsigned start = static_cast<unsigned>(node.value().start + delta);
    node.value().start = start;
    if (node.value().clip) node.value().clip->start = start;
    lookup.entries.insert(std::move(node));
  }
}

unsigned countIn(const CTCLookup* lookup, unsigned from, unsigned to) {
  if (!lookup) return 0;
  unsigned n = 0;
  for (auto it = lookup->entries.lower_bound(from); it != lookup->entries.end() && it->start <= to;
       ++it)
    ++n;
  return n;
}

}  // namespace

void EditJournal::rollBack() {
  rolledBack_ = true;
  // Everything that putting the windows back needs is made first: when an
  // allocation fails, the timeline is left as the edit left it.
  struct Prepared {
    std::vector<CClip*> clips;
    std::vector<CTCLookup::EntrySet::node_type> nodes;
    std::vector<CClip*> leaving;  // room for the clips of the window now
  };
  std::vector<Prepared> prepared(windows_.size());
  try {
    size_t k = 0;
    for (const auto& [slot, w] : windows_) {
      Prepared& p = prepared[k++];
      const CTCLookup* lookup = space_.lookups[slot];
      p.leaving.reserve(lookup ? lookup->entries.size() : 0);
      p.clips.reserve(w.before.size());
      p.nodes.reserve(w.before.size());
      if (!w.before.empty() && !space_.lookups[slot]) space_.lookups[slot] = new CTCLookup(&space_);
      for (const SavedEntry& saved : w.before) {
        bool refused = false;
        CClip* clip = listClip(space_, saved, refused);
        p.clips.push_back(clip);
        p.nodes.push_back(entryNode(saved, clip));
      }
    }
  } catch (...) {
    for (Prepared& p : prepared) {
      p.nodes.clear();
      for (CClip* clip : p.clips)
        if (clip) space_.__DelClipFromList(clip);
    }
    throw;
  }
  size_t k = 0;
  for (const auto& [slot, w] : windows_) {
    Prepared& p = prepared[k++];
    if (CTCLookup* lookup = space_.lookups[slot]) {
      for (auto it = lookup->entries.lower_bound(w.from);
           it != lookup->entries.end() && it->start <= w.to;) {
        p.leaving.push_back(it->clip);
        it = lookup->entries.erase(it);
      }
      for (auto& node : p.nodes) lookup->entries.insert(std::move(node));
      for (CClip* clip : p.leaving)
        if (clip) space_.__DelClipFromList(clip);
    }
    if (w.lookupWasNull && space_.lookups[slot] && space_.lookups[slot]->entries.empty()) {
      delete space_.lookups[slot];
      space_.lookups[slot] = nullptr;
    }
  }
}

bool applyStep(CTimeCodeSpace& space, const HistoryStep& step, bool undo) {
  // What the timeline must hold now, checked before anything changes.
  for (const ChannelStep& ch : step.channels) {
    const CTCLookup* lookup = space.lookups[ch.slot];
    for (const SavedEntry& saved : undo ? ch.added : ch.removed) {
      const auto it = lookup ? lookup->entries.find(saved.start) : CTCLookup::EntrySet::iterator{};
      if (!lookup || it == lookup->entries.end() || !(SavedEntry::of(*it) == saved))
        throw std::runtime_error("the timeline no longer holds what the edit left");
    }
    for (const ShiftRun& run : ch.moved) {
      const long long from = undo ? run.first + run.delta : run.first;
      const long long to = undo ? run.last + run.delta : run.last;
      if (countIn(lookup, static_cast<unsigned>(from), static_cast<unsigned>(to)) != run.count)
        throw std::runtime_error("the timeline no longer holds what the edit left");
    }
  }
  // The clips to bring back, listed first, and every node the step enters
  // made: a refusal or a failed allocation changes nothing.
  struct Prepared {
    std::vector<CClip*> clips;
    std::vector<CTCLookup::EntrySet::node_type> nodes;
  };
  std::vector<Prepared> prepared(step.channels.size());
  std::vector<std::pair<CTCLookup::EntrySet::node_type, long long>> moving;
  std::vector<unsigned> madeLookups;
  bool refused = false;
  auto takeBack = [&]() {
    for (Prepared& p : prepared) {
      p.nodes.clear();
      for (CClip* clip : p.clips) space.__DelClipFromList(clip);
      p.clips.clear();
    }
    for (unsigned slot : madeLookups) {
      delete space.lookups[slot];
      space.lookups[slot] = nullptr;
    }
  };
  try {
    size_t runEntries = 0;
    for (size_t k = 0; k < step.channels.size() && !refused; ++k) {
      const ChannelStep& ch = step.channels[k];
      for (const ShiftRun& run : ch.moved) runEntries += run.count;
      if (!space.lookups[ch.slot]) {
        space.lookups[ch.slot] = new CTCLookup(&space);
        madeLookups.push_back(ch.slot);
      }
      const std::vector<SavedEntry>& bring = undo ? ch.removed : ch.added;
      prepared[k].clips.reserve(bring.size());
      prepared[k].nodes.reserve(bring.size());
      for (const SavedEntry& saved : bring) {
        CClip* clip = listClip(space, saved, refused);
        if (refused) break;
        prepared[k].clips.push_back(clip);
        prepared[k].nodes.push_back(entryNode(saved, clip));
      }
    }
    moving.reserve(runEntries);
  } catch (...) {
    takeBack();
    throw;
  }
  if (refused) {
    takeBack();
    return false;
  }
  for (size_t k = 0; k < step.channels.size(); ++k) {
    const ChannelStep& ch = step.channels[k];
    CTCLookup& lookup = *space.lookups[ch.slot];
    for (const SavedEntry& saved : undo ? ch.added : ch.removed)
      removeEntry(space, lookup, saved.start);
    shiftRuns(lookup, ch.moved, undo, moving);
    for (auto& node : prepared[k].nodes) lookup.entries.insert(std::move(node));
    if (undo && ch.lookupWasNull && lookup.entries.empty()) {
      delete space.lookups[ch.slot];
      space.lookups[ch.slot] = nullptr;
    }
  }
  space.StampChange();
  return true;
}
