// The CMX 3600 event format shared by the EDL writer and reader: channel
// fields and the comment lines of this library.
//
// An event line is
//   NNN  REEL____ CHAN_ TRAN DUR SRC-IN SRC-OUT REC-IN REC-OUT
// with a 3-digit event number, the reel in 8 columns (32 or 128 on
// request), the channel field in 5, the transition (C, D, Wnnn, KB, K, KO)
// in 4 and the transition length in 3 (blank for a cut). Outs are
// exclusive. An "M2" line after it gives a speed change. Comment lines
// beginning "* TCS " carry what the standard fields cannot say, so that
// this library's reader restores the event exactly; other readers ignore
// them.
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

// Channels a field names beyond the standard ones: V2-V4 (video bits 1-3)
// and A5-A16 (audio bits 4-15); "An" and "Vn" name channel n.
constexpr unsigned kEdlVideoFields = 4;
constexpr unsigned kEdlAudioFields = 16;

enum class EdlChannelParse { Ok, NoSlot, Malformed };
// Reads a channel field: the standard fields, "Vn" (n 1-4), "An" (n 1-16)
// and combinations joined by '/'. NoSlot for a field that names a channel
// with no slot here ("NONE", "A17" and up); Malformed for any other text
// (also "V5" and up).
EdlChannelParse edlParseChannel(std::string_view text, unsigned& videoMask, unsigned& audioMask);

// The fields that name the masks exactly, one event each: the combined
// fields where they fit, then one field per channel. `rest` receives the
// bits that no field names (video 5 and up, audio 17 and up).
struct EdlFieldSplit {
  const char* fields[kEdlVideoFields + kEdlAudioFields];
  unsigned video[kEdlVideoFields + kEdlAudioFields];
  unsigned audio[kEdlVideoFields + kEdlAudioFields];
  size_t count = 0;
  unsigned restVideo = 0, restAudio = 0;
};
EdlFieldSplit edlSplitChannels(unsigned videoMask, unsigned audioMask);

constexpr unsigned kEdlMaxEventNumber = 999;
constexpr size_t kEdlReelWidth = 8;          // the standard reel field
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
constexpr std::string_view kEdlTcsKeyReel = "* TCS KEY REEL: ";
constexpr std::string_view kEdlTcsSourceIn = "* TCS SOURCE IN: ";

// Reel field widths the writer offers; the writer's default is the standard
// 8, the export's the smallest that holds every reel.
constexpr unsigned kEdlReelWidths[] = {8, 32, 128};

#endif  // TCSPACE_PLATFORM_EDL_CMX3600_H
