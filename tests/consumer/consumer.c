/* A C host built against an installed tcspace through pkg-config: opens a
 * space, lays a clip from a line record, finds it again, and checks that a
 * failure is reported once through its error handler. */
#include <stdio.h>
#include <string.h>

#include <tcspace.h>

static void onError(void* userData, const char* message) {
  (void)message;
  ++*(int*)userData;
}

int main(void) {
  int reports = 0;
  char nameText[16] = "Consumer";
  QCLIP line;
  CClip* found = NULL;
  CTimeCodeSpace* space;
  unsigned start;

  tcsSetErrorHandler(onError, &reports);
  space = tcsOpen(NULL, NULL, NULL);
  memset(&line, 0, sizeof line);
  line.nameText = nameText;
  line.srcIn = 100;
  line.srcOut = 150;
  line.recIn = 1000;
  line.videoMask = 0x1;
  if (_tcsAddEdlLine(space, &line, 1) != 0) return 1;
  start = tcsFindClip(space, TCS_RESULT_START, 1020, &found, 0);
  if (tcsSetMode(space, NULL) != TCSERR_INVALID_HANDLE) return 1; /* reported once */
  if (tcsClose(space) != 0) return 1;
  tcsSetErrorHandler(NULL, NULL);
  printf("c consumer: clip at %u, %d report, TCSMODE %zu bytes\n", start, reports, sizeof(TCSMODE));
  return start == 1000 && found != NULL && reports == 1 && sizeof(TCSMODE) == TCS_MODE_SIZE ? 0 : 1;
}
