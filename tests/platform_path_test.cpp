// Splitting and joining paths, and cutting parts that do not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// Checks how a path is taken apart into drive, directory, name and extension, and how the parts
// are joined again. Two tables of cases drive the calls, and a further test feeds the split parts
// straight into the join and expects the same path. The last test uses parts longer than
// QN_MAX_PATH to pin down where each result is cut.
struct SplitCase {
  const char* path;
  const char* dir;
  const char* name;
  const char* ext;
};

TEST(SplitPath, Table) {
  // The extension starts at the last dot of the name, but a leading dot belongs to the name:
  // ".config.old" gives ".config" and ".old", while ".bashrc" has no extension. ".." stays whole,
  // and a dot in a directory does not count.
  const SplitCase cases[] = {
      {"/var/clips/show.tcs", "/var/clips/", "show", ".tcs"},
      {"show.tcs", "", "show", ".tcs"},
      {"/var/clips/show", "/var/clips/", "show", ""},
      {"archive.tar.gz", "", "archive.tar", ".gz"},
      {"/home/u/.bashrc", "/home/u/", ".bashrc", ""},
      {".config.old", "", ".config", ".old"},
      {"/var/clips/", "/var/clips/", "", ""},
      {"/", "/", "", ""},
      {"dir.d/file", "dir.d/", "file", ""},
      {"a/..", "a/", "..", ""},
      {"name.", "", "name", "."},
      {"", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    // The drive starts as "x", so the empty result has to be written by the call.
    char drive[QN_MAX_PATH] = "x", dir[QN_MAX_PATH], name[QN_MAX_PATH], ext[QN_MAX_PATH];
    qnOSSplitPath(c.path, drive, dir, name, ext);
    EXPECT_STREQ(drive, "") << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
}

TEST(SplitPath, NullBuffersAreNotFilled) {
  char name[QN_MAX_PATH];
  qnOSSplitPath("/a/b.c", nullptr, nullptr, name, nullptr);
  EXPECT_STREQ(name, "b");
}

struct MakeCase {
  const char* dir;
  const char* name;
  const char* ext;
  const char* path;
};

TEST(MakePath, Table) {
  // A missing '/' or '.' is put in between parts, and one already there is not doubled. A null or
  // empty part adds nothing, not even its separator.
  const MakeCase cases[] = {
      {"/var/clips/", "show", ".tcs", "/var/clips/show.tcs"},
      {"/var/clips", "show", "tcs", "/var/clips/show.tcs"},
      {"", "show", "", "show"},
      {nullptr, "show", nullptr, "show"},
      {"/var/", "show.001", "tcs", "/var/show.001.tcs"},
      {"/var/", nullptr, nullptr, "/var/"},
      {nullptr, ".bashrc", nullptr, ".bashrc"},
  };
  for (const MakeCase& c : cases) {
    char out[QN_MAX_PATH];
    qnOSMakePath(out, "", c.dir, c.name, c.ext);
    EXPECT_STREQ(out, c.path) << (c.name ? c.name : "(null)");
  }
}

TEST(MakePath, SplitThenMakeGivesThePathBack) {
  const char* paths[] = {"/var/clips/show.tcs", "archive.tar.gz", "/home/u/.bashrc", "/d/"};
  for (const char* path : paths) {
    char drive[QN_MAX_PATH], dir[QN_MAX_PATH], name[QN_MAX_PATH], ext[QN_MAX_PATH];
    char out[QN_MAX_PATH];
    qnOSSplitPath(path, drive, dir, name, ext);
    qnOSMakePath(out, drive, dir, name, ext);
    EXPECT_STREQ(out, path);
  }
}

// Exact-size heap buffers, so AddressSanitizer sees any byte written past.
TEST(Paths, OverlongPartsAreCutInsideTheBuffers) {
  std::string longDir = "/" + std::string(QN_MAX_PATH + 100, 'd') + "/";
  std::string longName(QN_MAX_PATH + 100, 'n');
  std::string path = longDir + longName + ".ext";
  std::vector<char> dir(QN_MAX_PATH), name(QN_MAX_PATH), ext(QN_MAX_PATH), out(QN_MAX_PATH);

  qnOSSplitPath(path.c_str(), nullptr, dir.data(), name.data(), ext.data());
  // One byte of each buffer is kept for the terminator. The parts are cut separately, so the short
  // extension comes through complete behind an overlong name.
  EXPECT_EQ(std::string(dir.data()), longDir.substr(0, QN_MAX_PATH - 1));
  EXPECT_EQ(std::string(name.data()), longName.substr(0, QN_MAX_PATH - 1));
  EXPECT_STREQ(ext.data(), ".ext");

  qnOSMakePath(out.data(), nullptr, longDir.c_str(), longName.c_str(), "ext");
  // The directory alone fills the buffer, so nothing of the name or extension follows.
  EXPECT_EQ(std::string(out.data()), longDir.substr(0, QN_MAX_PATH - 1));

  std::string fullDir(QN_MAX_PATH - 2, 'd');  // leaves room for the '/' alone
  qnOSMakePath(out.data(), nullptr, fullDir.c_str(), "name", "ext");
  // QN_MAX_PATH - 2 characters, the '/' and the terminator use up the buffer exactly.
  EXPECT_EQ(std::string(out.data()), fullDir + "/");
}

}  // namespace
