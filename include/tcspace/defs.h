/* tcspace: constants, result codes, flag words and plain records.
 *
 * Everything in this file is visible to C and C++ hosts. Include
 * <tcspace.h> rather than this file. */
#ifndef TCSPACE_DEFS_H
#define TCSPACE_DEFS_H

#include <stddef.h>
#include <stdint.h>

/** Marks the library's exported names (default visibility when building). */
#if defined(TCS_BUILDING_LIBRARY)
#define TCS_API __attribute__((visibility("default")))
#else
#define TCS_API
#endif

#ifdef __cplusplus
#define TCS_STATIC_ASSERT(cond, msg) static_assert(cond, msg) /**< compile-time check */
#define TCS_ALIGN(n) alignas(n)                               /**< alignment specifier */
#else
#define TCS_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg) /**< compile-time check */
#define TCS_ALIGN(n) _Alignas(n)                               /**< alignment specifier */
#endif

/* ---- Frames and channels ------------------------------------------------ */

/** Last frame of the timeline (99 hours at 30 fps); as a length: open-ended. */
#define TCS_TC_MAX 10692000u
/** Number of channel slots: 0-31 video, 32-63 audio, 64-95 third group. */
#define TCS_MAX_CHANNELS 96
/** Result of a search that found nothing. */
#define TCS_NOT_FOUND 0x80000001u

/* ---- Result codes -------------------------------------------------------- */

#define TCSERR_INVALID_HANDLE 0xa8080004u  /**< null or unregistered space, null record */
#define TCSERR_INVALID_PARAM 0xa8080005u   /**< null space or record (current clip, lines) */
#define TCSERR_NO_CURRENT_CLIP 0xa808f003u /**< the space holds no current clip */
#define TCSERR_NO_ADD_CALLBACK 0xa808f005u /**< file insert without an add notification */
#define TCSERR_BAD_RANGE 0xa808f013u       /**< empty or over-long range */
#define TCSERR_ADD_REFUSED 0xa808f01au     /**< the add notification refused a clip */
#define TCSERR_BAD_MODE_RECORD 0xa8087004u /**< command record without its magic */
#define TCSERR_BAD_PARAMETER 0xa8087013u   /**< invalid or missing command fields */
#define CLSERR_INVALID_HANDLE 0xe8090004u  /**< notification setter given no space */
#define TCSERR_OUT_OF_MEMORY 0xa808f020u   /**< an allocation failed inside the call */
#define TCS_READ_LIMIT_BYTES 0x40000000u   /**< largest list file tcsReadEdl/tcsReadOtio read */

/* ---- Search flags (CTCLookup::FindPlayClip, tcsFindClip) ----------------- */

#define TCS_FIND_NEAREST 0x001u      /**< on a miss: the nearest entry; C calls retry */
#define TCS_FIND_NEAREST_MASK 0x003u /**< either bit: nearest fallback */
#define TCS_FIND_PREV 0x004u         /**< on a miss: the entry in force before the frame */
#define TCS_FIND_NEXT 0x008u         /**< on a miss: the entry that follows the frame */
#define TCS_FIND_NEXT_ALT 0x100u     /**< as TCS_FIND_NEXT when it is the only direction */
#define TCS_FIND_RESULT_MASK 0x070u  /**< result selector */

#define TCS_RESULT_END 0x00u    /**< start + length */
#define TCS_RESULT_START 0x10u  /**< start */
#define TCS_RESULT_LAST 0x20u   /**< start + length - 1 */
#define TCS_RESULT_LENGTH 0x30u /**< length */
#define TCS_RESULT_FRAME 0x40u  /**< the frame searched */
#define TCS_RESULT_SOURCE 0x70u /**< the source frame: frame - start + srcIn */

/* ---- Edit flags ---------------------------------------------------------- */

#define TCS_EDIT_RIPPLE 0x200000u     /**< later material moves */
#define TCS_EDIT_INSERT 0x1000000u    /**< insert time */
#define TCS_EDIT_ERASE 0x2000000u     /**< erase time */
#define TCS_EDIT_DELETE 0x4000000u    /**< delete time */
#define TCS_EDIT_KIND_MASK 0x7000000u /**< the three kind bits */

