// Reading CMX 3600 text: the golden file back, broken inputs, line endings,
// timecode conversion and writer -> reader round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/edl_reader.h"
#include "platform/edl_timecode.h"
#include "platform/platform.h"
#include "support/edl_fixtures.h"
#include "support/read_file.h"

namespace fs = std::filesystem;

namespace {

using tcstest::readFile;

// Feeds edit list text to tcsParseCmx3600 and compares the events, notes and errors with
// hand-built ones. The helpers event and withEffect make the expected events and expectSameEvents
// compares them through sameAs. Most tests parse in the tolerant mode, where an odd line is noted
// and passed over; the broken inputs are also parsed in strict mode, where it ends the parse. The
// timecode functions are tested on their own in both directions. The seeded round trip writes
// random lines to a temporary file, closes it, parses it, and joins the events that were split by
// channel before comparing.
std::vector<EdlEvent> parseOk(const std::string& text, unsigned fps = 30, bool df = false,
                              EdlParseInfo* info = nullptr) {
  std::vector<EdlEvent> events;
  EdlParseError err;
  // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failure the
  // caller still gets whatever events were read.
  EXPECT_TRUE(tcsParseCmx3600(text, fps, df, events, err, info))
      << "line " << err.line << ": " << err.message;
  return events;
}

EdlEvent event(unsigned recIn, unsigned srcIn, unsigned length, unsigned video, unsigned audio,
               const char* reel, const char* name = "", const char* comment = "") {
  EdlEvent e;
  e.recIn = recIn;
  // One length serves both ranges, so an event made here always runs at normal speed. Note the
  // order of arguments: record in point first, then source in point.
  e.recOut = recIn + length;
  e.srcIn = srcIn;
  e.srcOut = srcIn + length;
  e.videoMask = video;
  e.audioMask = audio;
  e.reel = reel;
  e.nameText = name;
  e.comment = comment;
  return e;
}

// Takes a copy, so the event passed in is unchanged. The letter is 'W' for dissolves as well: a D
// line is expected as type 0, and W001 as type 1.
EdlEvent withEffect(EdlEvent e, unsigned type, unsigned duration) {
  e.transition = 'W';
  e.effectType = type;
  e.effectDuration = duration;
  return e;
}

void expectSameEvents(const std::vector<EdlEvent>& got, const std::vector<EdlEvent>& want) {
  // Must stop here on a mismatch, since the loop indexes both lists by the size of the first.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_TRUE(got[i].sameAs(want[i]))
        << "event " << i << ": reel '" << got[i].reel << "' rec " << got[i].recIn << "-"
        << got[i].recOut << " name '" << got[i].nameText << "'";
}

// What tests/data/edl_golden_cmx3600.edl says, event by event.
std::vector<EdlEvent> goldenEvents() {
  EdlEvent fx = event(0, 0, 30, 0, 2, "FX");
  fx.clipName = "fx01";
  // Events stand in list order, not by record time: MUSIC at frame 0 follows the event at 540. Bit
  // 0 of a mask is the first channel, so audio 3 is A1 and A2, video 4 is V3 and audio 0x10 is A5.
  return {
      event(0, 3600, 150, 1, 0, "TAPE01", "Opening.mov"),
      withEffect(event(150, 900, 300, 1, 0, "TAPE02", "Interview"), 0, 30),
      withEffect(event(450, 0, 90, 1, 0, "TAPE03", "", "Wipe in"), 1, 15),
      event(540, 60, 60, 1, 1, "", "NoReel", "no reel here"),
      event(0, 0, 600, 0, 3, "MUSIC", "Score"),
      event(600, 10, 30, 1, 1, "CAM B 2"),  // V1, V3 and A1: "B" and "V3"
      event(600, 10, 30, 4, 0, "CAM B 2"),
      withEffect(event(1000, 100, 45, 1, 0, "LONGREELNAME01"), 22, 20),
      fx,
      event(2000, 0, 10, 1, 0, "R9"),
      event(0, 0, 30, 0, 0x10, "VO"),
  };
}

TEST(EdlReader, GoldenFileGivesItsEvents) {
  EdlParseInfo info;
  auto events = parseOk(readFile(TCS_TEST_DATA_DIR "/edl_golden_cmx3600.edl"), 30, false, &info);
  expectSameEvents(events, goldenEvents());
  EXPECT_EQ(info.title, "GOLDEN");
  EXPECT_FALSE(info.dropFrame);
  // Line numbers count from 1. The expected events carry none, and sameAs does not compare them,
  // so one is checked here.
  EXPECT_EQ(events[1].line, 7u);
}

TEST(EdlReader, CrlfReadsAsLf) {
  std::string text = readFile(TCS_TEST_DATA_DIR "/edl_golden_cmx3600.edl"), crlf;
  for (char c : text) {
    // Puts a CR before each line end; a CR left on a line would end up in its last field, such as
    // a clip name or timecode.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  expectSameEvents(parseOk(crlf), goldenEvents());
}

TEST(EdlReader, AByteOrderMarkBeforeTheTitleIsSkipped) {
  EdlParseInfo info;
  // The three bytes come before the T of TITLE, so the title is found only if they are dropped
  // first. The escape \xBF ends there because T is not a hexadecimal digit.
  auto events = parseOk(
      "\xEF\xBB\xBFTITLE: MARKED\n"
      "001  R        V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n",
      30, false, &info);
  EXPECT_EQ(info.title, "MARKED");
  EXPECT_TRUE(info.notes.empty());
  EXPECT_EQ(events.size(), 1u);
}

TEST(EdlReader, OtherToolsLines) {
  const std::string text =
      "TITLE: OTHER\n"
      "FCM: DROP FRAME\n"
      "* a comment before any event\n"
      "001  AX       V     C        01:00:00;00 01:00:05;00 00:00:00;00 00:00:05;00\n"
      "* SOURCE FILE: whatever\n"
      "M2   AX       050.0                01:00:00;00\n"
      "002  REEL2    A     K B  010 00:00:00:00 00:00:01:00 00:00:05:00 00:00:06:00\n"
      "003  BL       V     C        00:00:00:00 00:00:02:00 00:00:06:00 00:00:08:00\n"
      "SPLIT:    AUDIO DELAY=  00:00:00:05\n"
      "004  AX       A2/V  D    010 00:00:00:00 00:00:01:00 00:00:08:00 00:00:09:00\n"
      "* COMMENT: one\n"
      "* COMMENT: two\n";
  // The list's own FCM line has to win over the false passed to parseOk for drop-frame counting.
  EdlParseInfo info;
  auto events = parseOk(text, 30, false, &info);
  EXPECT_TRUE(info.dropFrame);
  // An hour has 108000 frame numbers at 30 per second, and drop-frame skips two in 54 of its 60
  // minutes: 108000 - 108 = 107892.
  unsigned hour = 107892;  // one hour of 29.97 drop-frame
  // Reel AX comes back as an empty reel, while BL below, an event with a real length, keeps its
  // name.
  EdlEvent fast = event(0, hour, 150, 1, 0, "");
  // A comment with no known meaning is kept word for word, line end included, on the event it
  // follows.
  fast.kept = "* SOURCE FILE: whatever\n";
  // The M2 field 050.0 is 500 tenths, stored with the rate of the list. The list's own source
  // range is kept beside it, here 150 frames from the one-hour mark.
  fast.speedTenths = 500;
  fast.speedRate = 30;
  fast.speedTc = hour;
  fast.listLength = 150;
  fast.listSrcIn = hour;
  fast.listSrcOut = hour + 150;
  // The A2/V field sets video bit 0 and audio bit 1, and the two COMMENT lines are joined by a
  // line break.
  EdlEvent split = withEffect(event(240, 0, 30, 1, 2, "", "", "one\ntwo"), 0, 10);
  // The SPLIT line stands before event 004 in the text and belongs to it, not to event 003 above
  // it.
  split.kept = "SPLIT:    AUDIO DELAY=  00:00:00:05\n";
  std::vector<EdlEvent> want = {fast, event(150, 0, 30, 0, 1, "REEL2"),
                                event(180, 0, 60, 1, 0, "BL"), split};
  expectSameEvents(events, want);
  std::vector<unsigned> noteLines;
  for (const EdlNote& n : info.notes) noteLines.push_back(n.line);
  // The comment before any event, the key background without a key.
  EXPECT_EQ(noteLines, (std::vector<unsigned>{3, 7}));
}

TEST(EdlReader, FromClipNameOfATransitionNamesTheOutgoingClip) {
  // Four event lines give three events: the zero-length 002 line is the outgoing side and is
  // folded into the wipe. With both comments present the TO name goes to the incoming clip, and
  // a.mov is not put on the first event. Event 003 has a FROM name alone, so that one names the
  // clip itself.
  const std::string text =
      "001  A        V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n"
      "002  A        V     C        00:00:01:00 00:00:01:00 00:00:01:00 00:00:01:00\n"
      "002  B        V     W001 005 00:00:00:00 00:00:01:00 00:00:01:00 00:00:02:00\n"
      "* FROM CLIP NAME: a.mov\n"
      "* TO CLIP NAME: b.mov\n"
      "003  C        V     D    005 00:00:00:00 00:00:01:00 00:00:02:00 00:00:03:00\n"
      "* FROM CLIP NAME: c.mov\n";
  expectSameEvents(parseOk(text), {event(0, 0, 30, 1, 0, "A"),
                                   withEffect(event(30, 0, 30, 1, 0, "B", "b.mov"), 1, 5),
                                   withEffect(event(60, 0, 30, 1, 0, "C", "c.mov"), 0, 5)});
}

TEST(EdlReader, BrokenInputsGiveLineAndMessage) {
  const std::string ok =
      "001  R        V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n";
  struct {
    std::string text;
    unsigned line;
    const char* message;
  } cases[] = {
      {"TITLE: X\n\n001  R V C 00:00:00:00 00:00:01:00 00:00:00:00\n", 3, "truncated event line"},
      {"001  R V\n", 1, "truncated event line"},
      {ok + "002  R V C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00 00:00:01:00\n", 2,
       "extra fields in event line"},
      {ok + "002  R X9 C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n", 2,
       "unknown channel 'X9'"},
      {ok + "002  R V/Q C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n", 2,
       "unknown channel 'V/Q'"},
      {"001  R V D 12345 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n", 1,
       "bad transition duration '12345'"},
      {ok + "M2   R  fast  00:00:00:00\n", 2, "bad M2 speed 'fast'"},
      {ok + "M2   R  050.0\n", 2, "bad M2 line"},
      {ok + "AUD  5\n", 2, "bad AUD line"},
      {ok + std::string("* FROM CLIP NAME: take\0 2\n", 26), 2, "NUL byte at column 23"},
      {std::string("001  R\0 V C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n", 61), 1,
       "NUL byte at column 7"},
      {std::string("TITLE: A\0B\n", 11) + ok, 1, "NUL byte at column 9"},
      {"just some text\nand more\n", 0, "no EDL events"},
      {"", 0, "no EDL events"},
      {"001  R V X 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n", 1, "unknown transition 'X'"},
      {"001  R V D 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n", 1,
       "missing transition duration"},
      {"001  R V C 00:00:00:0 00:00:01:00 00:00:00:00 00:00:01:00\n", 1,
       "bad timecode '00:00:00:0'"},
      {"001  R V C 00:00:00:00 00:00:01:00 00:0a:00:00 00:00:01:00\n", 1,
       "bad timecode '00:0a:00:00'"},
      {"001  R V C 00:00:00:30 00:00:01:00 00:00:00:00 00:00:01:00\n", 1,
       "frame count past the frame rate in timecode '00:00:00:30'"},
      {"001  R V C 00:00:60:00 00:01:01:00 00:00:00:00 00:00:01:00\n", 1,
       "minutes or seconds past 59 in timecode '00:00:60:00'"},
      {"001  R V C 00:01:00;00 00:01:01;00 00:00:00:00 00:00:01:00\n", 1,
       "frame number skipped by drop-frame in timecode '00:01:00;00'"},
      {"001  R V C 00:00:00:00 99:00:00:01 00:00:00:00 00:00:01:00\n", 1,
       "frame past 10692000 in timecode '99:00:00:01'"},
      {"001  R V C 00:00:02:00 00:00:01:00 00:00:00:00 00:00:01:00\n", 1,
       "out point before in point"},
      {"1x  R V C 00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n", 1, "bad event number '1x'"},
      {"FCM: HALF FRAME\n", 1, "unknown FCM mode 'HALF FRAME'"},
      {ok + "* TCS CHANNELS: V=0x1\n", 2, "bad channel comment"},
      {ok + "* TCS EFFECT: TYPE=1\n", 2, "bad effect comment"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<EdlEvent> events;
    EdlParseError err;
    // The last argument turns on strict mode, where the first bad line ends the parse with its
    // number and message.
    EXPECT_FALSE(tcsParseCmx3600(c.text, 30, false, events, err, nullptr, true));
    EXPECT_EQ(err.line, c.line);
    EXPECT_EQ(err.message, c.message);
    // Without strict the bad line alone is skipped, with a note naming it
    // and why; a list with no readable event is refused all the same.
    std::vector<EdlEvent> tolerant;
    EdlParseInfo info;
    const bool read = tcsParseCmx3600(c.text, 30, false, tolerant, err, &info);
    // True when the text begins with the good event; texts that begin with the bad line have
    // nothing else to read.
    const bool hasGoodEvent = c.text.rfind(ok, 0) == 0;
    // A NUL byte refuses the whole list even in the tolerant mode, also when a good event precedes
    // it.
    const bool refusedAnyway = std::string(c.message).rfind("NUL byte", 0) == 0;
    // The FCM case is the exception among texts without a good event: an unknown mode is noted and
    // the parse succeeds with no events.
    EXPECT_EQ(read, !refusedAnyway && (hasGoodEvent || c.text.rfind("FCM:", 0) == 0));
    if (!read) {
      // When nothing could be read, the error is still that of the bad line, not a general one
      // about an empty list.
      EXPECT_EQ(err.line, c.line);
      EXPECT_EQ(err.message, c.message);
      continue;
    }
    EXPECT_EQ(tolerant.size(), hasGoodEvent ? 1u : 0u);
    ASSERT_EQ(info.notes.size(), 1u);
    EXPECT_EQ(info.notes[0].line, c.line);
    // Tests that the note starts with the strict message; it may go on after it.
    EXPECT_EQ(info.notes[0].text.rfind(c.message, 0), 0u) << info.notes[0].text;
  }
}

// What other systems write that the reader once refused: each is read, and
// changed only with a note.
TEST(EdlReader, OtherSystemsOddLinesAreRead) {
  const std::string cut1 =
      "001  A        V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<EdlEvent> want;
    // Lines that must have a note, in order; an empty list means the text is read without a
    // remark.
    std::vector<unsigned> noteLines;
  };
  // The M2 field is 000.0, so what has to be set is the rate, the M2 timecode (+00:00:00:10 is
  // frame 10) and the source range as listed. The event's own range stays 0 to 30.
  EdlEvent freeze = event(0, 0, 30, 1, 0, "A");
  freeze.speedRate = 30;
  freeze.speedTc = 10;
  freeze.listLength = 30;
  freeze.listSrcIn = 0;
  freeze.listSrcOut = 30;
  // Source 00:00:06:00 is 6 * 30 = 180 and W001 with 030 is wipe 1 over 30 frames, though its
  // timecodes stand a line below.
  EdlEvent wipe = withEffect(event(30, 180, 30, 1, 0, "B"), 1, 30);
  // A missing transition letter before a duration is read as a dissolve, with a note. An event
  // whose out point precedes its in point is dropped with the name and M2 lines that follow it,
  // and one note covers all three. After the unknown FCM, drop-frame stays on: 00:01:00;02 is
  // frame 1800, since ;00 and ;01 do not exist in that minute.
  const Case cases[] = {
      {"M2 with extra fields",
       cut1 + "M2   A      000.0    MSTR     I +00:00:00:10\n",
       {freeze},
       {2}},
      {"a wipe whose timecodes stand on the next line",
       cut1 + "002  A        V     C        00:00:01:00 00:00:01:00 00:00:01:00 00:00:01:00\n"
              "002  B        V     W001    030\n"
              "     00:00:06:00 00:00:07:00 00:00:01:00 00:00:02:00\n",
       {event(0, 0, 30, 1, 0, "A"), wipe},
       {}},
      {"an empty transition field before a duration",
       cut1 + "002  B        V      008 00:00:06:00 00:00:07:00 00:00:01:00 00:00:02:00\n",
       {event(0, 0, 30, 1, 0, "A"), withEffect(event(30, 180, 30, 1, 0, "B"), 0, 8)},
       {2}},
      {"one event with its out before its in",
       cut1 + "002  B        V     C        00:00:07:00 00:00:06:00 00:00:02:00 00:00:01:00\n"
              "* FROM CLIP NAME: lost.mov\n"
              "M2   B       050.0                00:00:07:00\n"
              "003  C        V     C        00:00:00:00 00:00:01:00 00:00:02:00 00:00:03:00\n",
       {event(0, 0, 30, 1, 0, "A"), event(60, 0, 30, 1, 0, "C")},
       {2}},
      {"an unknown FCM keeps the counting so far",
       "FCM: DROP FRAME\n" + cut1 + "FCM: HALF FRAME\n" +
           "002  B        V     C        00:00:00;00 00:00:01;00 00:01:00;02 00:01:01;02\n",
       {event(0, 0, 30, 1, 0, "A"), event(1800, 0, 30, 1, 0, "B")},
       {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EdlParseInfo info;
    expectSameEvents(parseOk(c.text, 30, false, &info), c.want);
    std::vector<unsigned> lines;
    for (const EdlNote& n : info.notes) lines.push_back(n.line);
    EXPECT_EQ(lines, c.noteLines);
  }
}

TEST(EdlReader, BlackEventsAndFadesFromBlackKeepTheirNames) {
  // The zero-length black line is the outgoing side of the fade and gives no event, so the FROM
  // name goes to the clip that fades in. The second BL has two seconds of length and becomes an
  // event of its own, with reel, name and comment. Blanks before a name are dropped.
  const std::string text =
      "001  BL       V     C        00:00:00:00 00:00:00:00 00:00:00:00 00:00:00:00\n"
      "001  001_JOS_ V     D    048 00:00:10:00 00:00:12:00 00:00:00:00 00:00:02:00\n"
      "* FROM CLIP NAME:  001_JOS_0015_CMP_V0035.MOV\n"
      "002  BL       V     C        00:00:00:00 00:00:02:00 00:00:02:00 00:00:04:00\n"
      "* FROM CLIP NAME: END BLACK\n"
      "* COMMENT: two seconds of black\n";
  EdlParseInfo info;
  expectSameEvents(
      parseOk(text, 30, false, &info),
      {withEffect(event(0, 300, 60, 1, 0, "001_JOS_", "001_JOS_0015_CMP_V0035.MOV"), 0, 48),
       event(60, 0, 60, 1, 0, "BL", "END BLACK", "two seconds of black")});
  EXPECT_TRUE(info.notes.empty());
}

TEST(EdlReader, LocatorsBecomeMarkersAtTheirSourceFrames) {
  const std::string text =
      "001  A        V     C        00:00:10:00 00:00:12:00 00:00:01:00 00:00:03:00\n"
      "LOC: 00:00:01:12 YELLOW DD509_0010\n"
      "* LOC: 00:00:02:00 RED     ANIM FIX NEEDED\n"
      "*LOC: 00:00:02:01 just text\n"
      "* LOC: 00:00:05:00 BLUE    past the event\n"
      "FROM FILE: /media/a.mov\n";
  EdlParseInfo info;
  const std::vector<EdlEvent> events = parseOk(text, 30, false, &info);
  ASSERT_EQ(events.size(), 1u);
  // A marker is a source frame, a colour and a text, parted by tabs. The locator gives a record
  // time: 00:00:01:12 is frame 42, 12 past the record in point 30, so the source frame is 300 + 12
  // = 312. Without a known colour word the middle field stays empty.
  EXPECT_EQ(events[0].markers,
            "312\tYELLOW\tDD509_0010\n"
            "330\tRED\tANIM FIX NEEDED\n"
            "331\t\tjust text\n");
  // The locator at frame 150 lies past the record out point 90, so it is kept as text and noted.
  // It comes after the FROM FILE line here, although the list has it before.
  EXPECT_EQ(events[0].kept,
            "FROM FILE: /media/a.mov\n"
            "* LOC: 00:00:05:00 BLUE    past the event\n");
  ASSERT_EQ(info.notes.size(), 1u);
  EXPECT_EQ(info.notes[0].line, 5u);
}

TEST(EdlTimecode, ConversionBothWays) {
  // Drop-frame skips ;00 and ;01 at each minute not divisible by ten: frame 1799 is 00:00:59;29
  // and 1800 is 00:01:00;02, while 17982 is 00:10:00;00. The flag has no effect at 24 frames per
  // second, where 1800 / 24 = 75 seconds gives 00:01:15:00 with a colon. Hours may take three
  // digits, as at 25 frames per second for 9000000.
  struct {
    unsigned fps;
    bool drop;
    unsigned frames;
    const char* tc;
  } cases[] = {
      {30, true, 0, "00:00:00;00"},         {30, true, 1799, "00:00:59;29"},
      {30, true, 1800, "00:01:00;02"},      {30, true, 3597, "00:01:59;29"},
      {30, true, 3598, "00:02:00;02"},      {30, true, 17981, "00:09:59;29"},
      {30, true, 17982, "00:10:00;00"},     {30, true, 17984, "00:10:00;02"},
      {30, true, 19782, "00:11:00;02"},     {30, true, 107892, "01:00:00;00"},
      {30, true, 2589407, "23:59:59;29"},   {30, false, 1800, "00:01:00:00"},
      {30, false, 10692000, "99:00:00:00"}, {25, false, 0, "00:00:00:00"},
      {25, false, 24, "00:00:00:24"},       {25, false, 25, "00:00:01:00"},
      {25, false, 90000, "01:00:00:00"},    {25, false, 8999999, "99:59:59:24"},
      {25, false, 9000000, "100:00:00:00"}, {24, false, 23, "00:00:00:23"},
      {24, false, 86400, "01:00:00:00"},    {24, true, 1800, "00:01:15:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tc);
    EXPECT_EQ(edlFramesToTimecode(c.frames, c.fps, c.drop), c.tc);
    unsigned frames = 0;
    EXPECT_EQ(edlTimecodeToFrames(c.tc, c.fps, c.drop, frames), EdlTimecodeError::None);
    EXPECT_EQ(frames, c.frames);
  }
}

TEST(EdlTimecode, DropFrameIsExactOverADay) {
  // A drop-frame day has 24 * 107892 = 2589408 frames. The step 7 shares no factor with 30 or with
  // the 17982 frames of a ten-minute block, so the samples shift against both patterns and reach
  // their edges.
  for (unsigned f = 0; f < 2589408; f += 7) {
    unsigned back = 0;
    ASSERT_EQ(edlTimecodeToFrames(edlFramesToTimecode(f, 30, true), 30, true, back),
              EdlTimecodeError::None);
    ASSERT_EQ(back, f);
  }
}

TEST(EdlTimecode, SemicolonMarksDropFrame) {
  unsigned frames = 0;
  // Either the semicolon or the flag is enough for drop-frame counting. Counted without it, ten
  // minutes would be 18000 frames, not 17982.
  EXPECT_EQ(edlTimecodeToFrames("00:10:00;00", 30, false, frames), EdlTimecodeError::None);
  EXPECT_EQ(frames, 17982u);
  EXPECT_EQ(edlTimecodeToFrames("00:10:00:00", 30, true, frames), EdlTimecodeError::None);
  EXPECT_EQ(frames, 17982u);
}

// ---- Writer -> reader round trip -------------------------------------------------

class EdlRoundTrip : public ::testing::TestWithParam<unsigned> {};

std::string trimmedRight(const std::string& s) {
  // A text of blanks alone has no last character to keep and becomes empty.
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The events the writer wrote for one line, one per channel field, as one
// event with all their channels.
std::vector<EdlEvent> mergedFields(const std::vector<EdlEvent>& events) {
  std::vector<EdlEvent> out;
  for (const EdlEvent& e : events) {
    if (!out.empty()) {
      EdlEvent& last = out.back();
      // The copy takes the masks of the last event, so sameAs then compares all the rest.
      // Neighbours alone are joined, which is enough because the fields of one line are written
      // together. Two different lines cannot be joined by mistake, as each line of the test starts
      // at a later record frame than the one before.
      EdlEvent probe = e;
      probe.videoMask = last.videoMask;
      probe.audioMask = last.audioMask;
      probe.thirdMask = last.thirdMask;
      if (probe.sameAs(last)) {
        last.videoMask |= e.videoMask;
        last.audioMask |= e.audioMask;
        last.thirdMask |= e.thirdMask;
        continue;
      }
    }
    out.push_back(e);
  }
  return out;
}

std::string randomText(std::mt19937& rng, size_t maxLen) {
  static const char chars[] = "abcXYZ019 _-.:*/'";
  std::string s(std::uniform_int_distribution<size_t>(0, maxLen)(rng), ' ');
  // The size of the array includes its terminator, so the last character has the index size - 2.
  // The set holds blanks, '*' and ':', which also have a role in the list's own syntax.
  for (char& c : s) c = chars[std::uniform_int_distribution<size_t>(0, sizeof chars - 2)(rng)];
  return s;
}

TEST_P(EdlRoundTrip, WriterOutputReadsBackAsTheSameEvents) {
  // The test parameter is the seed, so a failing case can be run again by its number.
  std::mt19937 rng(GetParam());
  auto pick = [&](unsigned lo, unsigned hi) {
    return std::uniform_int_distribution<unsigned>(lo, hi)(rng);
  };
  // The upper bound 5 in the pick below must follow the length of this array. Having 30 twice
  // makes drop-frame, which is tried at that rate alone, come up more often.
  const unsigned rates[] = {24, 25, 30, 30, 50, 60};
  unsigned fps = rates[pick(0, 5)];
  bool drop = fps == 30 && pick(0, 1);

  // Process number and seed in the name keep test processes that run at the same time from sharing
  // a file.
  fs::path path = fs::temp_directory_path() / ("tcs_edl_roundtrip_" + std::to_string(::getpid()) +
                                               "_" + std::to_string(GetParam()) + ".edl");
  EDLOPTIONS options{};
  options.format = TCS_EDL_FORMAT_CMX3600;
  options.frameRate = fps;
  options.dropFrame = drop;
  EDLHANDLE h = edlOpen(path.c_str(), QN_GENERIC_WRITE, QN_CREATE_ALWAYS, &options);
  ASSERT_NE(h, nullptr);

  std::vector<EdlEvent> want;
  unsigned rec = 0;
  for (int i = 0, n = static_cast<int>(pick(1, 60)); i < n; ++i) {
    auto line = tcstest::makeEdlLine();
    // At least one frame, so record in points rise from line to line; mergedFields relies on it.
    unsigned length = pick(1, 5000);
    // At most 60 lines of 5000 frames and gaps of 500 reach 330000, far below the frame limit of
    // 10692000.
    rec = pick(0, 1) ? rec : rec + pick(0, 500);  // adjoining or after a gap
    line->recIn = rec;
    line->recOut = rec + length;
    line->srcIn = pick(0, 2000000);
    line->srcOut = line->srcIn + length;
    rec += length;
    // Three times in four the mask is a small one that standard channel fields can hold, otherwise
    // any 32 bits. All masks may be 0, and such a line must come back as an event too.
    line->videoMask = pick(0, 3) ? pick(0, 1) : pick(0, 0xFFFFFFFFu);
    line->audioMask = pick(0, 3) ? pick(0, 15) : pick(0, 0xFFFFFFFFu);
    if (pick(0, 9) == 0) line->thirdMask = pick(0, 0xFFFFFFFFu);
    // Half the reels have up to 8 characters and half up to 64, so some are longer than a field of
    // 8 columns.
    std::string reel = randomText(rng, pick(0, 1) ? 8 : 64);
    std::string name = randomText(rng, 40), comment = randomText(rng, 80);
    std::string shortName = randomText(rng, 10);
    // These two names have a meaning of their own in a list; AX from other tools reads as no reel.
    // Written from a line, they must come back unchanged.
    if (pick(0, 9) == 0) reel = pick(0, 1) ? "AX" : "BL";
    // The buffers must hold the longest texts and a terminator: 64 characters of reel, 40 of name,
    // 80 of comment and 10 of short name.
    std::strcpy(line->reelBuf, reel.c_str());
    std::strcpy(line->nameTextBuf, name.c_str());
    std::strcpy(line->commentBuf, comment.c_str());
    std::strcpy(line->clipNameBuf, shortName.c_str());
    // The cases run from a plain cut, through a cut with an effect code and codes of up to three
    // digits, to any 32-bit code with durations up to 5000, which do not fit a three-digit field.
    switch (pick(0, 3)) {
      case 0: line->transition = 'C'; break;
      case 1:
        line->transition = 'C';
        line->effectType = pick(0, 600);
        line->effectDuration = pick(0, 100);
        break;
      case 2:
        line->transition = 'W';
        line->effectType = pick(0, 1) ? 0 : pick(1, 999);
        line->effectDuration = pick(0, 999);
        break;
      default:
        line->transition = 'W';
        line->effectType = pick(0, 0xFFFFFFFFu);
        line->effectDuration = pick(0, 5000);
        break;
    }
    ASSERT_EQ(edlWriteLine(h, line.get()), 0u);

    EdlEvent e;
    e.srcIn = line->srcIn;
    e.srcOut = line->srcOut;
    e.recIn = line->recIn;
    e.recOut = line->recOut;
    e.videoMask = line->videoMask;
    e.audioMask = line->audioMask;
    e.thirdMask = line->thirdMask;
    // Names lose their outer blanks, the other texts their trailing ones;
    // the reel field would lose blanks but its comment keeps them.
    e.reel = trimmedRight(reel);
    // For a name of blanks alone the search gives npos, and substr would throw on it; the minimum
    // turns it into the length, which gives an empty string.
    e.nameText = trimmedRight(name.substr(std::min(name.find_first_not_of(' '), name.size())));
    e.comment = trimmedRight(comment);
    e.clipName = trimmedRight(shortName);
    // A wipe code with a length is written as a wipe, whatever the letter.
    const bool wipe = line->effectType >= 1 && line->effectType <= 999 && line->effectDuration;
    e.transition = wipe ? 'W' : line->transition;
    e.effectType = line->effectType;
    e.effectDuration = line->effectDuration;
    want.push_back(e);
  }
  // The file must be closed before it is read back below.
  ASSERT_EQ(edlClose(h), 0u);

  EdlParseInfo info;
  // False is passed for drop-frame on purpose: the mode must come from the file itself, which the
  // check of info.dropFrame confirms.
  auto got = parseOk(readFile(path), fps, false, &info);
  // Removed before the comparisons, so a mismatch leaves no file behind.
  fs::remove(path);
  EXPECT_EQ(info.dropFrame, drop);
  expectSameEvents(mergedFields(got), want);
}

// The end of Range is not included, so the seeds are 1 to 40.
INSTANTIATE_TEST_SUITE_P(Seeds, EdlRoundTrip, ::testing::Range(1u, 41u));

}  // namespace

// The M2 speed field in tenths of a frame per second: a second decimal of
// 5 or more rounds the magnitude up (away from zero); later digits do not
// count.
TEST(EdlReader, SpeedFieldRoundsToTenths) {
  // In 047.649 the second decimal is 4, so the result stays 476 although the 9 follows it. 9999.95
  // carries through all its digits to 100000. A sign may be written, and 050 without a decimal
  // point is 500 tenths.
  const struct {
    const char* field;
    int tenths;
  } cases[] = {
      {"047.6", 476},  {"047.64", 476},   {"047.65", 477},     {"047.649", 476}, {"047.69", 477},
      {"047.95", 480}, {"-047.65", -477}, {"-047.64", -476},   {"+012.3", 123},  {"000.05", 1},
      {"000.04", 0},   {"050", 500},      {"9999.95", 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string text =
        "001  R        V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n"
        "M2   R        " +
        std::string(c.field) + "                00:00:00:00\n";
    auto events = parseOk(text, 30, false, nullptr);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].speedTenths, c.tenths);
    // The parse is tolerant, so a refused M2 line would not fail it. The rate shows that the line
    // was taken, which a speed of 0, as for 000.04, does not show by itself.
    EXPECT_EQ(events[0].speedRate, 30u);
  }
}
