// Shared pieces of the library's rows: the space laid out as in layout.h,
// kept between rows of the same size.
#ifndef TCSPACE_BENCH_LIB_COMMON_H
#define TCSPACE_BENCH_LIB_COMMON_H

#include <chrono>
#include <cstdint>

#include "alloc_count.h"
#include "layout.h"
#include "tcspace.h"

namespace tcsbench {

// One source for every clip: all clips carry the same id, as clips cut from
// one recording do (and as the peer uses one producer for all its clips).
inline constexpr uint64_t kSourceId = 1;

// A clip of the layout, ready for tcsAddClip.
void MakeClip(CClip& clip, unsigned start, unsigned length, unsigned channel);

// The space holding `clips` clips on `channels` channels (slots 0-3 and
// 32-47 when 20), laid out by tcsAddClip. One space is kept at a time; asking
// for another layout closes the kept one.
CTimeCodeSpace* SharedSpace(long clips, unsigned channels);
// Builds a new space of the layout (the caller closes it, or adopts it).
CTimeCodeSpace* BuildSpace(long clips, unsigned channels);
// Makes `space`, built by BuildSpace(clips, channels), the kept space.
void AdoptSpace(CTimeCodeSpace* space, long clips, unsigned channels);
// Slot of the c-th channel of a 20-channel layout.
unsigned ChannelSlot(unsigned c);

}  // namespace tcsbench

#endif  // TCSPACE_BENCH_LIB_COMMON_H
