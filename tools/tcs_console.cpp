#include "tcs_console.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>

namespace {

// The tool's one switch that every command reads; written before any work
// starts, so a plain flag would do, but the progress thread reads it too.
std::atomic<bool> quietFlag{false};

std::chrono::milliseconds progressDelay() {
  if (const char* text = std::getenv("TCS_PROGRESS_DELAY_MS")) {
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && ms >= 0) return std::chrono::milliseconds(ms);
  }
  return std::chrono::milliseconds(1000);
}

void writeErr(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void setQuiet(bool quiet) { quietFlag = quiet; }
bool isQuiet() { return quietFlag; }

void printNote(const std::string& line) {
  if (!isQuiet()) std::cerr << line << "\n";
}

void printWrote(std::ostream& out, const std::string& path) {
  if (!isQuiet() && path != "-") out << "wrote " << path << "\n";
}

Progress::Progress(std::string what) : what_(std::move(what)) {
  if (isQuiet() || !::isatty(STDERR_FILENO)) return;
  thread_ = std::thread([this] { run(); });
}

Progress::~Progress() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    done_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Progress::run() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::unique_lock<std::mutex> hold(mutex_);
  // A delay of 0 shows the line at once for every piece of work, however
  // short (for tests of the line).
  const std::chrono::milliseconds delay = progressDelay();
  if (delay.count() > 0 && wake_.wait_for(hold, delay, [this] { return done_; })) return;
  // Once shown, the line is brought up to date twice a second; std::cerr
  // is left to the main thread, this one writes to the descriptor.
  for (;;) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    writeErr("\rtcs: " + what_ + " (" + std::to_string(seconds) + " s)\033[K");
    if (wake_.wait_for(hold, std::chrono::milliseconds(500), [this] { return done_; })) break;
  }
  writeErr("\r\033[K");
}
