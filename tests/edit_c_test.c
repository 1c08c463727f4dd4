/* The editing layer used from C: an edit with its report read through the
 * report calls and the TCSEDITCHANGE layout, a dry run, a refusal, and undo
 * and redo. Exits 0 when every check holds. */
#include <stdio.h>
#include <string.h>

#include <tcspace.h>

static int failures = 0;

#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

static void quiet(void* userData, const char* message) {
  (void)userData;
  (void)message;
}

static void lay(CTimeCodeSpace* space, unsigned recIn, unsigned length, unsigned srcIn,
                unsigned videoMask, unsigned audioMask, const char* name, uint64_t id) {
  char clipName[16] = "";
  char nameText[64];
  char reel[16] = "TAPE";
  QCLIP line;
  memset(&line, 0, sizeof line);
  snprintf(nameText, sizeof nameText, "%s", name);
  line.clipName = clipName;
  line.nameText = nameText;
  line.reel = reel;
  line.srcIn = srcIn;
  line.srcOut = srcIn + length;
  line.recIn = recIn;
  line.recOut = recIn + length;
  line.videoMask = videoMask;
  line.audioMask = audioMask;
  CHECK(_tcsAddEdlLine(space, &line, id) == 0);
}

/* The start of the clip at `frame` on `channel`, or TCS_NOT_FOUND. */
static unsigned startAt(CTimeCodeSpace* space, unsigned frame, unsigned channel) {
  CClip* clip = NULL;
  return tcsFindClip(space, TCS_RESULT_START, frame, &clip, channel);
}

int main(void) {
  CTimeCodeSpace* space = tcsOpen(NULL, NULL, NULL);
  TCSEDIT edit;
  TCSEDITREPORT* report = NULL;
  const TCSEDITCHANGE* change;
  unsigned undo = 9, redo = 9, i, moved = 0;

  tcsSetErrorHandler(quiet, NULL);
  lay(space, 0, 100, 0, 0x1, 0x3, "One", 1); /* V1, A1, A2 */
  lay(space, 100, 100, 500, 0x1, 0x3, "Two", 2);

  /* An extract on every channel: "One" is cut, "Two" moves 20 frames up. */
  tcsInitEdit(&edit);
  CHECK(edit.size == TCS_EDIT_RECORD_SIZE && sizeof edit == TCS_EDIT_RECORD_SIZE);
  edit.verb = TCS_VERB_EXTRACT;
  edit.at = 80;
  edit.to = 100;
  CHECK(tcsEdit(space, &edit, &report) == 0);
  CHECK(report != NULL && tcsEditReportResult(report) == 0);
  CHECK(strcmp(tcsEditReportEdit(report), "extract 80 100") == 0);
  CHECK(tcsEditReportChangeCount(report) == 6);
  for (i = 0; i < tcsEditReportChangeCount(report); ++i) {
    change = tcsEditReportChange(report, i);
    if (change->kind != TCS_CHANGE_MOVED) continue;
    ++moved;
    CHECK(strcmp(change->kindName, "moved") == 0);
    CHECK(strcmp(change->name, "Two") == 0 && change->event == 0 && change->id == 2);
    CHECK(change->frames == -20 && change->beforeCount == 1 && change->afterCount == 1);
    CHECK(change->before[0].start == 100 && change->after[0].start == 80);
    CHECK(change->after[0].srcIn == 500);
  }
  CHECK(moved == 3);
  change = tcsEditReportChange(report, 0);
  CHECK(change->channel == 0 && strcmp(change->channelName, "V1") == 0);
  CHECK(tcsEditReportChange(report, 99) == NULL);
  CHECK(tcsEditReportNoteCount(report) == 0);
  tcsFreeEditReport(report);
  CHECK(startAt(space, 90, 0) == 80);

  /* Undo and redo. */
  CHECK(tcsGetEditHistory(space, &undo, &redo) == 0 && undo == 1 && redo == 0);
  CHECK(tcsEditUndo(space, NULL) == 0);
  CHECK(startAt(space, 90, 0) == 0 && startAt(space, 100, 32) == 100);
  CHECK(tcsEditUndo(space, NULL) == TCS_NOT_FOUND);
  CHECK(tcsEditRedo(space, NULL) == 0);
  CHECK(startAt(space, 90, 0) == 80);

  /* A dry run of a slip on V1 alone changes nothing and notes the sound. */
  tcsInitEdit(&edit);
  edit.verb = TCS_VERB_SLIP;
  edit.at = 90;
  edit.frames = 5;
  edit.flags = TCS_EDITF_DRY_RUN | TCS_EDITF_CHANNELS;
  edit.videoMask = 0x1;
  CHECK(tcsEdit(space, &edit, &report) == 0);
  CHECK(tcsEditReportDryRun(report) == 1);
  CHECK(tcsEditReportChangeCount(report) == 1);
  CHECK(tcsEditReportNoteCount(report) == 1);
  CHECK(strcmp(tcsEditReportNote(report, 0), "A1,A2 of 'Two' lose sync with V1 by 5 frames") == 0);
  tcsFreeEditReport(report);
  CHECK(tcsGetEditHistory(space, &undo, &redo) == 0 && undo == 1 && redo == 0);

  /* A refusal says why and changes nothing. */
  tcsInitEdit(&edit);
  edit.verb = TCS_VERB_LIFT;
  edit.at = 500;
  edit.to = 600;
  CHECK(tcsEdit(space, &edit, &report) == TCSERR_EDIT_REFUSED);
  CHECK(strncmp(tcsEditReportMessage(report), "nothing to lift", 15) == 0);
  tcsFreeEditReport(report);

  /* Another call ends the history. */
  lay(space, 1000, 10, 0, 0x2, 0, "Title", 3);
  CHECK(tcsGetEditHistory(space, &undo, &redo) == 0 && undo == 0 && redo == 0);

  CHECK(tcsEdit(NULL, &edit, &report) == TCSERR_INVALID_HANDLE && report == NULL);
  tcsSetErrorHandler(NULL, NULL);
  tcsClose(space);
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
