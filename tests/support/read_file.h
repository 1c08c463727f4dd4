// Reading a whole file for the tests' comparisons.
#ifndef TCSPACE_TESTS_SUPPORT_READ_FILE_H
#define TCSPACE_TESTS_SUPPORT_READ_FILE_H

#include <string>

namespace tcstest {

// The bytes of the file at `path`; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace tcstest

#endif  // TCSPACE_TESTS_SUPPORT_READ_FILE_H
