// tcs render: the timeline as an SVG picture. One lane per channel in use,
// clips as blocks coloured by source, transitions as ramps at the start of
// their clip, and a timecode ruler whose step keeps its labels apart. With
// many clips in view, clips narrower than a pixel merge into shaded runs.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

#include "tcs_commands.h"
#include "tcs_console.h"
#include "tcs_files.h"

namespace {

constexpr double kWidth = 1600;
constexpr double kLeft = 56, kRight = 44;  // room for the last ruler label
constexpr double kRulerTop = 34, kRulerHeight = 22;
constexpr double kLaneTop = 64, kLaneHeight = 26, kLaneGap = 4;
constexpr double kFontSize = 11;
constexpr double kCharWidth = 6.4;      // average advance of the 11px sans font
constexpr double kMinTickSpacing = 96;  // px between labelled ticks
// Above this many clip blocks in view, clips narrower than a pixel are
// drawn as merged runs: thousands of sub-pixel blocks read as blank lanes
// and make the file huge.
constexpr size_t kMergeAbove = 2000;

const char* const kVideoColours[] = {"#3b6fb6", "#5a4fa8", "#2f8fb0",
                                     "#6c7fc4", "#44548c", "#7a5cb8"};
const char* const kAudioColours[] = {"#3f9a6b", "#2c8a8a", "#6aa84f",
                                     "#4f8f5f", "#2f7a70", "#7fa34a"};

std::string xmlEscaped(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&apos;"; break;
      default:
        // XML 1.0 allows no control characters but tab, newline and return.
        r += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' ? ' ' : c;
    }
  }
  return r;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The longest prefix of `text` that fits `width` px, with an ellipsis when
// cut; empty when not even a few characters fit.
std::string fittingLabel(const std::string& text, double width) {
  const size_t room = width > 6 ? static_cast<size_t>((width - 6) / kCharWidth) : 0;
  if (text.size() <= room) return text;
  if (room < 4) return "";
  size_t cut = room - 1;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // UTF-8
  return text.substr(0, cut) + "\xE2\x80\xA6";
}

