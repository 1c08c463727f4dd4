// Error output: each call formats one report into one line and hands it to
// the installed handler, or writes it to stderr with a newline.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/platform.h"

namespace {

// Reports carry at most a path and a short text; longer ones are cut.
constexpr size_t kReportMax = QN_MAX_PATH + 512;

struct Sink {
  // Recursive: a handler may report or replace itself. Held while a report
  // is delivered, so reports never interleave and a replaced handler is no
  // longer running once tcsSetErrorHandler returns.
  std::recursive_mutex mutex;
  TCSErrorHandler handler = nullptr;
  void* userData = nullptr;
};

Sink& sink() {
  static Sink instance;
  return instance;
}

// Trailing line ends are dropped; any inside become spaces, so a report is
// exactly one line whatever text a format carried.
void makeOneLine(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = '\0';
  for (size_t i = 0; i < n; ++i)
    if (text[i] == '\n' || text[i] == '\r') text[i] = ' ';
}

void deliver(char* text) {
  makeOneLine(text);
  Sink& s = sink();
  std::lock_guard<std::recursive_mutex> hold(s.mutex);
  if (s.handler)
    s.handler(s.userData, text);
  else
    std::fprintf(stderr, "%s\n", text);
}

void report(const char* format, va_list args) {
  char text[kReportMax];
  if (!format || std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
  deliver(text);
}

}  // namespace

void ErrOut(const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(format, args);
  va_end(args);
}

void ErrFmtOut(unsigned /*level*/, unsigned /*a*/, unsigned /*b*/, const char* format, ...) {
  va_list args;
  va_start(args, format);
  report(format, args);
  va_end(args);
}

void ErrMsgOut(unsigned code, const char* module, unsigned, unsigned, unsigned, unsigned) {
  char text[kReportMax];
  std::snprintf(text, sizeof text, "%s: error 0x%lX", module ? module : "?",
                static_cast<unsigned long>(code));
  deliver(text);
}

extern "C" TCS_API void tcsSetErrorHandler(TCSErrorHandler handler, void* userData) {
  Sink& s = sink();
  std::lock_guard<std::recursive_mutex> hold(s.mutex);
  s.handler = handler;
  s.userData = handler ? userData : nullptr;
}