/* ---- Mode record (TCSMODE) ----------------------------------------------- */

#define TCS_MODE_MAGIC 0xfa250200u /**< TCSMODE.magic of a valid record */
#define TCS_MODE_SIZE 4188u        /**< bytes of a whole TCSMODE */

#define TCS_MODE_HAS_SEARCH 0x10u      /**< subCode holds the walk's search flags */
#define TCS_MODE_HAS_MASKS 0x20u       /**< the masks hold channels */
#define TCS_MODE_HAS_POSITION 0x40u    /**< position holds a frame */
#define TCS_MODE_HAS_IN 0x100u         /**< inPoint holds a value */
#define TCS_MODE_HAS_OUT 0x400u        /**< outPoint holds a value */
#define TCS_MODE_WHOLE 0x1000u         /**< command 8: the whole timeline */
#define TCS_MODE_HAS_TEXT 0x2000u      /**< text holds a value */
#define TCS_MODE_ALT_POSITION 0x10000u /**< clip insert: place at queryCode */
#define TCS_MODE_FOUND_FLAGS 0x2560u   /**< added by a walk step that returns a clip */

#define TCS_CMD_INSERT 7u /**< insert or blank a stretch, or insert a described clip */
#define TCS_CMD_ERASE 8u  /**< erase a stretch, or the whole timeline */
#define TCS_CMD_DELETE 9u /**< delete a stretch */
#define TCS_CMD_TRIM 10u  /**< trim, shift or ripple-insert at position */
#define TCS_CMD_GET 14u   /**< get by queryCode */
#define TCS_CMD_SET 15u   /**< set by queryCode */
#define TCS_CMD_QUERY 16u /**< the same as TCS_CMD_GET */

#define TCS_QUERY_NEXT 93u           /**< next clip of a walk, masks kept */
#define TCS_QUERY_NEXT_RESET 94u     /**< next clip of a walk, masks reset */
#define TCS_QUERY_ATTRIBUTE 97u      /**< an attribute of the clip at position (subCode) */
#define TCS_QUERY_CHANGE_TIME 65540u /**< last change time / set the change time */
#define TCS_QUERY_BACKUP 65545u      /**< backup count / restore a generation */

#define TCS_ATTR_EFFECT 1u   /**< transition type, length and name */
#define TCS_ATTR_EFFECT_2 2u /**< the same as TCS_ATTR_EFFECT */
#define TCS_ATTR_COMMENT 4u  /**< the clip's comment */
#define TCS_ATTR_REEL 8u     /**< the clip's reel */
#define TCS_ATTR_NAME 16u    /**< the clip's name (get only) */

/** The command block of tcsSetMode and the cursor of tcsFindNextClip.
 *  4188 bytes, native byte order. tcsInitMode fills the default record. */
typedef struct TCSMODE {
  unsigned char reserved[24]; /**< not used by the library */
  uint32_t magic;             /**< TCS_MODE_MAGIC */
  uint32_t size;              /**< bytes the caller provides (edits only) */
  uint32_t reserved2;         /**< not used by the library */
  uint32_t command;           /**< TCS_CMD_* */
  uint32_t modeFlags;         /**< TCS_MODE_* and TCS_EDIT_RIPPLE */
  uint32_t subCode;           /**< attribute (TCS_ATTR_*) or walk search flags */
  uint32_t videoMask;         /**< bit k: video channel k (slot k) */
  uint32_t audioMask;         /**< bit k: audio channel k (slot 32 + k) */
  uint32_t thirdMask;         /**< bit k: slot 64 + k */
  uint32_t queryCode;         /**< TCS_QUERY_*, or the alternative insert frame */
  uint32_t position;          /**< a timeline frame, or a result word */
  uint32_t inPoint;           /**< stretch start, source in, effect type, ... */
  uint32_t outPoint;          /**< stretch end (exclusive), source out, ... */
  char text[4112];            /**< attribute text, names, restored path */
} TCSMODE;

