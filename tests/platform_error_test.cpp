// Error output: one whole line per report, to the handler or to stderr.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/error_capture.h"

namespace {

// Checks that a call to the error functions yields one complete line, whichever function formats
// it. An ErrorCapture collects the reports while it lives, and the tests then read its lines and
// count. When it goes out of scope, reports go to stderr again, which one test confirms by
// capturing that stream. Long messages and several reporting threads are covered as well.
TEST(ErrorOutput, EachCallIsOneReportOfOneLine) {
  ErrorCapture errors;
  ReportError(TCSERR_INVALID_HANDLE);
  ErrOut("Can not delete file %s", "/tmp/x.001.tcs");
  ErrFmtOut(0x80000000u, 0, 0, "WARNING(tcSpaceXMap): %s\n\r", "boom");
  ErrFmtOut(0x80000000u, 0, 0, "WARNING(tcSpaceXMap): %s\n\r", "two\nlines");
  ErrMsgOut(TCSERR_INVALID_HANDLE, "TCSpace", 0, 0, 0, 0);
  // The closing \n\r is gone from the captured lines, and the newline inside "two\nlines" has
  // become a space, so five calls give exactly five entries.
  const std::vector<std::string> expected = {
      "TCSpace(0xA8080004)",        "Can not delete file /tmp/x.001.tcs",
      "WARNING(tcSpaceXMap): boom", "WARNING(tcSpaceXMap): two lines",
      "TCSpace: error 0xA8080004",
  };
  EXPECT_EQ(errors.Lines(), expected);
}

TEST(ErrorOutput, OverlongReportIsCutNotOverrun) {
  ErrorCapture errors;
  std::string path(3 * QN_MAX_PATH, 'p');
  ErrOut("Can not delete file %s", path.c_str());
  ASSERT_EQ(errors.Count(), 1u);
  // The cut takes the tail: the start of the message must survive.
  EXPECT_TRUE(errors.Lines()[0].starts_with("Can not delete file ppp"));
  EXPECT_LT(errors.Lines()[0].size(), path.size());
}

TEST(ErrorOutput, NullHandlerRestoresStderr) {
  {
    ErrorCapture errors;
    ErrOut("captured");
    EXPECT_EQ(errors.Count(), 1u);
  }
  testing::internal::CaptureStderr();
  ErrOut("TCSpace(0x%lX)\n", 0xA808F013ul);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "TCSpace(0xA808F013)\n");
}

TEST(ErrorOutput, ReportsFromManyThreadsAllArriveWhole) {
  ErrorCapture errors;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) ErrOut("thread %d report %d", t, i);
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(errors.Count(), 400u);
  // A report broken in two or mixed with another would give a wrong count or a line with another
  // beginning; the order between threads is left open.
  for (const std::string& line : errors.Lines()) EXPECT_TRUE(line.starts_with("thread "));
}

}  // namespace