unsigned colourIndex(const TimelineEvent& ev) {
  unsigned h = 2166136261u;  // FNV-1a over the source: one colour per reel and clip
  for (char c : ev.reel + "/" + ev.name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h % 6;
}

// A tick step in frames: the smallest of the usual timecode steps that
// leaves kMinTickSpacing between labels.
unsigned tickStep(double pxPerFrame, unsigned fps) {
  const unsigned seconds[] = {1,   2,   5,   10,   15,   30,   60,    120,
                              300, 600, 900, 1800, 3600, 7200, 18000, 36000};
  for (unsigned frames : {1u, 5u, 10u})
    if (frames < fps && frames * pxPerFrame >= kMinTickSpacing) return frames;
  for (unsigned s : seconds)
    if (s * fps * pxPerFrame >= kMinTickSpacing) return s * fps;
  return 36000 * fps;
}

struct Layout {
  unsigned from, to;
  double pxPerFrame;
  double x(unsigned f) const {
    f = std::clamp(f, from, to);
    return kLeft + (f - from) * pxPerFrame;
  }
};

void ruler(std::string& svg, const Layout& l, const TimecodeMode& mode, double bottom) {
  const unsigned step = tickStep(l.pxPerFrame, mode.fps);
  const unsigned minor = step % 5 == 0 && step / 5 * l.pxPerFrame >= 8 ? step / 5 : step;
  svg += "<g class=\"ruler\">\n<line x1=\"" + num(kLeft) + "\" y1=\"" +
         num(kRulerTop + kRulerHeight) + "\" x2=\"" + num(kWidth - kRight) + "\" y2=\"" +
         num(kRulerTop + kRulerHeight) + "\" stroke=\"#444\"/>\n";
  for (unsigned f = (l.from + minor - 1) / minor * minor; f <= l.to; f += minor) {
    const bool major = f % step == 0;
    const double x = l.x(f), y0 = kRulerTop + kRulerHeight - (major ? 8 : 4);
    svg += "<line x1=\"" + num(x) + "\" y1=\"" + num(y0) + "\" x2=\"" + num(x) + "\" y2=\"" +
           num(kRulerTop + kRulerHeight) + "\" stroke=\"#444\"/>\n";
    if (!major) continue;
    svg += "<line class=\"grid\" x1=\"" + num(x) + "\" y1=\"" + num(kLaneTop) + "\" x2=\"" +
           num(x) + "\" y2=\"" + num(bottom) + "\" stroke=\"#ddd\"/>\n";
    svg += "<text x=\"" + num(x) + "\" y=\"" + num(kRulerTop + 10) +
           "\" text-anchor=\"middle\" font-size=\"10\" fill=\"#333\">" + formatTimecode(f, mode) +
           "</text>\n";
  }
  svg += "</g>\n";
}

std::string tooltip(const TimelineEvent& ev, const TimecodeMode& mode) {
  std::string t = ev.event ? std::to_string(ev.event) + " " : std::string();
  t += ev.name.empty() ? "(unnamed)" : ev.name;
  const auto span = [&](const char* label, unsigned from, unsigned to) {
    t += label;
    t += formatTimecode(from, mode);
    t += " - ";
    t += formatTimecode(to, mode);
  };
  span("\nrecord ", ev.recIn, ev.recOut);
  span("\nsource ", ev.shownSrcIn(), ev.shownSrcOut());
  if (!ev.reel.empty()) {
    t += "\nreel ";
    t += ev.reel;
  }
  if (ev.isTransition()) {
    t += '\n';
    t += transitionText(ev);
    t += ' ';
    t += ev.effectName;
  }
  for (const TimelineEvent::Marker& m : ev.markers) {
    t += "\nmarker ";
    t += formatTimecode(m.frame, mode);
    if (!m.colour.empty()) t += " " + m.colour;
    if (!m.text.empty()) t += " " + m.text;
  }
  return xmlEscaped(t);
}

// A marker's colour as SVG names it: OpenTimelineIO's colour words are CSS
// colour names in lower case; other words and none are red.
std::string markerFill(const std::string& colour) {
  static const char* const kNames[] = {"PINK", "RED",    "ORANGE",  "YELLOW", "GREEN", "CYAN",
                                       "BLUE", "PURPLE", "MAGENTA", "BLACK",  "WHITE"};
  for (const char* n : kNames)
    if (colour == n) {
      std::string lower = colour;
      for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
      return lower;
    }
  return "red";
}

// A small flag at each marker's frame, at the top of the clip's block.
void markerFlags(std::string& svg, const Layout& l, const TimelineEvent& ev, double laneY,
                 const TimecodeMode& mode) {
  for (const TimelineEvent::Marker& m : ev.markers) {
    if (m.frame < l.from || m.frame > l.to) continue;
    const double x = l.x(m.frame);
    std::string title = formatTimecode(m.frame, mode);
    if (!m.colour.empty()) title += " " + m.colour;
    if (!m.text.empty()) title += " " + m.text;
    svg += "<g class=\"marker\">\n<title>" + xmlEscaped(title) + "</title>\n";
    svg += "<polygon class=\"marker\" points=\"" + num(x - 3) + "," + num(laneY) + " " +
           num(x + 3) + "," + num(laneY) + " " + num(x) + "," + num(laneY + 5) + "\" fill=\"" +
           markerFill(m.colour) + "\" stroke=\"#222\" stroke-width=\"0.5\"/>\n</g>\n";
  }
}

void clipBlock(std::string& svg, const Layout& l, const TimelineEvent& ev, unsigned channel,
               double laneY, const TimecodeMode& mode) {
  const double x0 = l.x(ev.recIn), x1 = l.x(ev.recOut);
  const double w = std::max(x1 - x0, 0.6);
  const char* fill =
      channel < kVideoChannels ? kVideoColours[colourIndex(ev)] : kAudioColours[colourIndex(ev)];
  svg += "<g class=\"clip\" data-event=\"" + std::to_string(ev.event) + "\" data-channel=\"" +
         channelName(channel) + "\">\n<title>" + tooltip(ev, mode) + "</title>\n";
  svg += "<rect class=\"clip\" x=\"" + num(x0) + "\" y=\"" + num(laneY) + "\" width=\"" + num(w) +
         "\" height=\"" + num(kLaneHeight) + "\" fill=\"" + fill +
         "\" stroke=\"#fff\" stroke-width=\"0.5\"/>\n";
  if (ev.isTransition() && ev.recIn >= l.from) {
    // A ramp over the transition's frames: a dissolve rises, a wipe is a
    // diagonal edge.
    const double tw = std::max(std::min(l.x(ev.recIn + ev.effectDuration), x1) - x0, 2.0);
    const std::string kind = ev.isDissolve() ? "dissolve" : "wipe";
    const std::string points =
        ev.isDissolve() ? num(x0) + "," + num(laneY + kLaneHeight) + " " + num(x0 + tw) + "," +
                              num(laneY) + " " + num(x0) + "," + num(laneY)
                        : num(x0) + "," + num(laneY) + " " + num(x0 + tw) + "," + num(laneY) + " " +
                              num(x0) + "," + num(laneY + kLaneHeight);
    svg += "<polygon class=\"transition " + kind + "\" points=\"" + points +
           "\" fill=\"#fff\" fill-opacity=\"0.55\" stroke=\"#222\" stroke-width=\"0.6\"/>\n";
  }
  // The label starts after the ramp, where the block is plain. When the
  // ramp leaves no room for it, it goes over the ramp with a dark outline,
  // so it stays legible on the light ramp; the tooltip always has the name.
  double labelX = x0;
  if (ev.isTransition() && ev.recIn >= l.from)
    labelX = std::min(l.x(ev.recIn + ev.effectDuration), x1);
  std::string label = fittingLabel(ev.name, x1 - labelX);
  bool overRamp = false;
  if (label.empty() && labelX > x0) {
    label = fittingLabel(ev.name, x1 - x0);
    labelX = x0;
    overRamp = true;
  }
  if (!label.empty())
    svg += "<text x=\"" + num(labelX + 3) + "\" y=\"" + num(laneY + kLaneHeight / 2 + 4) +
           "\" font-size=\"" + num(kFontSize) + "\" fill=\"#fff\"" +
           (overRamp ? " stroke=\"#222\" stroke-width=\"2.5\" paint-order=\"stroke\"" : "") + ">" +
           xmlEscaped(label) + "</text>\n";
  markerFlags(svg, l, ev, laneY, mode);
  svg += "</g>\n";
}

// Clips narrower than a pixel, drawn as one shaded run.
struct Run {
  double x0 = 0, x1 = 0;
  unsigned from = 0, to = 0;  // record frames
  size_t clips = 0;
};

void runBlock(std::string& svg, const Run& run, unsigned channel, double laneY,
              const TimecodeMode& mode) {
  const char* fill = channel < kVideoChannels ? kVideoColours[0] : kAudioColours[0];
  svg += "<g class=\"run\" data-channel=\"" + channelName(channel) + "\" data-clips=\"" +
         std::to_string(run.clips) + "\">\n<title>" + std::to_string(run.clips) +
         " clips too short to draw at this scale, " + formatTimecode(run.from, mode) + " - " +
         formatTimecode(run.to, mode) + "; zoom in with --from and --to</title>\n";
  svg += "<rect class=\"run\" x=\"" + num(run.x0) + "\" y=\"" + num(laneY) + "\" width=\"" +
         num(std::max(run.x1 - run.x0, 1.0)) + "\" height=\"" + num(kLaneHeight) + "\" fill=\"" +
         fill + "\" fill-opacity=\"0.6\" stroke=\"none\"/>\n</g>\n";
}

// One lane's clips in view: blocks, and with `merge` the clips narrower
// than a pixel joined into runs wherever they lie within a pixel of each
// other.
void laneClips(std::string& svg, const Layout& l, const std::vector<const TimelineEvent*>& clips,
               unsigned channel, double laneY, bool merge, const TimecodeMode& mode) {
  Run run;
  for (const TimelineEvent* ev : clips) {
    const double x0 = l.x(ev->recIn), x1 = l.x(ev->recOut);
    if (!merge || x1 - x0 >= 1.0) {
      if (run.clips) runBlock(svg, run, channel, laneY, mode);
      run = Run{};
      clipBlock(svg, l, *ev, channel, laneY, mode);
      continue;
    }
    if (run.clips && x0 - run.x1 < 1.0) {
      run.x1 = std::max(run.x1, x1);
      run.to = std::max(run.to, ev->recOut);
      ++run.clips;
      continue;
    }
    if (run.clips) runBlock(svg, run, channel, laneY, mode);
    run = Run{x0, x1, ev->recIn, ev->recOut, 1};
  }
  if (run.clips) runBlock(svg, run, channel, laneY, mode);
}

}  // namespace