TCS_STATIC_ASSERT(sizeof(TCSMODE) == 4188, "TCSMODE is 4188 bytes");
TCS_STATIC_ASSERT(offsetof(TCSMODE, magic) == 24, "TCSMODE.magic");
TCS_STATIC_ASSERT(offsetof(TCSMODE, size) == 28, "TCSMODE.size");
TCS_STATIC_ASSERT(offsetof(TCSMODE, reserved2) == 32, "TCSMODE.reserved2");
TCS_STATIC_ASSERT(offsetof(TCSMODE, command) == 36, "TCSMODE.command");
TCS_STATIC_ASSERT(offsetof(TCSMODE, modeFlags) == 40, "TCSMODE.modeFlags");
TCS_STATIC_ASSERT(offsetof(TCSMODE, subCode) == 44, "TCSMODE.subCode");
TCS_STATIC_ASSERT(offsetof(TCSMODE, videoMask) == 48, "TCSMODE.videoMask");
TCS_STATIC_ASSERT(offsetof(TCSMODE, audioMask) == 52, "TCSMODE.audioMask");
TCS_STATIC_ASSERT(offsetof(TCSMODE, thirdMask) == 56, "TCSMODE.thirdMask");
TCS_STATIC_ASSERT(offsetof(TCSMODE, queryCode) == 60, "TCSMODE.queryCode");
TCS_STATIC_ASSERT(offsetof(TCSMODE, position) == 64, "TCSMODE.position");
TCS_STATIC_ASSERT(offsetof(TCSMODE, inPoint) == 68, "TCSMODE.inPoint");
TCS_STATIC_ASSERT(offsetof(TCSMODE, outPoint) == 72, "TCSMODE.outPoint");
TCS_STATIC_ASSERT(offsetof(TCSMODE, text) == 76, "TCSMODE.text");

/* ---- Line records (QCLIP, EDLLINE) and EDL options ------------------------ */

#pragma pack(push, 4)

/** One clip as a plain record (188 bytes, packed to 4-byte alignment). */
typedef struct QCLIP {
  uint32_t srcIn;              /**< first source frame */
  uint32_t srcOut;             /**< source end frame: srcIn + length */
  unsigned char reserved1[16]; /**< clip library's bytes 8-23 */
  uint32_t videoMask;          /**< bit k: video channel k */
  uint32_t audioMask;          /**< bit k: audio channel k (slot 32 + k) */
  uint32_t thirdMask;          /**< bit k: slot 64 + k */
  char* clipName;              /**< short clip name (caller's buffer) */
  char* nameText;              /**< clip name (caller's buffer) */
  char* comment;               /**< comment */
  char* reel;                  /**< reel name */
  unsigned char reserved2[16]; /**< clip library's bytes 68-83 */
  uint32_t recIn;              /**< timeline start frame */
  uint32_t recOut;             /**< timeline end frame, exclusive */
  unsigned char reserved3[4];  /**< clip library's bytes 92-95 */
  uint32_t effectType;         /**< transition code */
  uint32_t effectDuration;     /**< transition length in frames */
  unsigned char reserved4[84]; /**< clip library's bytes 104-187 */
} QCLIP;

/** The whole texts of an EDL event whose line record's buffers cut them;
 *  each is null when its buffer holds the whole text. */
typedef struct EDLLONGTEXTS {
  const char* clipName;  /**< short clip name */
  const char* nameText;  /**< clip name */
  const char* comment;   /**< comment */
  const char* reel;      /**< reel */
  const char* extraText; /**< kept lines, as EDLLINE.extraText holds them */
} EDLLONGTEXTS;

/** One EDL event as the EDL writer receives it (13580 bytes): the QCLIP
 *  layout up to byte 167, then the line's own words and its text buffers,
 *  to which the string pointers point. */
