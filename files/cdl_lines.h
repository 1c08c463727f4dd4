// ASC colour decisions as EDLs carry them: "*ASC_SOP (s s s)(o o o)(p p p)"
// and "*ASC_SAT s" comment lines (also without the star), to and from their
// values, for the .otio metadata "cdl" that OpenTimelineIO's EDL reader makes.
#ifndef TCSPACE_FILES_CDL_LINES_H
#define TCSPACE_FILES_CDL_LINES_H

#include <string>
#include <string_view>

struct CdlValues {
  bool hasSop = false;
  double slope[3] = {1, 1, 1}, offset[3] = {0, 0, 0}, power[3] = {1, 1, 1};
  bool hasSat = false;
  double sat = 1;
};

// Which colour decision a kept line is: "ASC_SOP", "ASC_SAT" or empty.
std::string_view cdlLineKind(std::string_view line);
// Reads one kept line into `v`; false (v unchanged) for a line that is no
// colour decision or whose numbers cannot be read.
bool readCdlLine(std::string_view line, CdlValues& v);
// The values of every colour decision among kept lines ('\n' after each).
CdlValues cdlOfKeptLines(std::string_view kept);
// "*ASC_SOP (1.0000 1.0000 1.0000)(0.0000 0.0000 0.0000)(1.0000 1.0000 1.0000)"
std::string cdlSopLine(const CdlValues& v);
// "*ASC_SAT 1.0000"
std::string cdlSatLine(const CdlValues& v);

#endif  // TCSPACE_FILES_CDL_LINES_H
