// The command record's default form.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "api/api_internal.h"
#include "space/call_scope.h"

namespace {

// Puts a caller's mode record into its default form, zeroing it whole before setting the words
// whose default is not zero.
constexpr unsigned kCommandNone = 22;
constexpr unsigned kNoSubCode = 0x7FFFFFFFu;

}  // namespace

extern "C" TCS_API void tcsInitMode(TCSMODE* mode) {
  CallBoundary<int>("tcsInitMode", nullptr, 0, 0, [&] {
    std::memset(mode, 0, sizeof *mode);
    mode->magic = TCS_MODE_MAGIC;
    mode->size = TCS_MODE_SIZE;
    mode->reserved2 = 0xFFFFFFFFu;
    // 22 lies past the command bit sets of tcsSetMode, so an otherwise untouched record falls
    // through to dispatchEdit, which returns 0 without editing.
    mode->command = kCommandNone;
    mode->modeFlags = 0;
    mode->subCode = kNoSubCode;
    // Masks, queryCode and the three frames hold the empty word.
    for (uint32_t* word : {&mode->videoMask, &mode->audioMask, &mode->thirdMask, &mode->queryCode,
                           &mode->position, &mode->inPoint, &mode->outPoint})
      *word = 0xFFFFFFFFu;
    return 0;
  });
}