typedef struct EDLLINE {
  uint32_t srcIn;              /**< source in of the event */
  uint32_t srcOut;             /**< source out of the event (exclusive) */
  unsigned char reserved1[16]; /**< zero */
  uint32_t videoMask;          /**< video channels of the event */
  uint32_t audioMask;          /**< audio channels of the event */
  uint32_t thirdMask;          /**< slots 64-95 of the event */
  char* clipName;              /**< -> clipNameBuf */
  char* nameText;              /**< -> nameTextBuf */
  char* comment;               /**< -> commentBuf */
  char* reel;                  /**< -> reelBuf */
  unsigned char reserved2[16]; /**< zero */
  uint32_t recIn;              /**< timeline start of the event */
  uint32_t recOut;             /**< timeline end of the event, exclusive */
  char transition;             /**< 'W' with a transition name, else 'C' */
  unsigned char reserved3[3];  /**< zero */
  uint32_t effectType;         /**< transition code */
  uint32_t effectDuration;     /**< transition length */
  /* What the clip kept from an EDL it was read from (CClip's edl* fields),
   * resolved for this event; all zero for a clip from no list. */
  uint32_t eventNumber;   /**< the list's event number; 0 when none */
  uint32_t hasListSource; /**< nonzero: the event line shows listSrcIn/Out */
  uint32_t listSrcIn;     /**< source in as the list gives it */
  uint32_t listSrcOut;    /**< source out as the list gives it */
  int32_t speedTenths;    /**< "M2" speed in tenths of a frame per second */
  uint32_t speedRate;     /**< frame rate of speedTenths; 0: no "M2" line */
  uint32_t speedTc;       /**< source frame of the "M2" line */
  uint32_t keyKind;       /**< 'K' key in, 'O' key out ("KO"), 0: no key */
  uint32_t keyDuration;   /**< length of the key's fade */
  uint32_t keySrcIn;      /**< the key foreground's source in */
  uint32_t longReel;      /**< nonzero: the reel is longer than reelBuf holds */
  /** Null, or the whole texts of those the buffers below hold only in part
   *  (tcsWriteEdl sets it for texts longer than their buffer). A writer that
   *  ignores it writes the buffers' shortened texts; the default writer
   *  writes the whole ones. */
  const struct EDLLONGTEXTS* longTexts;
  unsigned char reserved4[12]; /**< zero */
  uint32_t lineConst;          /**< 65520 in every line */
  uint32_t optionWord;         /**< the options record's optionWord */
  /** -> extraTextBuf: the lines the clip kept from its list (CClip::edlKept),
   *  each ending in a line feed; preceded, with keyKind set, by one line
   *  holding the key foreground's reel and then, with longReel set, by one
   *  line holding the whole reel. */
  char* extraText;
  unsigned char reserved5; /**< zero */
  char clipNameBuf[11];    /**< short clip name, at most 10 characters */
  char nameTextBuf[4099];  /**< clip name, at most 4098 characters */
  char commentBuf[4609];   /**< comment, at most 4608 characters */
  char reelBuf[65];        /**< reel, at most 64 characters */
  char extraTextBuf[4611]; /**< kept lines, at most 4610 characters */
} EDLLINE;

#pragma pack(pop)

TCS_STATIC_ASSERT(sizeof(QCLIP) == 188, "QCLIP is 188 bytes");
TCS_STATIC_ASSERT(offsetof(QCLIP, srcOut) == 4, "QCLIP.srcOut");
TCS_STATIC_ASSERT(offsetof(QCLIP, videoMask) == 24, "QCLIP.videoMask");
TCS_STATIC_ASSERT(offsetof(QCLIP, audioMask) == 28, "QCLIP.audioMask");
TCS_STATIC_ASSERT(offsetof(QCLIP, thirdMask) == 32, "QCLIP.thirdMask");
TCS_STATIC_ASSERT(offsetof(QCLIP, clipName) == 36, "QCLIP.clipName");
TCS_STATIC_ASSERT(offsetof(QCLIP, nameText) == 44, "QCLIP.nameText");
TCS_STATIC_ASSERT(offsetof(QCLIP, comment) == 52, "QCLIP.comment");
TCS_STATIC_ASSERT(offsetof(QCLIP, reel) == 60, "QCLIP.reel");
TCS_STATIC_ASSERT(offsetof(QCLIP, recIn) == 84, "QCLIP.recIn");
TCS_STATIC_ASSERT(offsetof(QCLIP, recOut) == 88, "QCLIP.recOut");
TCS_STATIC_ASSERT(offsetof(QCLIP, effectType) == 96, "QCLIP.effectType");
TCS_STATIC_ASSERT(offsetof(QCLIP, effectDuration) == 100, "QCLIP.effectDuration");

