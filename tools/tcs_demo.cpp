// tcs demo: the sample programme loaded, shown, cut by an extract over every
// channel, shown again, and written out as EDLs and pictures.
#include <ctime>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "tcs_commands.h"
#include "tcs_files.h"

namespace fs = std::filesystem;

namespace {

// The stretch the demo takes out: the second interview answer, on every
// channel, so picture, graphics, dialogue and music stay in step.
constexpr const char* kCutIn = "01:00:40:00";
// With the in point above, the cut is 12 seconds long: 360 frames at the 30 fps runDemo sets.
constexpr const char* kCutOut = "01:00:52:00";

// The name is exact to the second, so a second run within that second finds it taken and gets
// "-2", the next one "-3".
std::string defaultDemoDir() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "tcs-demo-%Y%m%d-%H%M%S", &local);
  std::string dir = name;
  for (int n = 2; fs::exists(dir); ++n) dir = std::string(name) + "-" + std::to_string(n);
  return dir;
}

// A folder that already exists is no error to create_directories; the second test catches a path
// that is there but is no folder.
void makeDir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir))
    inputError(dir.string() + ": cannot make the folder: " + ec.message());
}

}  // namespace

int runDemo(const std::string& dirArg, std::ostream& out) {
  const fs::path dir = dirArg.empty() ? fs::path(defaultDemoDir()) : fs::path(dirArg);
  makeDir(dir);
  const std::string source = (dir / "programme.edl").string();
  const std::string edited = (dir / "programme-edited.edl").string();
  const std::string before = (dir / "before.svg").string();
  const std::string after = (dir / "after.svg").string();
  // The sample goes to disk first and is loaded from there, so the demo reads its list the way any
  // other file is read.
  writeOutputText(source, tcsSampleEdl());

  Session session(timecodeMode("30"));
  session.load(source);
  const TimecodeMode& mode = session.mode();
  std::vector<TimelineEvent> events = session.events();
  out << "== " << session.title() << ": " << countsText(events) << ", read from " << source
      << " ==\n\n";
  printTimelineTable(out, events, mode);
  writeOutputText(before, renderSvg(events, mode, session.title() + " (before)", {}));

  // No channel masks are given, so the editing layer chooses the channels of the extract.
  Editor editor(session, std::nullopt);
  EditCommand cut;
  cut.words = {"extract", kCutIn, kCutOut};
  out << "\n== extract " << kCutIn << " - " << kCutOut
      << " on every channel, closing the gap ==\n\n";
  printReportText(out, editor.apply(cut), mode);
  // The vector is a copy made before the cut; without fetching it again the second table and
  // after.svg would show the old timeline.
  events = session.events();
  out << "\n== after the edit: " << countsText(events) << " ==\n\n";
  printTimelineTable(out, events, mode);

  session.writeEdl(edited);
  writeOutputText(after, renderSvg(events, mode, session.title() + " (after)", {}));
  out << "\nwrote:\n  " << source << "\n  " << edited << "\n  " << before << "\n  " << after
      << "\n";
  return kExitOk;
}
