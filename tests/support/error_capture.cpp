/*
 * Gathers the library's error messages by registering a static function with the capture object as
 * its user data. Reports and queries take the same mutex, so a report may arrive from another
 * thread while a test reads the lines.
 */
#include "support/error_capture.h"

#include "tcspace.h"

ErrorCapture::ErrorCapture() { tcsSetErrorHandler(&ErrorCapture::Receive, this); }

ErrorCapture::~ErrorCapture() { tcsSetErrorHandler(nullptr, nullptr); }

void ErrorCapture::Receive(void* self, const char* message) {
  auto* capture = static_cast<ErrorCapture*>(self);
  std::lock_guard<std::mutex> hold(capture->mutex_);
  // A null message is stored as an empty line, so it still counts as a report.
  capture->lines_.emplace_back(message ? message : "");
}

std::vector<std::string> ErrorCapture::Lines() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return lines_;
}

size_t ErrorCapture::Count() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return lines_.size();
}

bool ErrorCapture::Contains(const std::string& part) const {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const std::string& line : lines_)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

void ErrorCapture::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  // Frees the storage too, so that tests counting live blocks see none.
  std::vector<std::string>().swap(lines_);
}