TCS_STATIC_ASSERT(sizeof(EDLLINE) == 13580, "EDLLINE is 13580 bytes");
TCS_STATIC_ASSERT(offsetof(EDLLINE, videoMask) == 24, "EDLLINE.videoMask");
TCS_STATIC_ASSERT(offsetof(EDLLINE, thirdMask) == 32, "EDLLINE.thirdMask");
TCS_STATIC_ASSERT(offsetof(EDLLINE, clipName) == 36, "EDLLINE.clipName");
TCS_STATIC_ASSERT(offsetof(EDLLINE, reel) == 60, "EDLLINE.reel");
TCS_STATIC_ASSERT(offsetof(EDLLINE, recIn) == 84, "EDLLINE.recIn");
TCS_STATIC_ASSERT(offsetof(EDLLINE, recOut) == 88, "EDLLINE.recOut");
TCS_STATIC_ASSERT(offsetof(EDLLINE, transition) == 92, "EDLLINE.transition");
TCS_STATIC_ASSERT(offsetof(EDLLINE, effectType) == 96, "EDLLINE.effectType");
TCS_STATIC_ASSERT(offsetof(EDLLINE, effectDuration) == 100, "EDLLINE.effectDuration");
TCS_STATIC_ASSERT(offsetof(EDLLINE, eventNumber) == 104, "EDLLINE.eventNumber");
TCS_STATIC_ASSERT(offsetof(EDLLINE, keySrcIn) == 140, "EDLLINE.keySrcIn");
TCS_STATIC_ASSERT(offsetof(EDLLINE, longReel) == 144, "EDLLINE.longReel");
TCS_STATIC_ASSERT(offsetof(EDLLINE, longTexts) == 148, "EDLLINE.longTexts");
TCS_STATIC_ASSERT(offsetof(EDLLINE, reserved4) == 156, "EDLLINE.reserved4");
TCS_STATIC_ASSERT(offsetof(EDLLINE, lineConst) == 168, "EDLLINE.lineConst");
TCS_STATIC_ASSERT(offsetof(EDLLINE, optionWord) == 172, "EDLLINE.optionWord");
TCS_STATIC_ASSERT(offsetof(EDLLINE, extraText) == 176, "EDLLINE.extraText");
TCS_STATIC_ASSERT(offsetof(EDLLINE, clipNameBuf) == 185, "EDLLINE.clipNameBuf");
TCS_STATIC_ASSERT(offsetof(EDLLINE, nameTextBuf) == 196, "EDLLINE.nameTextBuf");
TCS_STATIC_ASSERT(offsetof(EDLLINE, commentBuf) == 4295, "EDLLINE.commentBuf");
TCS_STATIC_ASSERT(offsetof(EDLLINE, reelBuf) == 8904, "EDLLINE.reelBuf");
TCS_STATIC_ASSERT(offsetof(EDLLINE, extraTextBuf) == 8969, "EDLLINE.extraTextBuf");

/** EDL formats (EDLOPTIONS.format). */
#define TCS_EDL_FORMAT_CMX3600 1u

/** Bits of EDLOPTIONS.optionWord / EDLLINE.optionWord: each switches off an
 *  optional comment line of an event; 0 writes the full standard output. */
#define TCS_EDL_NO_CLIP_NAME 0x1u /**< no "* FROM CLIP NAME:" line */
#define TCS_EDL_NO_COMMENT 0x2u   /**< no "* COMMENT:" line */
#define TCS_EDL_SNAPSHOT 0x4u     /**< hold the space's lock for the whole export */
/** Reading (tcsReadEdl): a line that cannot be read refuses the whole list,
 *  naming the line. Without it such a line is skipped (an event line with
 *  its event) and reported as a note; a list none of whose event lines can
 *  be read is refused either way. */
#define TCS_EDL_STRICT 0x8u

/** Options of the EDL writer and reader (8528 bytes). A null options pointer
 *  means: CMX 3600, 30 fps non-drop, default title, optionWord 0. */
