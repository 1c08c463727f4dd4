// The files the tcs tool reads and writes, as the user names them: "-" for
// standard input or output, symlinks written through to their targets,
// devices, FIFOs and sockets written directly, and regular files replaced
// only whole, through a temporary file beside them whose name the tool
// recognises and clears away when a killed run left it behind.
#ifndef TCSPACE_TOOLS_TCS_FILES_H
#define TCSPACE_TOOLS_TCS_FILES_H

#include <memory>
#include <string>

// The name standard input and output go by in messages.
constexpr const char* kStdinName = "<stdin>";
constexpr const char* kStdoutName = "<stdout>";

// A private folder for files the library reads or writes on the tool's
// behalf (standard input, or a list bound for standard output or a FIFO):
// $TMPDIR/tcs-PID-XXXXXX, removed with everything in it when the object
// goes. Folders of this name left by tcs runs that no longer live are
// removed when one is made.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // A path inside the folder (made on first use).
  std::string file(const std::string& name);

 private:
  std::string dir_;
};

// A list file to read as the user named it: "-" is standard input, copied
// into a scratch file (the library reads only regular files).
class InputFile {
 public:
  explicit InputFile(const std::string& name);
  const std::string& path() const { return path_; }  // what the library reads
  const std::string& shown() const { return shown_; }
  // `report` with the scratch path replaced by the user's name.
  std::string shownReport(std::string report) const;

 private:
  ScratchDir scratch_;
  std::string path_, shown_;
};

// Where one output goes, and how it is written.
class OutputFile {
 public:
  explicit OutputFile(const std::string& name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The path the writer writes: the output itself (a symlink's target), or
  // a scratch file for standard output and special files. A writer that
  // writes it replaces it whole (the library's writers do).
  const std::string& path() const { return path_; }
  // The output's name as the user gave it, for messages.
  const std::string& shown() const { return shown_; }
  bool toStdout() const { return kind_ == Kind::Stdout; }
  // `report` with the paths the writer used replaced by the user's name.
  std::string shownReport(std::string report) const;
  // After the writer succeeded: copies a scratch file where it belongs.
  // Throws an input error with the system's reason when that fails.
  void finish();

 private:
  enum class Kind { Regular, Stdout, Special };
  Kind kind_;
  std::unique_ptr<ScratchDir> scratch_;
  std::string path_, shown_;
};

// Writes `text` whole to the output named `name`: standard output, a
// special file directly, or a regular file (a symlink's target) through a
// temporary file beside it that is renamed over it.
void writeOutputText(const std::string& name, const std::string& text);

// Removes the temporary files that writes of `target` by tcs runs that no
// longer live left beside it ("NAME.tmpPID" and "NAME.tmpPID-N").
void removeStaleTemps(const std::string& target);

#endif  // TCSPACE_TOOLS_TCS_FILES_H
