// The editing verbs, each a short composition of library calls, and the one
// comparison of the timeline before and after that reports what an edit
// changed and refuses the edits that would not do what they say.
#include "editor.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <tuple>
#include <unordered_map>

#include "tcs_commands.h"

const char* const kEditVerbsHelp =
    "Edits (IN/OUT are record timecodes, OUT exclusive; AT is any frame inside the clip):\n"
    "  lift IN OUT                    remove IN..OUT, leave a gap\n"
    "  extract IN OUT                 remove IN..OUT and close the gap\n"
    "  gap IN OUT                     open OUT-IN frames of gap at IN, splitting a clip there\n"
    "  overwrite AT REEL SRCIN SRCOUT [--name TEXT]  lay source SRCIN..SRCOUT of REEL at AT\n"
    "  splice AT REEL SRCIN SRCOUT [--name TEXT]     insert it at AT, pushing later material\n"
    "  trim-in AT NEWIN [--ripple]    move the head of the clip under AT to NEWIN\n"
    "  trim-out AT NEWOUT [--ripple]  move its tail to NEWOUT (exclusive)\n"
    "  roll AT NEWCUT                 move the cut at AT between two touching clips\n"
    "  slip AT FRAMES                 show source frames FRAMES later (or earlier) in place\n"
    "  slide AT FRAMES                move the clip; the neighbours' out and in points follow\n"
    "  move AT NEWSTART [--overwrite] move the clip under AT to start at NEWSTART\n"
    "Without --ripple no trim moves other material; with it, later material on the\n"
    "edited channels follows the trimmed edge.";

// ---- The timeline as pieces -----------------------------------------------------

ChannelPieces piecesOf(const std::vector<TimelineEvent>& events) {
  ChannelPieces pieces;
  for (const TimelineEvent& ev : events)
    for (unsigned ch = 0; ch < kWalkChannels; ++ch)
      if (channelInMasks(ch, ev.channels))
        pieces[ch].push_back({ev.recIn, ev.recOut, ev.srcIn, ev.event, ev.reel, ev.name});
  for (std::vector<Piece>& list : pieces)
    std::stable_sort(list.begin(), list.end(),
                     [](const Piece& a, const Piece& b) { return a.start < b.start; });
  return pieces;
}

namespace {

using Span = std::pair<unsigned, unsigned>;  // frames, end exclusive

ChannelMasks maskOf(unsigned ch) {
  ChannelMasks m;
  if (ch < kVideoChannels)
    m.video = 1u << ch;
  else
    m.audio = 1u << (ch - kVideoChannels);
  return m;
}

// "V1,A1-A4"
std::string channelList(const std::vector<unsigned>& channels) {
  ChannelMasks m;
  for (unsigned ch : channels) {
    const ChannelMasks one = maskOf(ch);
    m.video |= one.video;
    m.audio |= one.audio;
  }
  return channelsText(m);
}

std::string quoted(const CClip& clip) {
  return std::string("'") + (clip.nameText && *clip.nameText ? clip.nameText : "(unnamed)") + "'";
}

std::string quoted(const Piece& p) { return "'" + (p.name.empty() ? "(unnamed)" : p.name) + "'"; }

// ---- Library calls ----------------------------------------------------------------

// The space as the verbs use it: clips under a frame (tcsFindClip), clips
// laid by overwrite (tcsAddClip), and stretch edits through mode records.
class Timeline {
 public:
  Timeline(Session& session, const ChannelPieces& before) : session_(session), before_(before) {}

  const TimecodeMode& mode() const { return session_.mode(); }

  // A copy of the clip that covers `frame` on `ch`.
  std::optional<CClip> clipAt(unsigned ch, unsigned frame) const {
    CClip* found = nullptr;
    const unsigned r =
        tcsFindClip(session_.space(), TCS_RESULT_START, frame, &found, channelSlot(ch));
    if (r == TCS_NOT_FOUND || !found || frame < found->start ||
        frame - found->start >= found->length)
      return std::nullopt;
    return CClip(*found);
  }
  std::optional<CClip> clipStartingAt(unsigned ch, unsigned frame) const {
    std::optional<CClip> c = clipAt(ch, frame);
    return c && c->start == frame ? c : std::nullopt;
  }
  std::optional<CClip> clipEndingAt(unsigned ch, unsigned frame) const {
    if (frame == 0) return std::nullopt;
    std::optional<CClip> c = clipAt(ch, frame - 1);
    return c && c->start + c->length == frame ? c : std::nullopt;
  }

