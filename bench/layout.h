// The timeline every benchmark program lays out, so that the library, the
// lower bound and the peer measure the same work on the same frames.
//
// n clips on one channel: clip i starts at i * step and lasts `length`
// frames, followed by a gap of `gap` frames. The layout spans about 10^7
// frames for every n, inside the 10692000-frame timeline. Multi-channel
// layouts spread n clips over 20 channels, each channel shifted by its index.
#ifndef TCSPACE_BENCH_LAYOUT_H
#define TCSPACE_BENCH_LAYOUT_H

#include <cstdint>
#include <random>
#include <vector>

namespace tcsbench {

// The sizes of the single-channel rows and of the multi-channel rows.
inline constexpr long kSizes[] = {1000, 10000, 100000, 1000000};
inline constexpr long kMultiClips = 100000;
// The multi-channel size that the peer can build in seconds (1000 clips on
// each of its 20 playlists); the library and the bound run it too.
inline constexpr long kPeerMultiClips = 20000;
inline constexpr unsigned kChannels = 20;
// Clips moved by the ripple edits near the end of the timeline.
inline constexpr unsigned kTailClips = 10;
// Clips exported to and imported from an EDL.
inline constexpr long kEdlClips = 10000;

struct Layout {
  unsigned step;    // distance between clip starts
  unsigned length;  // frames of each clip
  unsigned gap;     // empty frames after each clip

  explicit Layout(long clips)
      : step(clips >= 1000000 ? 10u : static_cast<unsigned>(10000000 / clips)),
        length(step - step / 5),
        gap(step / 5) {}

  unsigned Start(long i, unsigned channel = 0) const {
    return static_cast<unsigned>(i) * step + channel;
  }
  // Frames inserted by a ripple insert; the insert moves ranges by
  // rippleLength + 1, which a delete of rippleLength + 1 frames undoes.
  unsigned RippleLength() const { return gap > 2 ? gap / 2 : 1; }
};

// A fixed table of frames to search, cycled through by the iterations, the
// same in every program (one seed).
class FrameTable {
 public:
  static constexpr std::size_t kSize = 4096;

  // `inside`: frames that a clip covers; otherwise frames in the gaps.
  FrameTable(long clips, bool inside) {
    Layout layout(clips);
    std::mt19937 rng(20240611u);
    std::uniform_int_distribution<long> pick(0, clips - 1);
    frames_.reserve(kSize);
    for (std::size_t k = 0; k < kSize; ++k) {
      const unsigned start = layout.Start(pick(rng));
      const unsigned span = inside ? layout.length : layout.gap;
      const unsigned base = inside ? start : start + layout.length;
      frames_.push_back(base + static_cast<unsigned>(rng() % span));
    }
  }

  unsigned operator[](std::size_t k) const { return frames_[k & (kSize - 1)]; }

 private:
  std::vector<unsigned> frames_;
};

// Clip indexes for the edits at random places, same in every program.
class IndexTable {
 public:
  static constexpr std::size_t kSize = 4096;

  explicit IndexTable(long clips) {
    std::mt19937 rng(7919u);
    std::uniform_int_distribution<long> pick(0, clips - 1);
    for (std::size_t k = 0; k < kSize; ++k) indexes_.push_back(pick(rng));
  }
  long operator[](std::size_t k) const { return indexes_[k & (kSize - 1)]; }

 private:
  std::vector<long> indexes_;
};

}  // namespace tcsbench

#endif  // TCSPACE_BENCH_LAYOUT_H
