/* A pure C host: opens a space, lays clips from line records, makes a ripple
 * delete through the command record, asks what plays at a frame (with a copy
 * of the clip that stays the host's whatever other threads do), walks the
 * timeline and writes an EDL.
 *
 *   host [OUT.edl]
 */
#include <stdio.h>
#include <string.h>

#include <tcspace.h>

static void report(void* userData, const char* message) {
  (void)userData;
  fprintf(stderr, "tcspace: %s\n", message);
}

/* Lays one clip of `length` frames at `recIn` on the channels of the masks. */
static int lay(CTimeCodeSpace* space, unsigned recIn, unsigned length, unsigned srcIn,
               unsigned videoMask, unsigned audioMask, const char* name, uint64_t id) {
  char clipName[16] = "";
  char nameText[64];
  QCLIP line;
  memset(&line, 0, sizeof line);
  snprintf(nameText, sizeof nameText, "%s", name);
  line.clipName = clipName;
  line.nameText = nameText;
  line.srcIn = srcIn;
  line.srcOut = srcIn + length;
  line.recIn = recIn;
  line.recOut = recIn + length;
  line.videoMask = videoMask;
  line.audioMask = audioMask;
  return _tcsAddEdlLine(space, &line, id) == 0;
}

/* Prints every clip event of the timeline, in time order. The cursor's masks
 * collect the channels already returned at its frame, so each event is
 * described by a copy stepped with its masks reset; limiting each step to the
 * next frame keeps the walk from passing over a clip. */
static unsigned printTimeline(CTimeCodeSpace* space) {
  TCSMODE cursor;
  TCSMODE step;
  unsigned events = 0;
  memset(&cursor, 0, sizeof cursor);
  cursor.outPoint = 0xFFFFFFFFu; /* from frame 0, no limit */
  for (;;) {
    step = cursor;
    if (tcsFindNextClip(space, &step, true, NULL) == TCS_NOT_FOUND) break;
    printf("  %7u  src %6u-%-6u  video 0x%X audio 0x%X  %s\n", step.position, step.inPoint,
           step.outPoint, step.videoMask, step.audioMask, step.text);
    ++events;
    tcsFindNextClip(space, &cursor, false, NULL);
    cursor.inPoint = 0; /* look no further than the next frame: every clip once */
    cursor.outPoint = 1;
  }
  return events;
}

/* Prints what plays at `tc` on `channel`: the clip is copied into a record of
 * the host's under the space's lock, so it stays valid even while another
 * thread edits the space. */
static int printPlaying(CTimeCodeSpace* space, unsigned tc, unsigned channel) {
  CClip* clip = tcsClipNew();
  TCSCLIPINFO info;
  unsigned source;
  if (!clip) return 0;
  source = tcsFindClipCopy(space, TCS_RESULT_SOURCE, tc, clip, channel);
  if (source == TCS_NOT_FOUND || tcsClipGetInfo(clip, &info) != 0) {
    tcsClipFree(clip);
    return 0;
  }
  printf("at %u on slot %u: \"%s\" (record %u-%u), source frame %u\n", tc, channel,
         info.nameText ? info.nameText : "", info.start, info.start + info.length, source);
  tcsClipFree(clip);
  return 1;
}

int main(int argc, char** argv) {
  const char* edlPath = argc > 1 ? argv[1] : "host.edl";
  CTimeCodeSpace* space;
  TCSMODE edit;
  unsigned result;

  tcsSetErrorHandler(report, NULL);
  space = tcsOpen(NULL, NULL, NULL);

  /* A programme: three shots on video 1 with audio 1-2, music on audio 3. */
  if (!lay(space, 0, 300, 1000, 0x1, 0x3, "Opening", 1) ||
      !lay(space, 300, 450, 5000, 0x1, 0x3, "Interview", 2) ||
      !lay(space, 750, 200, 9000, 0x1, 0x3, "Closing", 3) ||
      !lay(space, 0, 950, 0, 0x0, 0x4, "Score", 4)) {
    fprintf(stderr, "laying the clips failed\n");
    return 1;
  }
  printf("timeline:\n");
  if (printTimeline(space) != 4) return 1;

  /* Ripple delete frames 100-399 on video 1 and audio 1-3. */
  tcsInitMode(&edit);
  edit.command = TCS_CMD_DELETE;
  edit.modeFlags = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT | TCS_EDIT_RIPPLE;
  edit.videoMask = 0x1;
  edit.audioMask = 0x7;
  edit.inPoint = 100;
  edit.outPoint = 400;
  result = tcsSetMode(space, &edit);
  if (result != 0) {
    fprintf(stderr, "ripple delete failed: 0x%X\n", result);
    return 1;
  }
  printf("after deleting frames 100-399:\n");
  if (printTimeline(space) != 5) return 1;
  if (!printPlaying(space, 120, 33)) return 1; /* audio 2, in the interview now */

  result = tcsWriteEdl(space, edlPath, NULL, NULL);
  if (result != 0) {
    fprintf(stderr, "writing %s failed: 0x%X\n", edlPath, result);
    return 1;
  }
  printf("wrote %s\n", edlPath);
  return tcsClose(space) == 0 ? 0 : 1;
}
