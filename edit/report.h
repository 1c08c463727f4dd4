// The report of one call of the editing layer: the C record TCSEDITREPORT
// behind the opaque handle, built by the layer and read through the
// tcsEditReport* calls.
#ifndef TCSPACE_EDIT_REPORT_H
#define TCSPACE_EDIT_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "tcspace.h"

// One stretch of a channel showing one clip.
struct EditPiece {
  unsigned start = 0, end = 0;  // record frames, end exclusive
  unsigned srcIn = 0;           // source frame shown at `start`
};

// What happened to one clip on one channel.
struct EditChange {
  unsigned kind = 0;     // TCS_CHANGE_*
  unsigned channel = 0;  // slot
  unsigned event = 0;
  uint64_t id = 0;
  std::string name, reel;
  long long frames = 0;
  std::vector<EditPiece> before, after;
};

// "split", "cut", ... for TCS_CHANGE_*.
const char* changeKindName(unsigned kind);
// "V1" ... "V4", "A1" ... "A16" for a walk slot.
std::string slotName(unsigned slot);

struct TCSEDITREPORT {
  unsigned result = 0;
  std::string edit;
  std::string message;
  bool dryRun = false;
  std::vector<EditChange> changes;
  std::vector<std::string> notes;

  // The C view of `changes`, made once all of them are in (finish()).
  std::vector<TCSEDITCHANGE> records;
  std::vector<TCSEDITPIECE> pieces;
  std::vector<std::string> channelNames;
  void finish();
};

#endif  // TCSPACE_EDIT_REPORT_H