  // Lays `clip` on `ch` by overwrite. The library would cut a clip at the
  // end of the timeline; the tool refuses it instead.
  void lay(CClip clip, unsigned ch) {
    if (static_cast<unsigned long long>(clip.start) + clip.length > TCS_TC_MAX)
      refusal("would put " + quoted(clip) + " on " + channelName(ch) +
              " past the end of the timeline (" + formatTimecode(TCS_TC_MAX, mode()) + ")");
    clip.srcOut = clip.srcIn + clip.length;
    clip.srcFirst = clip.srcIn;
    clip.srcLast = clip.srcOut - 1;
    const unsigned r = tcsAddClip(session_.space(), &clip, channelSlot(ch));
    if (r != 0) inputError("the library refused a clip on " + channelName(ch));
  }

  // Blanks IN..OUT, leaving a gap.
  void lift(unsigned in, unsigned out, ChannelMasks m) {
    stretch(TCS_CMD_ERASE, in, out, m, false);
  }
  // Blanks IN..OUT and moves everything after it up by OUT - IN.
  void extract(unsigned in, unsigned out, ChannelMasks m) {
    stretch(TCS_CMD_DELETE, in, out, m, true);
  }

  // Moves every clip that starts at or after `from` on the channels of `m`
  // later by `by` frames. The library's ripple insert opens one frame more
  // than its stretch; one frame is opened as two, then one taken out again.
  void pushLater(unsigned from, unsigned by, ChannelMasks m) {
    if (by == 0) return;
    for (unsigned ch = 0; ch < kWalkChannels; ++ch) {
      if (!channelInMasks(ch, m) || before_[ch].empty()) continue;
      const Piece& last = before_[ch].back();
      if (last.end > from && static_cast<unsigned long long>(last.end) + by > TCS_TC_MAX)
        refusal("would push " + quoted(last) + " on " + channelName(ch) +
                " past the end of the timeline (" + formatTimecode(TCS_TC_MAX, mode()) + ")");
    }
    if (by >= 2) {
      stretch(TCS_CMD_INSERT, from, from + by - 1, m, true);
    } else {
      stretch(TCS_CMD_INSERT, from, from + 1, m, true);
      stretch(TCS_CMD_DELETE, from, from + 1, m, true);
    }
  }

  // Cuts the clip under `at` on `ch` in two there; its tail piece carries
  // no transition.
  void split(unsigned ch, unsigned at) {
    std::optional<CClip> c = clipAt(ch, at);
    if (!c || c->start == at) return;
    CClip tail(*c);
    tail.srcIn += at - c->start;
    tail.length = c->start + c->length - at;
    tail.start = at;
    tail.effectType = 0;
    tail.effectDuration = 0;
    tail.effectName[0] = '\0';
    lay(tail, ch);
  }

 private:
  void stretch(unsigned command, unsigned in, unsigned out, ChannelMasks m, bool ripple) {
    TCSMODE record;
    stretchEditMode(record, command, in, out, m, ripple);
    session_.setMode(record, "edit");
  }

  Session& session_;
  const ChannelPieces& before_;
};

// ---- The verbs ----------------------------------------------------------------------

// What an edit names, for the checks after it: the record frames (of the
// timeline before it) whose material it may take away, per channel.
struct Plan {
  std::array<std::vector<Span>, kWalkChannels> mayRemove;
  std::string hint;  // added to a refusal for lost material
  void allow(unsigned ch, unsigned from, unsigned to) {
    if (from < to) mayRemove[ch].push_back({from, to});
  }
};

struct Verb;

// The arguments of one edit and the calls it makes.
class EditContext {
 public:
  EditContext(Timeline& tl, const EditCommand& cmd, const Verb& verb, ChannelMasks channels,
              Plan& plan)
      : tl(tl), cmd(cmd), verb(verb), channels(channels), plan(plan) {}