std::string renderSvg(const std::vector<TimelineEvent>& events, const TimecodeMode& mode,
                      const std::string& title, RenderRange range) {
  unsigned first = TCS_TC_MAX, last = 0;
  ChannelMasks used;
  for (const TimelineEvent& ev : events) {
    first = std::min(first, ev.recIn);
    last = std::max(last, ev.recOut);
    used.video |= ev.channels.video;
    used.audio |= ev.channels.audio;
  }
  if (events.empty()) first = last = 0;
  Layout l{range.hasFrom ? range.from : first, range.hasTo ? range.to : last, 0};
  if (l.to <= l.from) {
    if (range.hasFrom || range.hasTo) usageError("--to must lie after --from");
    l.to = l.from + mode.fps;  // an empty timeline still gets a ruler
  }
  l.pxPerFrame = (kWidth - kLeft - kRight) / (l.to - l.from);

  std::vector<unsigned> lanes;
  for (unsigned ch = 0; ch < kWalkChannels; ++ch)
    if (channelInMasks(ch, used)) lanes.push_back(ch);
  // The clips in view, per lane; an empty timeline keeps one lane's room
  // for its message.
  std::vector<std::vector<const TimelineEvent*>> inView(lanes.size());
  size_t blocks = 0;
  for (size_t lane = 0; lane < lanes.size(); ++lane)
    for (const TimelineEvent& ev : events)
      if (channelInMasks(lanes[lane], ev.channels) && ev.recOut > l.from && ev.recIn < l.to) {
        inView[lane].push_back(&ev);
        ++blocks;
      }
  const bool merge = blocks > kMergeAbove;
  const double bottom = kLaneTop + std::max<size_t>(lanes.size(), 1) * (kLaneHeight + kLaneGap);
  const double height = bottom + 24;

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" +
         num(height) + "\" viewBox=\"0 0 " + num(kWidth) + " " + num(height) +
         "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/>\n";
  svg += "<text x=\"" + num(kLeft) +
         "\" y=\"20\" font-size=\"14\" font-weight=\"bold\" fill=\"#222\">" +
         xmlEscaped(title.empty() ? "timeline" : title) + "</text>\n";
  svg += "<text x=\"" + num(kWidth - kRight) +
         "\" y=\"20\" font-size=\"11\" text-anchor=\"end\" fill=\"#555\">" +
         formatTimecode(l.from, mode) + " - " + formatTimecode(l.to, mode) + ", " +
         countsText(events) + ", " + mode.describe() + "</text>\n";
  ruler(svg, l, mode, bottom);

  for (size_t lane = 0; lane < lanes.size(); ++lane) {
    const unsigned ch = lanes[lane];
    const double y = kLaneTop + lane * (kLaneHeight + kLaneGap);
    svg += "<g class=\"lane\" data-channel=\"" + channelName(ch) + "\">\n";
    svg += "<rect class=\"lane\" x=\"" + num(kLeft) + "\" y=\"" + num(y) + "\" width=\"" +
           num(kWidth - kLeft - kRight) + "\" height=\"" + num(kLaneHeight) +
           "\" fill=\"#ececec\"/>\n";
    svg += "<text x=\"8\" y=\"" + num(y + kLaneHeight / 2 + 4) +
           "\" font-size=\"12\" font-weight=\"bold\" fill=\"#333\">" + channelName(ch) +
           "</text>\n";
    laneClips(svg, l, inView[lane], ch, y, merge, mode);
    svg += "</g>\n";
  }
  std::string legend =
      "ramps mark transitions: rising = dissolve, diagonal = wipe; hover a block for its record "
      "and source timecodes";
  if (merge) legend += "; shaded runs join clips too short to draw (zoom in with --from/--to)";
  if (lanes.empty()) {
    svg += "<text class=\"empty\" x=\"" + num(kLeft) + "\" y=\"" +
           num(kLaneTop + kLaneHeight / 2 + 4) +
           "\" font-size=\"12\" fill=\"#777\">no clips</text>\n";
    legend = "the timeline holds no clips";
  }
  svg += "<text class=\"legend\" x=\"" + num(kLeft) + "\" y=\"" + num(height - 8) +
         "\" font-size=\"10\" fill=\"#666\">" + legend + "</text>\n";
  svg += "</svg>\n";
  return svg;
}

int runRender(const RenderRequest& req, std::ostream& out) {
  checkOutput(req.file, req.output, OutputKind::Svg, req.force);
  checkSvgOutput(req.output, req.force);
  Session session(timecodeMode(req.fps));
  session.load(req.file, req.strict);
  RenderRange range;
  if (!req.from.empty()) {
    range.hasFrom = true;
    range.from = parseTimecode(req.from, session.mode(), "--from");
  }
  if (!req.to.empty()) {
    range.hasTo = true;
    range.to = parseTimecode(req.to, session.mode(), "--to");
  }
  const std::string title = session.title().empty() ? req.file : session.title();
  writeOutputText(req.output, renderSvg(session.events(), session.mode(), title, range));
  printWrote(out, req.output);
  return kExitOk;
}