typedef struct EDLOPTIONS {
  uint32_t format;               /**< TCS_EDL_FORMAT_CMX3600 (1) */
  uint32_t frameRate;            /**< frames per second; 0 means 30 */
  uint32_t dropFrame;            /**< nonzero with rate 30: 29.97 drop-frame */
  char title[256];               /**< TITLE: line; empty gives a default */
  uint32_t reelWidth;            /**< reel columns: 8, 32 or 128; 0: the smallest that
                                      holds every reel (a note when above 8) */
  uint32_t videoTrack;           /**< 0: every channel; n: video n only, as "V" */
  unsigned char reserved[4012];  /**< zero */
  uint32_t optionWord;           /**< copied into every EDLLINE */
  unsigned char reserved2[4236]; /**< zero */
} EDLOPTIONS;

TCS_STATIC_ASSERT(sizeof(EDLOPTIONS) == 8528, "EDLOPTIONS is 8528 bytes");
TCS_STATIC_ASSERT(offsetof(EDLOPTIONS, frameRate) == 4, "EDLOPTIONS.frameRate");
TCS_STATIC_ASSERT(offsetof(EDLOPTIONS, dropFrame) == 8, "EDLOPTIONS.dropFrame");
TCS_STATIC_ASSERT(offsetof(EDLOPTIONS, title) == 12, "EDLOPTIONS.title");
TCS_STATIC_ASSERT(offsetof(EDLOPTIONS, reelWidth) == 268, "EDLOPTIONS.reelWidth");
TCS_STATIC_ASSERT(offsetof(EDLOPTIONS, videoTrack) == 272, "EDLOPTIONS.videoTrack");
TCS_STATIC_ASSERT(offsetof(EDLOPTIONS, optionWord) == 4288, "EDLOPTIONS.optionWord");

/* ---- OpenTimelineIO options (TCSOTIOOPTIONS) ------------------------------ */

/** Frame rates of TCSOTIOOPTIONS.rate. Every time in an .otio file is a
 *  whole frame count at this rate. */
#define TCS_OTIO_RATE_CUSTOM 0u   /**< rateNumerator / rateDenominator (0 / 0: 30) */
#define TCS_OTIO_RATE_23_976 1u   /**< 24000/1001 */
#define TCS_OTIO_RATE_24 2u       /**< 24 */
#define TCS_OTIO_RATE_25 3u       /**< 25 */
#define TCS_OTIO_RATE_29_97_DF 4u /**< 30000/1001, drop-frame timecode */
#define TCS_OTIO_RATE_29_97 5u    /**< 30000/1001, non-drop timecode */
#define TCS_OTIO_RATE_30 6u       /**< 30 */
#define TCS_OTIO_RATE_50 7u       /**< 50 */
#define TCS_OTIO_RATE_59_94 8u    /**< 60000/1001 */
#define TCS_OTIO_RATE_60 9u       /**< 60 */

/** Bits of TCSOTIOOPTIONS.flags. */
#define TCS_OTIO_STRICT 0x1u         /**< reading: a note (item skipped, effect ignored) fails */
#define TCS_OTIO_START_AT_FIRST 0x2u /**< writing: the track starts at the earliest clip */
#define TCS_OTIO_FILE_RATE 0x4u /**< reading: count at the file's own rate (its first time's) */

/** Options of tcsWriteOtio and tcsReadOtio (512 bytes). A null options
 *  pointer means: 30 fps, start frame 0, every channel, name "TCSPACE". */
typedef struct TCSOTIOOPTIONS {
  uint32_t rate;               /**< TCS_OTIO_RATE_* */
  uint32_t rateNumerator;      /**< with TCS_OTIO_RATE_CUSTOM: frames per ... */
  uint32_t rateDenominator;    /**< ... this many seconds (0 means 1) */
  uint32_t flags;              /**< TCS_OTIO_* bits */
  uint32_t startFrame;         /**< frame of the tracks' start (global_start_time; read: if none) */
  uint32_t videoMask;          /**< channels to write: bit k = slot k ... */
  uint32_t audioMask;          /**< ... bit k = slot 32 + k ... */
  uint32_t thirdMask;          /**< ... bit k = slot 64 + k; all three 0: every slot */
  char name[256];              /**< timeline name; empty gives "TCSPACE" */
  unsigned char reserved[224]; /**< zero; room for later fields */
} TCSOTIOOPTIONS;

