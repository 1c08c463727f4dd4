// Path splitting and joining for POSIX paths. Every output buffer holds
// QN_MAX_PATH bytes; longer parts are cut, always zero-terminated.
#include <cstring>
#include <string_view>

#include "platform/platform.h"

namespace {

void store(char* out, std::string_view part) {
  if (!out) return;
  size_t n = part.size() < QN_MAX_PATH - 1 ? part.size() : QN_MAX_PATH - 1;
  std::memcpy(out, part.data(), n);
  out[n] = '\0';
}

// Appends `part` to the path being built in `out`, cutting at the end.
void append(char* out, size_t* used, std::string_view part) {
  size_t room = QN_MAX_PATH - 1 - *used;
  size_t n = part.size() < room ? part.size() : room;
  std::memcpy(out + *used, part.data(), n);
  *used += n;
  out[*used] = '\0';
}

// Where the extension of a file name starts: its last dot, unless that is
// the leading dot of a name such as ".bashrc" or the name is all dots.
size_t extensionStart(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name.size();
  if (name.find_first_not_of('.') == std::string_view::npos) return name.size();
  return dot;
}

}  // namespace

void qnOSSplitPath(const char* path, char* drive, char* dir, char* name, char* ext) {
  std::string_view whole = path ? path : "";
  size_t slash = whole.rfind('/');
  size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view file = whole.substr(nameStart);
  size_t dot = extensionStart(file);
  store(drive, "");
  store(dir, whole.substr(0, nameStart));
  store(name, file.substr(0, dot));
  store(ext, file.substr(dot));
}

void qnOSMakePath(char* out, const char* drive, const char* dir, const char* name,
                  const char* ext) {
  if (!out) return;
  size_t used = 0;
  out[0] = '\0';
  if (drive) append(out, &used, drive);
  if (dir && *dir) {
    std::string_view d = dir;
    append(out, &used, d);
    if (d.back() != '/') append(out, &used, "/");
  }
  if (name) append(out, &used, name);
  if (ext && *ext) {
    if (*ext != '.') append(out, &used, ".");
    append(out, &used, ext);
  }
}
