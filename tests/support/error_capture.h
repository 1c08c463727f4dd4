// Collects the library's error reports for one test.
//
//   ErrorCapture errors;          // installs itself as the error handler
//   ... call the code under test ...
//   EXPECT_EQ(errors.Count(), 1u);
//   EXPECT_EQ(errors.Lines()[0], "TCSpace(0xA8080004)");
//
// The destructor restores stderr output. One capture at a time.
#ifndef TCS_TEST_SUPPORT_ERROR_CAPTURE_H
#define TCS_TEST_SUPPORT_ERROR_CAPTURE_H

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class ErrorCapture {
 public:
  ErrorCapture();
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  std::vector<std::string> Lines() const;        // every report, in order
  size_t Count() const;                          // number of reports
  bool Contains(const std::string& part) const;  // some report holds `part`
  void Clear();

 private:
  static void Receive(void* self, const char* message);

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

#endif  // TCS_TEST_SUPPORT_ERROR_CAPTURE_H