TCS_STATIC_ASSERT(sizeof(TCSOTIOOPTIONS) == 512, "TCSOTIOOPTIONS is 512 bytes");
TCS_STATIC_ASSERT(offsetof(TCSOTIOOPTIONS, rateNumerator) == 4, "TCSOTIOOPTIONS.rateNumerator");
TCS_STATIC_ASSERT(offsetof(TCSOTIOOPTIONS, rateDenominator) == 8, "TCSOTIOOPTIONS.rateDenominator");
TCS_STATIC_ASSERT(offsetof(TCSOTIOOPTIONS, flags) == 12, "TCSOTIOOPTIONS.flags");
TCS_STATIC_ASSERT(offsetof(TCSOTIOOPTIONS, startFrame) == 16, "TCSOTIOOPTIONS.startFrame");
TCS_STATIC_ASSERT(offsetof(TCSOTIOOPTIONS, videoMask) == 20, "TCSOTIOOPTIONS.videoMask");
TCS_STATIC_ASSERT(offsetof(TCSOTIOOPTIONS, audioMask) == 24, "TCSOTIOOPTIONS.audioMask");
TCS_STATIC_ASSERT(offsetof(TCSOTIOOPTIONS, thirdMask) == 28, "TCSOTIOOPTIONS.thirdMask");
TCS_STATIC_ASSERT(offsetof(TCSOTIOOPTIONS, name) == 32, "TCSOTIOOPTIONS.name");
TCS_STATIC_ASSERT(offsetof(TCSOTIOOPTIONS, reserved) == 288, "TCSOTIOOPTIONS.reserved");

/* ---- What a reader read of a list (TCSLISTINFO) --------------------------- */

/** Bits of TCSLISTINFO.flags: what the file itself said. */
#define TCS_LIST_HAS_TITLE 0x1u /**< a TITLE: line, or the timeline's name */
#define TCS_LIST_HAS_FCM 0x2u   /**< an FCM: line, or the drop-frame flag tcsWriteOtio writes */
#define TCS_LIST_HAS_RATE 0x4u  /**< .otio: the rate came from the file (TCS_OTIO_FILE_RATE) */

/** What tcsReadEdlEx and tcsReadOtioEx read of a list beyond its clips, so
 *  that a caller need not read the file again (4352 bytes). (Extension.) */
typedef struct TCSLISTINFO {
  uint32_t flags;              /**< TCS_LIST_HAS_* */
  uint32_t frameRate;          /**< nominal frames per second of the timecode (30 for 29.97) */
  uint32_t dropFrame;          /**< nonzero: the list counts drop-frame timecode */
  uint32_t otioRate;           /**< the TCS_OTIO_RATE_* the times were read at (EDL: 0) */
  uint32_t rateNumerator;      /**< that rate: frames per ... (EDL: frameRate) */
  uint32_t rateDenominator;    /**< ... this many seconds (EDL: 1) */
  char title[4096];            /**< the title or timeline name, cut to 4095 bytes; "" for none */
  unsigned char reserved[232]; /**< zero */
} TCSLISTINFO;

TCS_STATIC_ASSERT(sizeof(TCSLISTINFO) == 4352, "TCSLISTINFO is 4352 bytes");
TCS_STATIC_ASSERT(offsetof(TCSLISTINFO, frameRate) == 4, "TCSLISTINFO.frameRate");
TCS_STATIC_ASSERT(offsetof(TCSLISTINFO, dropFrame) == 8, "TCSLISTINFO.dropFrame");
TCS_STATIC_ASSERT(offsetof(TCSLISTINFO, otioRate) == 12, "TCSLISTINFO.otioRate");
TCS_STATIC_ASSERT(offsetof(TCSLISTINFO, rateNumerator) == 16, "TCSLISTINFO.rateNumerator");
TCS_STATIC_ASSERT(offsetof(TCSLISTINFO, rateDenominator) == 20, "TCSLISTINFO.rateDenominator");
TCS_STATIC_ASSERT(offsetof(TCSLISTINFO, title) == 24, "TCSLISTINFO.title");
TCS_STATIC_ASSERT(offsetof(TCSLISTINFO, reserved) == 4120, "TCSLISTINFO.reserved");