  // A record frame argument; refused past the end of the timeline.
  unsigned frame(size_t i, const char* what) const {
    const unsigned f = parseFrameUnlimited(cmd.words[i], tl.mode(), what);
    if (f > TCS_TC_MAX)
      refusal(std::string(what) + " " + cmd.words[i] + " lies past the end of the timeline (" +
              formatTimecode(TCS_TC_MAX, tl.mode()) + ")");
    return f;
  }
  // A source frame argument.
  unsigned source(size_t i, const char* what) const {
    return parseFrameUnlimited(cmd.words[i], tl.mode(), what);
  }
  // A signed frame count: 12, +12 or -12.
  long long frames(size_t i, const char* what) const {
    const std::string& text = cmd.words[i];
    const size_t digits = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (text.size() == digits || text.size() > digits + 8 ||
        text.find_first_not_of("0123456789", digits) != std::string::npos)
      usageError(std::string(what) + " '" + text + "': give a frame count such as 12 or -12");
    return std::stoll(text);
  }
  // IN and OUT of a stretch, in order.
  Span stretch() const {
    const unsigned in = frame(1, "IN"), out = frame(2, "OUT");
    if (out <= in) usageError(cmd.words[0] + ": OUT must lie after IN");
    return {in, out};
  }

  std::vector<unsigned> named() const {
    std::vector<unsigned> list;
    for (unsigned ch = 0; ch < kWalkChannels; ++ch)
      if (channelInMasks(ch, channels)) list.push_back(ch);
    return list;
  }

  // The clip under `at` on every named channel that has one; refused when
  // none has.
  std::vector<std::pair<unsigned, CClip>> clipsUnder(unsigned at) const;

  // A clip of new material: SRCIN..SRCOUT of REEL, laid at AT.
  CClip newClip() const {
    const unsigned srcIn = source(3, "SRCIN"), srcOut = source(4, "SRCOUT");
    if (srcOut <= srcIn) usageError(cmd.words[0] + ": SRCOUT must lie after SRCIN");
    const unsigned at = frame(1, "AT");
    CClip clip;
    clip.start = at;
    clip.length = srcOut - srcIn;
    clip.srcIn = srcIn;
    clip.SetReel(cmd.words[2].c_str());
    if (!cmd.name.empty()) clip.SetName(cmd.name.c_str());
    return clip;
  }

