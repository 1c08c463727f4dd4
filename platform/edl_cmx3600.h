// The CMX 3600 event format shared by the EDL writer and reader: channel
// fields and the comment lines of this library.
//
// An event line is
//   NNN  REEL____ CHAN_ TRAN DUR SRC-IN SRC-OUT REC-IN REC-OUT
// with a 3-digit event number, the reel in 8 columns, the channel field in 5,
// the transition (C, D, Wnnn) in 4 and the transition length in 3 (blank for
// a cut). Outs are exclusive. Comment lines beginning "* TCS " carry what the
// standard fields cannot say, so that this library's reader restores the
// event exactly; other readers ignore them.
#ifndef TCSPACE_PLATFORM_EDL_CMX3600_H
#define TCSPACE_PLATFORM_EDL_CMX3600_H

#include <cstddef>
#include <string_view>

// Channel fields that CMX 3600 names, with the masks they stand for: video
// bit 0 is V, audio bits 0-3 are A (A1), A2, A3, A4.
struct EdlChannelField {
  const char* text;
  unsigned videoMask;
  unsigned audioMask;
};

// The standard fields, widest first.
extern const EdlChannelField kEdlChannelFields[];
extern const size_t kEdlChannelFieldCount;

// The widest standard field whose channels all lie in the given masks; when
// the masks name nothing CMX 3600 can name, "V" (or "A" for audio only).
const EdlChannelField& edlChannelFieldFor(unsigned videoMask, unsigned audioMask);
// The field of that text, or null.
const EdlChannelField* edlFindChannelField(std::string_view text);

constexpr unsigned kEdlMaxEventNumber = 999;
constexpr size_t kEdlReelWidth = 8;
constexpr const char* kEdlNoReel = "AX";     // reel field of a clip without reel
constexpr const char* kEdlBlackReel = "BL";  // black

// Comment lines. The writer writes exactly these prefixes.
constexpr std::string_view kEdlFromClipName = "* FROM CLIP NAME: ";
constexpr std::string_view kEdlToClipName = "* TO CLIP NAME: ";
constexpr std::string_view kEdlComment = "* COMMENT: ";
constexpr std::string_view kEdlTcsShortName = "* TCS SHORT NAME: ";
constexpr std::string_view kEdlTcsReel = "* TCS REEL: ";
constexpr std::string_view kEdlTcsChannels = "* TCS CHANNELS: ";
constexpr std::string_view kEdlTcsEffect = "* TCS EFFECT: ";

#endif  // TCSPACE_PLATFORM_EDL_CMX3600_H
