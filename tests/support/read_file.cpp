/*
 * Reads a whole file in binary mode, so that line endings arrive unchanged.
 */
#include "support/read_file.h"

#include <fstream>
#include <sstream>

namespace tcstest {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tcstest