  Timeline& tl;
  const EditCommand& cmd;
  const Verb& verb;
  ChannelMasks channels;
  Plan& plan;
};

struct Verb {
  const char* name;
  const char* noun;  // in "nothing to <noun>"
  size_t arguments;
  const char* usage;
  void (*run)(EditContext&);
};

std::vector<std::pair<unsigned, CClip>> EditContext::clipsUnder(unsigned at) const {
  std::vector<std::pair<unsigned, CClip>> found;
  for (unsigned ch : named())
    if (std::optional<CClip> c = tl.clipAt(ch, at)) found.emplace_back(ch, *c);
  if (found.empty())
    refusal(std::string("nothing to ") + verb.noun + ": no clip under " +
            formatTimecode(at, tl.mode()) + " on " + channelList(named()));
  return found;
}

unsigned endOf(const CClip& c) { return c.start + c.length; }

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
void requireSourceBefore(const CClip& c, unsigned earlier, unsigned ch, const TimecodeMode& mode) {
  if (c.srcIn < earlier)
    refusal("would show source frames before 00:00:00:00 in " + quoted(c) + " on " +
            channelName(ch) + " (its source in is " + formatTimecode(c.srcIn, mode) + ")");
}

void lift(EditContext& e) {
  const auto [in, out] = e.stretch();
  e.tl.lift(in, out, e.channels);
  for (unsigned ch : e.named()) e.plan.allow(ch, in, out);
}

void extract(EditContext& e) {
  const auto [in, out] = e.stretch();
  e.tl.extract(in, out, e.channels);
  for (unsigned ch : e.named()) e.plan.allow(ch, in, out);
}

void gap(EditContext& e) {
  const auto [in, out] = e.stretch();
  for (unsigned ch : e.named()) e.tl.split(ch, in);
  e.tl.pushLater(in, out - in, e.channels);
}

void overwrite(EditContext& e) {
  const CClip clip = e.newClip();
  for (unsigned ch : e.named()) {
    e.tl.lay(clip, ch);
    e.plan.allow(ch, clip.start, endOf(clip));
  }
}

void splice(EditContext& e) {
  const CClip clip = e.newClip();
  for (unsigned ch : e.named()) e.tl.split(ch, clip.start);
  e.tl.pushLater(clip.start, clip.length, e.channels);
  for (unsigned ch : e.named()) e.tl.lay(clip, ch);
}

void trimIn(EditContext& e) {
  const unsigned at = e.frame(1, "AT"), newIn = e.frame(2, "NEWIN");
  for (const auto& [ch, c] : e.clipsUnder(at)) {
    const unsigned s = c.start, end = endOf(c);
    if (newIn >= end)
      refusal("trim-in to " + formatTimecode(newIn, e.tl.mode()) + " would leave nothing of " +
              quoted(c) + " on " + channelName(ch) + " (it ends at " +
              formatTimecode(end, e.tl.mode()) + ")");
    if (newIn == s) continue;
    if (newIn > s) {
      // The head loses frames; with ripple the rest moves up to the clip's start.
      if (e.cmd.ripple)
        e.tl.extract(s, newIn, maskOf(ch));
      else
        e.tl.lift(s, newIn, maskOf(ch));
      e.plan.allow(ch, s, newIn);
      continue;
    }
    const unsigned more = s - newIn;
    requireSourceBefore(c, more, ch, e.tl.mode());
    CClip longer(c);
    longer.srcIn -= more;
    longer.length += more;
    if (e.cmd.ripple) {
      e.tl.pushLater(end, more, maskOf(ch));  // the clip keeps its start
    } else {
      longer.start = newIn;
      e.plan.hint = "; give --ripple to push later material along";
    }
    e.tl.lay(longer, ch);
  }
}

void trimOut(EditContext& e) {
  const unsigned at = e.frame(1, "AT"), newOut = e.frame(2, "NEWOUT");
  for (const auto& [ch, c] : e.clipsUnder(at)) {
    const unsigned s = c.start, end = endOf(c);
    if (newOut <= s)
      refusal("trim-out to " + formatTimecode(newOut, e.tl.mode()) + " would leave nothing of " +
              quoted(c) + " on " + channelName(ch) + " (it starts at " +
              formatTimecode(s, e.tl.mode()) + ")");
    if (newOut == end) continue;
    if (newOut < end) {
      if (e.cmd.ripple)
        e.tl.extract(newOut, end, maskOf(ch));
      else
        e.tl.lift(newOut, end, maskOf(ch));
      e.plan.allow(ch, newOut, end);
      continue;
    }
    if (e.cmd.ripple)
      e.tl.pushLater(end, newOut - end, maskOf(ch));
    else
      e.plan.hint = "; give --ripple to push later material along";
    e.tl.lay(recut(c, s, newOut), ch);
  }
}

void roll(EditContext& e) {
  const unsigned at = e.frame(1, "AT"), newCut = e.frame(2, "NEWCUT");
  bool any = false;
  for (unsigned ch : e.named()) {
    // AT is the first frame after the cut or the last frame before it.
    unsigned cut = at;
    std::optional<CClip> before = e.tl.clipEndingAt(ch, at), after = e.tl.clipStartingAt(ch, at);
    if (!before || !after) {
      cut = at + 1;
      before = e.tl.clipEndingAt(ch, cut);
      after = e.tl.clipStartingAt(ch, cut);
    }
    if (!before || !after) continue;
    any = true;
    if (newCut <= before->start || newCut >= endOf(*after))
      refusal("roll to " + formatTimecode(newCut, e.tl.mode()) + " goes past " +
              (newCut <= before->start ? "the start of " + quoted(*before)
                                       : "the end of " + quoted(*after)) +
              " on " + channelName(ch));
    if (newCut > cut) {
      e.tl.lay(recut(*before, before->start, newCut), ch);
      e.plan.allow(ch, cut, newCut);
    } else if (newCut < cut) {
      requireSourceBefore(*after, cut - newCut, ch, e.tl.mode());
      CClip earlier(*after);
      earlier.srcIn -= cut - newCut;
      earlier.start = newCut;
      earlier.length += cut - newCut;
      e.tl.lay(earlier, ch);
      e.plan.allow(ch, newCut, cut);
    }
  }
  if (!any)
    refusal("nothing to roll: no cut between two touching clips at " +
            formatTimecode(at, e.tl.mode()) + " on " + channelList(e.named()));
}

void slip(EditContext& e) {
  const unsigned at = e.frame(1, "AT");
  const long long by = e.frames(2, "FRAMES");
  for (const auto& [ch, c] : e.clipsUnder(at)) {
    if (by < 0) requireSourceBefore(c, static_cast<unsigned>(-by), ch, e.tl.mode());
    CClip slipped(c);
    slipped.srcIn = static_cast<unsigned>(c.srcIn + by);
    e.tl.lay(slipped, ch);
    e.plan.allow(ch, c.start, endOf(c));
  }
}

void slide(EditContext& e) {
  const unsigned at = e.frame(1, "AT");
  const long long by = e.frames(2, "FRAMES");
  const TimecodeMode& mode = e.tl.mode();
  for (const auto& [ch, c] : e.clipsUnder(at)) {
    if (by == 0) continue;
    const unsigned s = c.start, end = endOf(c);
    const std::optional<CClip> prev = e.tl.clipEndingAt(ch, s), next = e.tl.clipStartingAt(ch, end);
    if (by > 0) {
      const unsigned d = static_cast<unsigned>(by);
      if (next && end + d >= endOf(*next))
        refusal("slide by +" + std::to_string(d) + " goes past the end of " + quoted(*next) +
                " on " + channelName(ch));
      CClip moved(c);
      moved.start = s + d;
      e.tl.lay(moved, ch);  // over its own tail and the next clip's head
      if (prev)
        e.tl.lay(recut(*prev, prev->start, s + d), ch);
      else
        e.tl.lift(s, s + d, maskOf(ch));
      if (next) e.plan.allow(ch, end, end + d);
    } else {
      const unsigned d = static_cast<unsigned>(-by);
      if (s < d) refusal("would slide " + quoted(c) + " before the first frame of the timeline");
      if (prev && s - d <= prev->start)
        refusal("slide by -" + std::to_string(d) + " goes past the start of " + quoted(*prev) +
                " on " + channelName(ch));
      if (next) requireSourceBefore(*next, d, ch, mode);
      CClip moved(c);
      moved.start = s - d;
      e.tl.lay(moved, ch);  // over the previous clip's tail and its own head
      if (next) {
        CClip earlier(*next);
        earlier.srcIn -= d;
        earlier.start -= d;
        earlier.length += d;
        e.tl.lay(earlier, ch);
      } else {
        e.tl.lift(end - d, end, maskOf(ch));
      }
      if (prev) e.plan.allow(ch, s - d, s);
    }
  }
}

void move(EditContext& e) {
  const unsigned at = e.frame(1, "AT"), newStart = e.frame(2, "NEWSTART");
  for (const auto& [ch, c] : e.clipsUnder(at)) {
    if (newStart == c.start) continue;
    e.tl.lift(c.start, endOf(c), maskOf(ch));
    CClip moved(c);
    moved.start = newStart;
    e.tl.lay(moved, ch);
    if (e.cmd.overwrite) e.plan.allow(ch, newStart, newStart + c.length);
  }
  if (!e.cmd.overwrite) e.plan.hint = "; give --overwrite to lay it over what is there";
}

constexpr Verb kVerbs[] = {
    {"lift", "lift", 2, "lift IN OUT", lift},
    {"extract", "extract", 2, "extract IN OUT", extract},
    {"gap", "open", 2, "gap IN OUT", gap},
    {"overwrite", "overwrite", 4, "overwrite AT REEL SRCIN SRCOUT [--name TEXT]", overwrite},
    {"splice", "splice", 4, "splice AT REEL SRCIN SRCOUT [--name TEXT]", splice},
    {"trim-in", "trim", 2, "trim-in AT NEWIN [--ripple]", trimIn},
    {"trim-out", "trim", 2, "trim-out AT NEWOUT [--ripple]", trimOut},
    {"roll", "roll", 2, "roll AT NEWCUT", roll},
    {"slip", "slip", 2, "slip AT FRAMES", slip},
    {"slide", "slide", 2, "slide AT FRAMES", slide},
    {"move", "move", 2, "move AT NEWSTART [--overwrite]", move},
};

const Verb& verbOf(const EditCommand& cmd) {
  if (cmd.words.empty()) usageError("give an edit, e.g. 'lift 01:00:10:00 01:00:12:00'");
  for (const Verb& v : kVerbs) {
    if (cmd.words[0] != v.name) continue;
    if (cmd.words.size() != v.arguments + 1)
      usageError("'" + cmd.words[0] + "' takes " + std::to_string(v.arguments) +
                 " arguments: " + v.usage);
    if (cmd.ripple && v.run != trimIn && v.run != trimOut)
      usageError("--ripple goes with trim-in and trim-out, not " + cmd.words[0] +
                 " (extract, gap and splice always ripple)");
    if (cmd.overwrite && v.run != move) usageError("--overwrite goes with move");
    if (!cmd.name.empty() && v.run != overwrite && v.run != splice)
      usageError("--name goes with overwrite and splice");
    return v;
  }
  usageError("unknown edit '" + cmd.words[0] +
             "' (lift, extract, gap, overwrite, splice, trim-in, trim-out, roll, slip, slide, "
             "move)");
}

// ---- The checks and the report, from before and after ---------------------------------

bool sourceOverlaps(const Piece& a, const Piece& b) {
  return a.sameSource(b) && a.srcIn < b.srcIn + b.length() && b.srcIn < a.srcIn + a.length();
}

// A total order of pieces that agrees with Piece::operator==.
bool pieceBefore(const Piece& a, const Piece& b) {
  return std::tie(a.start, a.end, a.srcIn, a.reel, a.name) <
         std::tie(b.start, b.end, b.srcIn, b.reel, b.name);
}

// What an edit changed on one channel: the pieces only the timeline before
// it has, and those only the timeline after it has.
struct ChannelDiff {
  std::vector<Piece> gone, made;
  std::multimap<std::pair<std::string, std::string>, size_t> madeBySource;  // index into made

