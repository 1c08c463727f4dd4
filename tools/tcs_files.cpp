#include "tcs_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "tcs_session.h"
#include "tcspace.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void cannotWrite(const std::string& shown, int err) {
  inputError(shown + ": cannot write: " + std::strerror(err));
}

// A process of this id runs (or may: one we may not signal still runs).
bool processLives(long pid) {
  if (pid <= 0) return true;
  if (pid == static_cast<long>(getpid())) return true;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Digits at the front of `s`, taken off; -1 for none.
long takeNumber(std::string_view& s) {
  size_t n = 0;
  long v = 0;
  while (n < s.size() && n < 10 && s[n] >= '0' && s[n] <= '9') v = v * 10 + (s[n++] - '0');
  if (n == 0) return -1;
  s.remove_prefix(n);
  return v;
}

// "PID" or "PID-N", one or more times joined by ".tmp" (a write through a
// temporary file of a temporary file, as older versions of the tool made):
// true when every process named has ended.
bool staleTempSuffix(std::string_view rest) {
  bool any = false;
  for (;;) {
    if (rest.substr(0, 4) != ".tmp") return false;
    rest.remove_prefix(4);
    const long pid = takeNumber(rest);
    if (pid < 0 || processLives(pid)) return false;
    any = true;
    if (!rest.empty() && rest[0] == '-') {
      rest.remove_prefix(1);
      if (takeNumber(rest) < 0) return false;
    }
    if (rest.empty()) return any;
  }
}

bool ownedByUs(const struct stat& st) { return st.st_uid == geteuid(); }

// Follows `name` through symlinks to the file they end at, which need not
// exist (a dangling link is written through to the file it names).
std::string linkTarget(const std::string& name) {
  fs::path p = name;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec) break;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return p.string();
}

std::string tempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

constexpr std::string_view kScratchPrefix = "tcs-";

// Scratch folders "tcs-PID-XXXXXX" of ours whose run has ended.
void removeStaleScratch(const std::string& tmp) {
  std::error_code ec;
  for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, kScratchPrefix.size(), kScratchPrefix) != 0) continue;
    std::string_view rest(name);
    rest.remove_prefix(kScratchPrefix.size());
    const long pid = takeNumber(rest);
    if (pid < 0 || rest.size() != 7 || rest[0] != '-' || processLives(pid)) continue;
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !ownedByUs(st)) continue;
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies the file at `from` to the descriptor; false with errno set.
bool copyTo(const std::string& from, int fd) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buf[64 * 1024];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!writeAll(fd, buf, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  const int err = errno;
  ::close(in);
  errno = err;
  return ok;
}

// Opens an existing special file (device, FIFO) for writing, as it is:
// never truncated to a regular file, never renamed over.
int openSpecial(const std::string& name) {
  for (;;) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// An existing file that is no regular file (following symlinks).
bool isSpecial(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  if (from.empty() || from == to) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// ---- Stale temporary files -----------------------------------------------------

void removeStaleTemps(const std::string& target) {
  const fs::path path(target);
  const std::string base = path.filename().string();
  if (base.empty()) return;
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) continue;
    if (!staleTempSuffix(std::string_view(name).substr(base.size()))) continue;
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !ownedByUs(st)) continue;
    ::unlink(it->path().c_str());
  }
}

// ---- Scratch folder -------------------------------------------------------------

ScratchDir::ScratchDir() = default;

ScratchDir::~ScratchDir() {
  if (dir_.empty()) return;
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string ScratchDir::file(const std::string& name) {
  if (dir_.empty()) {
    const std::string tmp = tempDirectory();
    removeStaleScratch(tmp);
    std::string pattern =
        tmp + "/" + std::string(kScratchPrefix) + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
      inputError(tmp + ": cannot make a scratch folder: " + std::strerror(errno) +
                 " (set TMPDIR to a folder that can be written)");
    dir_ = pattern;
  }
  return dir_ + "/" + name;
}

// ---- Input ------------------------------------------------------------------------

InputFile::InputFile(const std::string& name) : path_(name), shown_(name) {
  if (name != "-") return;
  shown_ = kStdinName;
  path_ = scratch_.file("stdin");
  const int out = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) inputError(std::string(kStdinName) + ": cannot keep: " + std::strerror(errno));
  // One byte more than the library reads shows it that the input is too
  // large, without holding all of a stream that may not end.
  constexpr unsigned long long kKeep = TCS_READ_LIMIT_BYTES + 1ull;
  unsigned long long kept = 0;
  char buf[64 * 1024];
  int err = 0;
  while (kept < kKeep) {
    const ssize_t n =
        ::read(STDIN_FILENO, buf,
               static_cast<size_t>(std::min<unsigned long long>(sizeof buf, kKeep - kept)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    if (!writeAll(out, buf, static_cast<size_t>(n))) {
      err = errno;
      break;
    }
    kept += static_cast<unsigned long long>(n);
  }
  ::close(out);
  if (err) inputError(std::string(kStdinName) + ": cannot read: " + std::strerror(err));
}

std::string InputFile::shownReport(std::string report) const {
  return replaced(std::move(report), path_, shown_);
}

// ---- Output -----------------------------------------------------------------------

OutputFile::OutputFile(const std::string& name) : kind_(Kind::Regular), shown_(name) {
  if (name == "-" || isSpecial(name)) {
    kind_ = name == "-" ? Kind::Stdout : Kind::Special;
    if (kind_ == Kind::Stdout) shown_ = kStdoutName;
    scratch_ = std::make_unique<ScratchDir>();
    path_ = scratch_->file("output");
    return;
  }
  path_ = linkTarget(name);
  removeStaleTemps(path_);
}

OutputFile::~OutputFile() = default;

std::string OutputFile::shownReport(std::string report) const {
  return replaced(std::move(report), path_, shown_);
}

void OutputFile::finish() {
  if (kind_ == Kind::Regular) return;
  if (kind_ == Kind::Stdout) {
    std::cout.flush();
    if (!copyTo(path_, STDOUT_FILENO)) cannotWrite(shown_, errno);
    return;
  }
  const int fd = openSpecial(shown_);
  if (fd < 0) cannotWrite(shown_, errno);
  const bool ok = copyTo(path_, fd);
  const int err = errno;
  if (::close(fd) != 0 && ok) cannotWrite(shown_, errno);
  if (!ok) cannotWrite(shown_, err);
}

void writeOutputText(const std::string& name, const std::string& text) {
  if (name == "-" || isSpecial(name)) {
    const bool out = name == "-";
    const std::string shown = out ? kStdoutName : name;
    if (out) std::cout.flush();
    const int fd = out ? STDOUT_FILENO : openSpecial(name);
    if (fd < 0) cannotWrite(shown, errno);
    const bool ok = writeAll(fd, text.data(), text.size());
    const int err = errno;
    if (!out && ::close(fd) != 0 && ok) cannotWrite(shown, errno);
    if (!ok) cannotWrite(shown, err);
    return;
  }
  const std::string target = linkTarget(name);
  removeStaleTemps(target);
  // A temporary file of the library's pattern ("NAME.tmpPID-N"), so one
  // that a killed run leaves is found and removed by the next.
  std::string temp;
  int fd = -1;
  for (unsigned n = 0; fd < 0 && n < 100; ++n) {
    temp = target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(1000000 + n);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) cannotWrite(name, errno);
  bool ok = writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    cannotWrite(name, err);
  }
}
