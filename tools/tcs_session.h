// The tcs tool's link to the library: one space loaded from an EDL, the
// library's error reports, the clip walk, channel and timecode texts.
#ifndef TCSPACE_TOOLS_TCS_SESSION_H
#define TCSPACE_TOOLS_TCS_SESSION_H

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tcspace.h"

class InputFile;
class OutputFile;

// Exit codes of the tool.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitRefused = 3;  // an edit that would not do what it says

// A failure that ends the command: its message goes to stderr, its code is
// the exit code.
struct ToolError {
  int code;
  std::string message;
};

// The library's result codes by name, with what they mean and, where the
// command line can help, how.
struct ResultName {
  unsigned code;
  const char* name;
  const char* meaning;
  const char* hint;  // "; check --flags", or null
};
const ResultName* resultName(unsigned code);
// "the stretch is empty, reversed or too long (TCSERR_BAD_RANGE, 0xA808F013)":
// the meaning, then the name, then the code; "error 0x..." for a code of
// no name.
std::string describeResult(unsigned code);

[[noreturn]] void usageError(std::string message);
[[noreturn]] void inputError(std::string message);
[[noreturn]] void refusal(std::string message);

// The channels of the walk: video V1-V4 (slots 0-3), audio A1-A16 (slots
// 32-47). Index 0-3 is V1-V4, 4-19 is A1-A16.
constexpr unsigned kVideoChannels = 4;
constexpr unsigned kAudioChannels = 16;
constexpr unsigned kWalkChannels = kVideoChannels + kAudioChannels;

struct ChannelMasks {
  unsigned video = 0;
  unsigned audio = 0;
};

std::string channelName(unsigned index);  // "V1" ... "A16"
unsigned channelSlot(unsigned index);     // the library's slot
bool channelInMasks(unsigned index, const ChannelMasks& m);
// "V1" or "a12"; false for anything else.
bool parseChannel(std::string_view text, unsigned& index);
// "V1,V2,A1-A4"; throws a usage error naming the bad part.
ChannelMasks parseChannelList(std::string_view text);
ChannelMasks allChannels();
// "V1,V2,A1-A4": the channels of `m`, runs of three or more as ranges.
std::string channelsText(const ChannelMasks& m);

// How the timeline's frames read as timecode. `fps` is the timecode's
// nominal frame count per second (24 for 23.976), `rate` the rate as the
// user names it.
struct TimecodeMode {
  unsigned fps = 30;
  bool dropFrame = false;
  std::string rate = "30";
  bool rateGiven = true;  // false: no --fps, so an .otio file's own rate stands
  // "30 fps", "29.97 fps drop-frame"
  std::string describe() const;
};

std::string formatTimecode(unsigned frames, const TimecodeMode& mode);
// "HH:MM:SS:FF", "HH:MM:SS;FF" or a plain frame number; throws a usage
// error that names `what` on anything else.
unsigned parseTimecode(std::string_view text, const TimecodeMode& mode, std::string_view what);
// The same without the timeline's limit: a frame past TCS_TC_MAX is
// returned as it is, for the caller to refuse in its own words.
unsigned parseFrameUnlimited(std::string_view text, const TimecodeMode& mode,
                             std::string_view what);