  // The made pieces that show some of the source frames of `b`.
  std::vector<size_t> madeFrom(const Piece& b) const {
    std::vector<size_t> found;
    const auto [from, to] = madeBySource.equal_range({b.reel, b.name});
    for (auto it = from; it != to; ++it)
      if (sourceOverlaps(b, made[it->second])) found.push_back(it->second);
    std::sort(found.begin(), found.end());
    return found;
  }
};
using Diff = std::array<ChannelDiff, kWalkChannels>;

Diff diffOf(const ChannelPieces& before, const ChannelPieces& after) {
  Diff diff;
  for (unsigned ch = 0; ch < kWalkChannels; ++ch) {
    std::vector<Piece> b = before[ch], a = after[ch];
    std::sort(b.begin(), b.end(), pieceBefore);
    std::sort(a.begin(), a.end(), pieceBefore);
    ChannelDiff& d = diff[ch];
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(d.gone),
                        pieceBefore);
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(d.made),
                        pieceBefore);
    for (size_t i = 0; i < d.made.size(); ++i)
      d.madeBySource.insert({{d.made[i].reel, d.made[i].name}, i});
  }
  return diff;
}

// The record frames of `b` whose source frames none of `shows` (pieces
// of the same source on the same channel) shows any more.
std::vector<Span> lostFrames(const Piece& b, const std::vector<Piece>& made,
                             const std::vector<size_t>& shows) {
  std::vector<Span> kept;  // source frames
  const unsigned bEnd = b.srcIn + b.length();
  for (size_t i : shows) {
    const Piece& a = made[i];
    const unsigned from = std::max(a.srcIn, b.srcIn), to = std::min(a.srcIn + a.length(), bEnd);
    if (from < to) kept.push_back({from, to});
  }
  std::sort(kept.begin(), kept.end());
  std::vector<Span> lost;
  unsigned pos = b.srcIn;
  for (const Span& k : kept) {
    if (k.first > pos) lost.push_back({pos, k.first});
    pos = std::max(pos, k.second);
  }
  if (pos < bEnd) lost.push_back({pos, bEnd});
  for (Span& l : lost) l = {b.start + (l.first - b.srcIn), b.start + (l.second - b.srcIn)};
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

void refuseBadResult(const ChannelPieces& after, const Diff& diff, const Plan& plan,
                     const Verb& verb, const std::vector<unsigned>& named,
                     const TimecodeMode& mode) {
  if (std::all_of(diff.begin(), diff.end(),
                  [](const ChannelDiff& d) { return d.gone.empty() && d.made.empty(); }))
    refusal(std::string("nothing to ") + verb.noun + ": the edit changes no frame on " +
            channelList(named));
  for (unsigned ch = 0; ch < kWalkChannels; ++ch) {
    const std::vector<Piece>& list = after[ch];
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].end > TCS_TC_MAX)
        refusal("would push " + quoted(list[i]) + " on " + channelName(ch) +
                " past the end of the timeline (" + formatTimecode(TCS_TC_MAX, mode) + ")");
      if (i > 0 && list[i].start < list[i - 1].end)
        refusal("would leave " + quoted(list[i - 1]) + " and " + quoted(list[i]) +
                " overlapping on " + channelName(ch) + " from " +
                formatTimecode(list[i].start, mode));
    }
    const ChannelDiff& d = diff[ch];
    for (const Piece& b : d.gone) {
      const std::vector<Span> lost =
          without(lostFrames(b, d.made, d.madeFrom(b)), plan.mayRemove[ch]);
      if (!lost.empty())
        refusal("would remove " + quoted(b) + " on " + channelName(ch) + " from " +
                formatTimecode(lost.front().first, mode) + " to " +
                formatTimecode(lost.front().second, mode) + ", which the edit does not name" +
                plan.hint);
    }
  }
}