/* ---- Platform objects that hosts can see ---------------------------------- */

/** Link header of a node of the utility library's doubly linked list. */
typedef struct QNLISTNODE {
  struct QNLISTNODE* next; /**< following node, or null */
  struct QNLISTNODE* prev; /**< preceding node, or null */
} QNLISTNODE;

/** A doubly linked list with its node count; all zero is the empty list. */
typedef struct QNLIST {
  QNLISTNODE* head;    /**< first node, or null */
  QNLISTNODE* tail;    /**< last node, or null */
  unsigned long count; /**< number of nodes */
} QNLIST;

/** A re-entrant critical section, embedded in its owner; opaque. */
typedef struct QN_CRITICAL_SECTION {
  TCS_ALIGN(16) unsigned char opaque[64]; /**< storage of the platform's lock */
} QN_CRITICAL_SECTION;

/* ---- Handles and notifications ------------------------------------------- */

#ifdef __cplusplus
class CClip;
class CTimeCodeSpace;
#else
/* Opaque to C hosts: a space handle and a clip handle. */
typedef struct CTimeCodeSpace CTimeCodeSpace;
typedef struct CClip CClip;
#endif

/** A plain-C view of a clip record, filled by tcsClipGetInfo from a clip the
 *  host owns (tcsClipNew, filled by tcsFindClipCopy). The numbers are
 *  copies; the texts point into the clip's own storage (null for a text the
 *  clip does not have) and stay valid until the clip is changed or freed.
 *  (Extension.) */
typedef struct TCSCLIPINFO {
  uint64_t id;             /**< the caller's identifier of the source */
  unsigned channel;        /**< slot the clip was laid on */
  unsigned start;          /**< first record frame */
  unsigned length;         /**< record frames */
  unsigned srcIn;          /**< source frame at start */
  unsigned srcOut;         /**< source end, exclusive */
  unsigned srcFirst;       /**< first frame of the material */
  unsigned srcLast;        /**< last frame of the material, inclusive */
  unsigned videoMask;      /**< video channels the clip plays on */
  unsigned audioMask;      /**< audio channels the clip plays on */
  unsigned effectType;     /**< transition code, 0 for a cut */
  unsigned effectDuration; /**< transition length in frames */
  unsigned edlEvent;       /**< event number of the list it came from, 0 if none */
  const char* clipName;    /**< short name */
  const char* nameText;    /**< name */
  const char* comment;     /**< comment */
  const char* reel;        /**< reel */
  const char* effectName;  /**< transition name (never null; empty for none) */
} TCSCLIPINFO;

TCS_STATIC_ASSERT(sizeof(TCSCLIPINFO) == 96, "TCSCLIPINFO is 96 bytes");
TCS_STATIC_ASSERT(offsetof(TCSCLIPINFO, channel) == 8, "TCSCLIPINFO.channel");
TCS_STATIC_ASSERT(offsetof(TCSCLIPINFO, start) == 12, "TCSCLIPINFO.start");
TCS_STATIC_ASSERT(offsetof(TCSCLIPINFO, srcIn) == 20, "TCSCLIPINFO.srcIn");
TCS_STATIC_ASSERT(offsetof(TCSCLIPINFO, edlEvent) == 52, "TCSCLIPINFO.edlEvent");
TCS_STATIC_ASSERT(offsetof(TCSCLIPINFO, clipName) == 56, "TCSCLIPINFO.clipName");
TCS_STATIC_ASSERT(offsetof(TCSCLIPINFO, effectName) == 96 - 8, "TCSCLIPINFO.effectName");

/** A host notification: user value, space, clip. An add notification that
 *  returns nonzero refuses the clip. Runs with the space's lock held. */
typedef int (*TCSClipCallback)(void* userData, CTimeCodeSpace* space, CClip* clip);

/** Receives each formatted error report (one whole line, no newline). */
typedef void (*TCSErrorHandler)(void* userData, const char* message);

#endif /* TCSPACE_DEFS_H */
