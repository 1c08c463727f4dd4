// The mode command dispatcher's parts: the get and set queries and the
// edit commands, both run by tcsSetMode once the record has been checked.
#ifndef TCSPACE_API_DISPATCH_H
#define TCSPACE_API_DISPATCH_H

#include <cstring>
#include <string>

#include "tcspace.h"

// Offset within `text` of the clip insert's second text (record byte 85).
constexpr size_t kInsertNameOffset = 9;

// The zero-terminated text at `offset` of the record's text area, read as if
// the area's last byte were zero: nothing past the area is ever read, even
// when the host left no terminator.
inline std::string recordText(const TCSMODE& mode, size_t offset) {
  const char* text = mode.text + offset;
  return std::string(text, strnlen(text, sizeof mode.text - 1 - offset));
}

// Commands 14 and 16, by queryCode.
unsigned dispatchGet(CTimeCodeSpace* space, TCSMODE* mode);
// Command 15, by queryCode.
unsigned dispatchSet(CTimeCodeSpace* space, TCSMODE* mode);
// Every other command that is not a plain no-op: the edit preparation, then
// commands 7 to 10.
unsigned dispatchEdit(CTimeCodeSpace* space, TCSMODE* mode);

#endif  // TCSPACE_API_DISPATCH_H