// How `b` became `a`, the one piece that shows its source now.
void classify(Change& c, const Piece& b, const Piece& a) {
  const long long sync = static_cast<long long>(a.start) - a.srcIn;
  const long long oldSync = static_cast<long long>(b.start) - b.srcIn;
  if (a.length() == b.length() && a.srcIn == b.srcIn) {
    c.kind = "moved";
    c.frames = static_cast<long long>(a.start) - b.start;
  } else if (a.start == b.start && a.end == b.end) {
    c.kind = "slipped";
    c.frames = static_cast<long long>(a.srcIn) - b.srcIn;
  } else if (sync == oldSync) {
    c.kind = a.length() < b.length() ? "cut" : "extended";
  } else {
    c.kind = "trimmed";
  }
}

std::vector<Change> changesOf(const Diff& diff) {
  std::vector<Change> changes;
  for (unsigned ch = 0; ch < kWalkChannels; ++ch) {
    const ChannelDiff& d = diff[ch];
    std::vector<bool> matched(d.made.size(), false);
    std::vector<Piece> gone = d.gone;
    std::stable_sort(gone.begin(), gone.end(),
                     [](const Piece& x, const Piece& y) { return x.start < y.start; });
    for (const Piece& b : gone) {
      Change c;
      c.channel = ch;
      c.before = {b};
      for (size_t i : d.madeFrom(b)) {
        c.after.push_back(d.made[i]);
        matched[i] = true;
      }
      std::sort(c.after.begin(), c.after.end(), pieceBefore);
      if (c.after.empty())
        c.kind = "removed";
      else if (c.after.size() > 1)
        c.kind = "split";
      else
        classify(c, b, c.after[0]);
      changes.push_back(std::move(c));
    }
    for (size_t i = 0; i < d.made.size(); ++i)
      if (!matched[i]) changes.push_back({ch, "added", {}, {d.made[i]}, 0});
  }
  return changes;
}