// One event of the walk: a clip and every walked channel that plays it from
// the same frame.
struct TimelineEvent {
  unsigned event = 0;              // the list's own event number; 0 for a clip made here
  unsigned recIn = 0, recOut = 0;  // out exclusive
  unsigned srcIn = 0, srcOut = 0;
  ChannelMasks channels;
  std::string name, reel, clipName, comment;
  unsigned effectType = 0, effectDuration = 0;
  std::string effectName;  // empty for a cut
  // The source points the list gives the event where they differ from one
  // source frame per record frame (a speed change or freeze).
  bool hasListSource = false;
  unsigned listSrcIn = 0, listSrcOut = 0;
  // The clip's identifier: one per event the list gave, shared by the
  // clips of that event on every channel and by the pieces edits cut.
  uint64_t id = 0;
  // An "M2" speed change (speedRate 0: none): tenths of a frame per
  // second, 0 for a freeze.
  int speedTenths = 0;
  unsigned speedRate = 0;
  // The clip's markers on the frames it plays, at their record frames.
  struct Marker {
    unsigned frame = 0;
    std::string colour, text;
  };
  std::vector<Marker> markers;
  // A key over this clip: 'K' (key in), 'O' (key out) or 0, with its fade
  // and the foreground's reel and source in.
  unsigned key = 0, keyDuration = 0, keySrcIn = 0;
  std::string keyReel;
  // The lines the list gave the event that no field holds ("* LOC: ...").
  std::vector<std::string> kept;
  unsigned shownSrcIn() const { return hasListSource ? listSrcIn : srcIn; }
  unsigned shownSrcOut() const { return hasListSource ? listSrcOut : srcOut; }

  bool isTransition() const { return !effectName.empty(); }
  bool isDissolve() const { return isTransition() && effectType == 0; }
  // Takes the event number, name, reel, short name, comment and transition from
  // `clip`.
  void takeTextsOf(const CClip& clip);
};

// The event number the list gave the line that `clip` came from; 0 for a
// clip not read from a list.
unsigned eventNumberOf(const CClip& clip);

// The events of the whole timeline of `space` in walk order. Nothing may
// edit the space meanwhile.
std::vector<TimelineEvent> walkEvents(CTimeCodeSpace* space);

// What plays at frame `tc` of walk channel `channel` (index 0-19), as
// `tcs at` finds it. `find` is exact, nearest, prev or next: what to find
// when no clip covers the frame. Nothing may edit the space meanwhile.
struct ClipAt {
  bool found = false;        // a clip was found (on the asked side, for prev and next)
  bool covers = false;       // it covers the frame
  unsigned sourceFrame = 0;  // with covers: the source frame shown, at the clip's speed
  TimelineEvent clip;        // the clip found, as an event of `channel`
};
ClipAt clipAt(CTimeCodeSpace* space, unsigned tc, unsigned channel, const std::string& find);

// How a written list is laid out: the reel column width (8, 32 or 128; 0:
// the smallest that holds every reel) and the video channel it holds (0:
// all of them).
struct EdlLayout {
  unsigned reelWidth = 0;
  unsigned videoTrack = 0;
};

// "NAME.edl" with video channel n gives "NAME.Vn.edl"; a name without ".edl"
// gets ".Vn.edl" appended.
std::string trackListPath(const std::string& output, unsigned track);

// The kinds of list the tool reads and writes.
enum class ListFormat { Edl, Otio };
// The format a file's name gives: ".otio" (any case) is OpenTimelineIO,
// any other name an EDL.
ListFormat listFormatOfName(const std::string& path);
// The format to write `output` as: `to` (--to) when given, else as its
// extension says (.edl or .otio, any case); standard output ("-") and an
// existing device or FIFO are EDLs. Any other name is a usage error.
ListFormat outputListFormat(const std::string& output, const std::string& to);
// A usage error for a picture not named .svg (unless `force`); standard
// output and an existing device or FIFO take any.
void checkSvgOutput(const std::string& output, bool force);
// "edl" or "otio", as --from and --to give it; a usage error for others.
ListFormat parseListFormat(const std::string& name, const std::string& option);

// Reads a list into `space` as the tool reads it, at the rate of `mode`: an
// EDL, or an .otio file without TCS_OTIO_STRICT (so every note is
// reported). After a successful read (0) `title` and the drop-frame flag of
// `mode` are the list's. With `strict` an EDL line the reader cannot read
// refuses the list. Returns the library's result; the library reports
// through its error output.
unsigned readListInto(CTimeCodeSpace* space, const std::string& path, ListFormat format,
                      TimecodeMode& mode, std::string& title, bool strict = false);
