// The report's C view and the tcsEditReport* calls.
#include "edit/report.h"

#include "space/call_scope.h"

const char* changeKindName(unsigned kind) {
  switch (kind) {
    case TCS_CHANGE_SPLIT: return "split";
    case TCS_CHANGE_CUT: return "cut";
    case TCS_CHANGE_EXTENDED: return "extended";
    case TCS_CHANGE_TRIMMED: return "trimmed";
    case TCS_CHANGE_SLIPPED: return "slipped";
    case TCS_CHANGE_MOVED: return "moved";
    case TCS_CHANGE_REMOVED: return "removed";
    case TCS_CHANGE_ADDED: return "added";
  }
  // A kind outside the switch gives an empty string, not null, so kindName can always be read as
  // text.
  return "";
}

std::string slotName(unsigned slot) {
  if (slot < 32) return "V" + std::to_string(slot + 1);
  // Audio slots start at 32 and names count from 1: slot 35 gives 35 - 32 + 1, "A4". From 64 on
  // the raw slot number is shown, so 64 is "S64".
  if (slot < 64) return "A" + std::to_string(slot - 32 + 1);
  return "S" + std::to_string(slot);
}

// Rebuilds the C view from scratch, so it can run again. The records borrow from this report:
// changing `changes` afterwards can leave their pointers dangling until the next call.
void TCSEDITREPORT::finish() {
  size_t pieceCount = 0;
  for (const EditChange& c : changes) pieceCount += c.before.size() + c.after.size();
  // Reserved first: the records point into these vectors.
  pieces.clear();
  pieces.reserve(pieceCount);
  records.clear();
  records.reserve(changes.size());
  channelNames.clear();
  // A short name may be stored inside its string object, so growth here would invalidate the
  // c_str() pointers already handed out.
  channelNames.reserve(changes.size());
  for (const EditChange& c : changes) {
    TCSEDITCHANGE r{};
    r.kind = c.kind;
    r.channel = c.channel;
    r.kindName = changeKindName(c.kind);
    channelNames.push_back(slotName(c.channel));
    r.channelName = channelNames.back().c_str();
    r.event = c.event;
    r.id = c.id;
    r.name = c.name.c_str();
    r.reel = c.reel.c_str();
    r.frames = c.frames;
    r.beforeCount = static_cast<uint32_t>(c.before.size());
    r.afterCount = static_cast<uint32_t>(c.after.size());
    // Taken before the pushes, this is where the change's first piece will land. With one piece
    // before and two after, the first change gets offsets 0 and 1, and the next starts at 3. A
    // count of 0 does not make the pointer null.
    r.before = pieces.data() + pieces.size();
    for (const EditPiece& p : c.before) pieces.push_back({p.start, p.end, p.srcIn, 0});
    r.after = pieces.data() + pieces.size();
    for (const EditPiece& p : c.after) pieces.push_back({p.start, p.end, p.srcIn, 0});
    records.push_back(r);
  }
}

extern "C" TCS_API unsigned tcsEditReportResult(const TCSEDITREPORT* report) {
  return report ? report->result : TCSERR_INVALID_PARAM;
}

extern "C" TCS_API const char* tcsEditReportEdit(const TCSEDITREPORT* report) {
  return report ? report->edit.c_str() : "";
}

extern "C" TCS_API const char* tcsEditReportMessage(const TCSEDITREPORT* report) {
  return report ? report->message.c_str() : "";
}

extern "C" TCS_API unsigned tcsEditReportDryRun(const TCSEDITREPORT* report) {
  return report && report->dryRun ? 1 : 0;
}

// Counts the records, not `changes`, so it stays 0 until finish() has run.
extern "C" TCS_API unsigned tcsEditReportChangeCount(const TCSEDITREPORT* report) {
  return report ? static_cast<unsigned>(report->records.size()) : 0;
}

extern "C" TCS_API const TCSEDITCHANGE* tcsEditReportChange(const TCSEDITREPORT* report,
                                                            unsigned index) {
  if (!report || index >= report->records.size()) return nullptr;
  // Points into the report, so it is valid only until tcsFreeEditReport.
  return &report->records[index];
}

extern "C" TCS_API unsigned tcsEditReportNoteCount(const TCSEDITREPORT* report) {
  return report ? static_cast<unsigned>(report->notes.size()) : 0;
}

extern "C" TCS_API const char* tcsEditReportNote(const TCSEDITREPORT* report, unsigned index) {
  if (!report || index >= report->notes.size()) return nullptr;
  return report->notes[index].c_str();
}

// Null is accepted, as delete ignores it.
extern "C" TCS_API void tcsFreeEditReport(TCSEDITREPORT* report) { delete report; }