std::string spanText(const Piece& p, const TimecodeMode& mode) {
  return formatTimecode(p.start, mode) + "-" + formatTimecode(p.end, mode);
}

std::string signedFrames(long long n) {
  return (n > 0 ? "+" : "") + std::to_string(n) + (n == 1 || n == -1 ? " frame" : " frames");
}

// One change without its channel, as a line of the text report.
std::string changeText(const Change& c, const TimecodeMode& mode) {
  const Piece& subject = c.before.empty() ? c.after[0] : c.before[0];
  std::string text = c.kind;
  text.resize(std::max<size_t>(text.size(), 9), ' ');
  text += (subject.event ? "#" + std::to_string(subject.event) + " " : "") + quoted(subject) + "  ";
  if (!c.before.empty()) text += spanText(c.before[0], mode);
  if (!c.before.empty() && !c.after.empty()) text += " -> ";
  for (size_t i = 0; i < c.after.size(); ++i) text += (i ? " + " : "") + spanText(c.after[i], mode);
  if (c.kind == "moved") text += " (" + signedFrames(c.frames) + ")";
  if (c.kind == "slipped") text += " (source " + signedFrames(c.frames) + ")";
  return text;
}

std::string pieceJson(const Piece& p, const TimecodeMode& mode) {
  return "{\"recordIn\": " + jsonString(formatTimecode(p.start, mode)) +
         ", \"recordOut\": " + jsonString(formatTimecode(p.end, mode)) +
         ", \"sourceIn\": " + jsonString(formatTimecode(p.srcIn, mode)) +
         ", \"recordInFrame\": " + std::to_string(p.start) +
         ", \"recordOutFrame\": " + std::to_string(p.end) +
         ", \"sourceInFrame\": " + std::to_string(p.srcIn) + "}";
}

}  // namespace

