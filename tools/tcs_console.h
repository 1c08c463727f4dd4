// What the tcs tool says besides its results: notes on standard error,
// silenced by --quiet, and a progress line for long work when standard
// error is a terminal.
#ifndef TCSPACE_TOOLS_TCS_CONSOLE_H
#define TCSPACE_TOOLS_TCS_CONSOLE_H

#include <condition_variable>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

// --quiet: no notes, no progress line and no "wrote FILE" lines. Errors are
// always printed. Set once from the command line, before any work.
void setQuiet(bool quiet);
bool isQuiet();

// Prints one line ("FILE:LINE: note: text") on standard error unless quiet.
void printNote(const std::string& line);

// "wrote PATH" on `out`, unless quiet or PATH is "-" (standard output,
// which holds the written list itself).
void printWrote(std::ostream& out, const std::string& path);

// A progress line on standard error for work that takes longer than a
// moment (TCS_PROGRESS_DELAY_MS, default 1000; 0 shows it for all work), shown only when standard
// error is a terminal and the tool is not quiet. The line counts the
// seconds and is wiped when the work ends. One at a time.
class Progress {
 public:
  explicit Progress(std::string what);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

 private:
  void run();

  std::string what_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

#endif  // TCSPACE_TOOLS_TCS_CONSOLE_H
