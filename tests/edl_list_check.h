// A strict check of the CMX 3600 lists the tests write: fixed columns, one
// line ending, no trailing blanks, and no overlapping record times on one
// standard channel. Returns the faults found, one text each; empty when the
// list passes.
#ifndef TCSPACE_TESTS_EDL_LIST_CHECK_H
#define TCSPACE_TESTS_EDL_LIST_CHECK_H

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/edl_timecode.h"

namespace tcstest {

// The channels a standard field names ("V", "V2", "A", "A2" .. "A16",
// "AA", "B", "A2/V", "AA/V"), as names of single channels.
inline std::vector<std::string> fieldChannels(const std::string& field) {
  if (field == "B") return {"V", "A"};
  if (field == "AA") return {"A", "A2"};
  if (field == "A2/V") return {"V", "A2"};
  if (field == "AA/V") return {"V", "A", "A2"};
  return {field};
}

inline std::vector<std::string> checkEdlListAt(const std::string& text, unsigned reelWidth,
                                               unsigned fps) {
  std::vector<std::string> faults;
  if (text.find('\r') != std::string::npos) faults.push_back("a CR in the list");
  if (!text.empty() && text.back() != '\n') faults.push_back("the last line has no line end");
  const std::string reel = "[^ ]{1," + std::to_string(reelWidth) + "} *";
  const std::string tc = "\\d\\d:\\d\\d:\\d\\d[:;]\\d\\d";
  const std::regex eventLine("(\\d{3})  (" + reel + ") ([A-Z0-9/]{1,5}) * ([A-Z0-9]{1,4}) *" +
                             " (   |\\d{3}) (" + tc + ") (" + tc + ") (" + tc + ") (" + tc + ")");
  const std::regex speedLine("M2   " + reel + "  *-?\\d{3}\\.\\d {16}" + tc);
  std::map<std::string, std::vector<std::pair<unsigned, unsigned>>> used;
  std::istringstream lines(text);
  std::string line;
  unsigned n = 0;
  while (std::getline(lines, line)) {
    ++n;
    const std::string at = "line " + std::to_string(n) + ": ";
    if (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
      faults.push_back(at + "trailing blank");
    if (line.empty() || line[0] == '*' || line.rfind("TITLE: ", 0) == 0 ||
        line.rfind("FCM: ", 0) == 0 || line.rfind("SPLIT:", 0) == 0)
      continue;
    if (line.rfind("M2", 0) == 0) {
      if (!std::regex_match(line, speedLine)) faults.push_back(at + "M2 line out of its columns");
      continue;
    }
    std::smatch m;
    if (!std::regex_match(line, m, eventLine) || m[2].length() != reelWidth ||
        line.size() != 3 + 2 + reelWidth + 1 + 6 + 5 + 4 + 4 * 12 - 1) {
      faults.push_back(at + "event line out of its columns: " + line);
      continue;
    }
    const std::string transition = m[4];
    if (transition == "K" || transition == "KO") continue;  // laid over its background
    unsigned recIn = 0, recOut = 0;
    edlTimecodeToFrames(m[8].str(), fps, false, recIn);
    edlTimecodeToFrames(m[9].str(), fps, false, recOut);
    if (recIn == recOut) continue;  // the outgoing side of a transition
    for (const std::string& ch : fieldChannels(m[3])) used[ch].push_back({recIn, recOut});
  }
  for (auto& [channel, ranges] : used) {
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i)
      if (ranges[i].first < ranges[i - 1].second)
        faults.push_back("channel " + channel + ": record times overlap at frame " +
                         std::to_string(ranges[i].first));
  }
  return faults;
}

// `reelWidth` 0: the list's reel field is one of the writer's widths (8, 32,
// 128), the same in every line, as the export chooses it.
inline std::vector<std::string> checkEdlList(const std::string& text, unsigned reelWidth = 8,
                                             unsigned fps = 30) {
  if (reelWidth != 0) return checkEdlListAt(text, reelWidth, fps);
  for (unsigned width : {8u, 32u, 128u}) {
    std::vector<std::string> faults = checkEdlListAt(text, width, fps);
    if (faults.empty()) return faults;
  }
  return checkEdlListAt(text, 8, fps);
}

}  // namespace tcstest

#endif  // TCSPACE_TESTS_EDL_LIST_CHECK_H