// ---- Editor ---------------------------------------------------------------------------

Editor::Editor(Session& session, ChannelMasks channels) : session_(session), channels_(channels) {}

EditReport Editor::apply(const EditCommand& command) {
  const Verb& verb = verbOf(command);
  const ChannelPieces before = piecesOf(session_.events());
  Timeline timeline(session_, before);
  Plan plan;
  EditContext context(timeline, command, verb, channels_, plan);
  verb.run(context);
  const ChannelPieces after = piecesOf(session_.events());
  const Diff diff = diffOf(before, after);
  refuseBadResult(after, diff, plan, verb, context.named(), session_.mode());
  EditReport report;
  for (const std::string& w : command.words) {
    if (!report.edit.empty()) report.edit += ' ';
    report.edit += w;
  }
  if (command.ripple) report.edit += " --ripple";
  if (command.overwrite) report.edit += " --overwrite";
  if (!command.name.empty()) report.edit += " --name " + jsonString(command.name);
  report.changes = changesOf(diff);
  return report;
}

EditCommand parseEditLine(const std::string& line, const std::string& where) {
  // Words split at blanks; "..." or '...' keeps blanks inside a word.
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : line) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quote) usageError(where + ": unterminated quote");
  if (inWord) words.push_back(word);

  EditCommand cmd;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--ripple") {
      cmd.ripple = true;
    } else if (w == "--overwrite") {
      cmd.overwrite = true;
    } else if (w == "--name") {
      if (i + 1 == words.size()) usageError(where + ": --name needs a text");
      cmd.name = words[++i];
    } else if (w.size() > 1 && w[0] == '-' && !(w[1] >= '0' && w[1] <= '9')) {
      usageError(where + ": unknown option '" + w +
                 "' (an edit line takes --ripple, "
                 "--overwrite and --name)");
    } else {
      cmd.words.push_back(w);
    }
  }
  return cmd;
}

void printReportText(std::ostream& out, const EditReport& report, const TimecodeMode& mode) {
  out << report.edit << "\n";
  // Channels with the same change share one line, in the order the changes
  // first appear. Found by text in a map: a ripple can move every clip.
  std::vector<std::pair<std::string, std::vector<unsigned>>> lines;
  std::unordered_map<std::string, size_t> lineOf;
  for (const Change& c : report.changes) {
    std::string text = changeText(c, mode);
    const auto [at, added] = lineOf.try_emplace(text, lines.size());
    if (added)
      lines.push_back({std::move(text), {c.channel}});
    else
      lines[at->second].second.push_back(c.channel);
  }
  for (const auto& [text, channels] : lines) {
    std::string names = channelList(channels);
    names.resize(std::max<size_t>(names.size(), 8), ' ');
    out << "  " << names << "  " << text << "\n";
  }
}

std::string reportJson(const EditReport& report, const TimecodeMode& mode) {
  std::string json = "{\"edit\": " + jsonString(report.edit) + ", \"changes\": [";
  for (size_t i = 0; i < report.changes.size(); ++i) {
    const Change& c = report.changes[i];
    const Piece& subject = c.before.empty() ? c.after[0] : c.before[0];
    json += i ? ",\n      " : "\n      ";
    json += "{\"channel\": " + jsonString(channelName(c.channel)) +
            ", \"change\": " + jsonString(c.kind) + ", \"name\": " + jsonString(subject.name) +
            ", \"reel\": " + jsonString(subject.reel) +
            ", \"event\": " + std::to_string(subject.event) + ", \"before\": [";
    for (size_t k = 0; k < c.before.size(); ++k)
      json += (k ? ", " : "") + pieceJson(c.before[k], mode);
    json += "], \"after\": [";
    for (size_t k = 0; k < c.after.size(); ++k)
      json += (k ? ", " : "") + pieceJson(c.after[k], mode);
    json += "]";
    if (c.kind == "moved" || c.kind == "slipped")
      json += ", \"frames\": " + std::to_string(c.frames);
    json += "}";
  }
  json += report.changes.empty() ? "]}" : "\n    ]}";
  return json;
}
