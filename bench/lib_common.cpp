/*
 * Fills spaces with evenly spaced clips and keeps one of them between calls. SharedSpace returns
 * the kept space when both counts match; otherwise it closes it, builds another and hands that to
 * AdoptSpace. A pointer from an earlier call is therefore dead once a different layout is asked
 * for.
 */
#include "lib_common.h"

#include <memory>

namespace tcsbench {

namespace {

struct Kept {
  long clips = 0;
  unsigned channels = 0;
  CTimeCodeSpace* space = nullptr;
};

Kept& KeptSpace() {
  static Kept kept;
  return kept;
}

}  // namespace

void MakeClip(CClip& clip, unsigned start, unsigned length, unsigned channel) {
  clip.start = start;
  clip.length = length;
  clip.srcIn = 1000 + start;
  clip.srcOut = 1000 + start + length;
  clip.srcFirst = 0;
  clip.srcLast = 1000 + start + length;
  // Slots from 32 up restart at bit 0 of the audio mask: slot 33 gives audioMask 2. Shifting a
  // 32-bit value by the slot itself would be undefined there.
  if (channel < 32) {
    clip.videoMask = 1u << channel;
    clip.audioMask = 0;
  } else {
    clip.videoMask = 0;
    clip.audioMask = 1u << (channel - 32);
  }
  clip.id = kSourceId;
}

unsigned ChannelSlot(unsigned c) { return c < 4 ? c : 32 + (c - 4); }

CTimeCodeSpace* BuildSpace(long clips, unsigned channels) {
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  // Rounds down to whole clips: 100000 over 20 channels gives 5000 each, 2000 frames apart.
  const long perChannel = clips / channels;
  const Layout layout(perChannel);
  auto clip = std::make_unique<CClip>();
  for (long i = 0; i < perChannel; ++i) {
    for (unsigned c = 0; c < channels; ++c) {
      const unsigned slot = channels == 1 ? 0 : ChannelSlot(c);
      MakeClip(*clip, layout.Start(i, c), layout.length, slot);
      tcsAddClip(space, clip.get(), slot);
    }
  }
  return space;
}

void AdoptSpace(CTimeCodeSpace* space, long clips, unsigned channels) {
  Kept& kept = KeptSpace();
  // Adopting the space already kept must not close it; null closes the kept one and leaves none.
  if (kept.space && kept.space != space) tcsClose(kept.space);
  kept.space = space;
  kept.clips = clips;
  kept.channels = channels;
}

CTimeCodeSpace* SharedSpace(long clips, unsigned channels) {
  Kept& kept = KeptSpace();
  if (kept.space && kept.clips == clips && kept.channels == channels) return kept.space;
  // Free the old layout before building the new one: the large ones take
  // gigabytes.
  AdoptSpace(nullptr, 0, 0);
  AdoptSpace(BuildSpace(clips, channels), clips, channels);
  return kept.space;
}

}  // namespace tcsbench