// Writes the whole space to `path` as the tool writes it, at the rate of
// `mode`, named `title` (at most 255 bytes: the longest the options hold):
// a CMX 3600 EDL of one state of the timeline laid
// out as `layout` says, or an .otio file starting at the first clip.
// Returns the library's result.
unsigned writeListFrom(CTimeCodeSpace* space, const char* path, ListFormat format,
                       const TimecodeMode& mode, const std::string& title, const EdlLayout& layout);
// The video channels that get a list of their own when the lists are
// written per track: V1 always (it carries the audio), V2-V4 when they hold
// clips.
std::vector<unsigned> perTrackVideoTracks(const CTimeCodeSpace* space);

// A space of the library, opened for one command, with the reports the
// library makes while the tool uses it.
class Session {
 public:
  explicit Session(TimecodeMode mode);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Reads a list into the space: an EDL or an .otio file, as `format` says
  // (nullopt: as the file's name says). Throws an input error with the
  // library's reports when it refuses the file. The title (the timeline's
  // name) and the frame count mode come along. The reader's notes go to
  // stderr; with `strict` they are an input error.
  void load(const std::string& path, bool strict = false,
            std::optional<ListFormat> format = std::nullopt);
  // The events of the whole timeline in walk order.
  std::vector<TimelineEvent> events() const;
  // Runs one mode record; throws an input error when the library reports.
  void setMode(TCSMODE& mode, std::string_view what);
  // The library's reports since the last check, for a caller that words
  // them itself.
  std::vector<std::string> takeReports() { return std::exchange(reports_, {}); }
  // Writes the timeline as a list of `format`: a CMX 3600 EDL laid out as
  // `layout` says, or an .otio file (at the mode's rate, named by the
  // title, starting at the first clip). The file is replaced only whole.
  void writeList(const std::string& path, ListFormat format, const EdlLayout& layout = {});
  // Writes the timeline as a CMX 3600 EDL; the file is replaced only whole.
  void writeEdl(const std::string& path, const EdlLayout& layout = {});
  // One list per video channel that holds clips (V1's always, with the
  // audio): NAME.V1.edl, NAME.V2.edl, ...; prints each path written.
  void writeEdlPerTrack(const std::string& output, unsigned reelWidth, std::ostream& out);

  CTimeCodeSpace* space() const { return space_; }
  const TimecodeMode& mode() const { return mode_; }
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

 private:
  // Throws an input error when the library has reported since the last call.
  void throwReports(std::string_view context);
  void loadEdl(const InputFile& input, bool strict);
  void loadOtio(const InputFile& input, bool strict);
  // Prints the reader's notes and throws on a refused read (or, with
  // `strict`, on any note).
  void finishRead(const InputFile& input, unsigned result, bool strict);
  void writeOtio(const std::string& path);
  // Throws on a failed write (naming the output, not the file the writer
  // used, with the system's reason `err`), else puts the output in place.
  void finishWrite(OutputFile& target, unsigned result, int err, const char* kind);

  CTimeCodeSpace* space_;
  TimecodeMode mode_;
  std::string title_;
  std::vector<std::string> reports_;
};

// The command's frame rate option: 23.976, 24, 25, 29.97 (drop-frame 30),
// 30, 50, 59.94 or 60 (empty: 30, not given); a usage error for anything
// else.
TimecodeMode timecodeMode(const std::string& fps);
// The rates timecodeMode takes, for the help text.
extern const char* const kFrameRateHelp;
// The mode of the rate an .otio file was read at.
TimecodeMode modeOfOtioRate(const TCSLISTINFO& info);
// The TCS_OTIO_RATE_* of a mode (29.97 with or without drop-frame).
unsigned otioRateOf(const TimecodeMode& mode);

// What a command writes, to keep it from writing over a file of another kind.
enum class OutputKind { Edl, Otio, Svg };
OutputKind outputKindOf(ListFormat format);
// Refuses (as a usage error) an output that is the command's input, or an
// existing file of another kind, unless `force`.
void checkOutput(const std::string& input, const std::string& output, OutputKind kind, bool force);

// The sample programme that ships in examples/programme.edl.
const char* tcsSampleEdl();

#endif  // TCSPACE_TOOLS_TCS_SESSION_H
