// Frame rates and track names shared by the .otio writer and reader.
#include "files/otio_format.h"

#include <cmath>

namespace {

// Converts frame rates and track slots between the forms used by the options record, the timeline
// text and the library. One preset table serves three lookups: code to rate, frames per second to
// rate, and rate back to code. Track names and slots convert both ways using the same group
// boundaries, so the two directions must change together.
struct RatePreset {
  unsigned code, num, den;
  bool dropFrame;
};

constexpr RatePreset kPresets[] = {
    {TCS_OTIO_RATE_23_976, 24000, 1001, false}, {TCS_OTIO_RATE_24, 24, 1, false},
    {TCS_OTIO_RATE_25, 25, 1, false},           {TCS_OTIO_RATE_29_97_DF, 30000, 1001, true},
    {TCS_OTIO_RATE_29_97, 30000, 1001, false},  {TCS_OTIO_RATE_30, 30, 1, false},
    {TCS_OTIO_RATE_50, 50, 1, false},           {TCS_OTIO_RATE_59_94, 60000, 1001, false},
    {TCS_OTIO_RATE_60, 60, 1, false},
};

// Channel groups: first slot, count and the letter of their track names.
constexpr unsigned kAudioFirst = 32;
constexpr unsigned kThirdFirst = 64;

}  // namespace

bool otioRateOf(const TCSOTIOOPTIONS* options, OtioRate& rate, std::string& error) {
  rate = OtioRate{};
  if (!options) return true;
  if (options->rate != TCS_OTIO_RATE_CUSTOM) {
    for (const RatePreset& p : kPresets)
      if (p.code == options->rate) {
        rate = OtioRate{p.num, p.den, p.dropFrame};
        return true;
      }
    error = "unknown frame rate code " + std::to_string(options->rate);
    return false;
  }
  // With both fields 0 the default 30/1 stands. A denominator alone is an error, while a numerator
  // alone, such as 25 over 0, becomes 25/1.
  if (options->rateNumerator == 0 && options->rateDenominator == 0) return true;
  if (options->rateNumerator == 0) {
    error = "frame rate of 0";
    return false;
  }
  rate.num = options->rateNumerator;
  rate.den = options->rateDenominator ? options->rateDenominator : 1;
  return true;
}

bool otioRateOfFps(double fps, OtioRate& rate) {
  constexpr double kSameRate = 1e-5;  // relative difference of two rates taken as one
  for (const RatePreset& p : kPresets) {
    const double preset = static_cast<double>(p.num) / p.den;
    // 29.97 lies about 0.00003 from 30000/1001, inside the allowed 0.0003, so it matches; 23.98
    // misses 24000/1001 by 0.004.
    if (std::fabs(fps - preset) <= preset * kSameRate) {
      // A bare number cannot tell drop-frame from non-drop, so the flag is false even when the
      // drop-frame preset matches first.
      rate = OtioRate{p.num, p.den, false};
      return true;
    }
  }
  const double whole = std::round(fps);
  if (whole < 1 || whole > 1000 || std::fabs(fps - whole) > whole * kSameRate) return false;
  rate = OtioRate{static_cast<unsigned>(whole), 1, false};
  return true;
}

unsigned otioRateCode(const OtioRate& rate) {
  // Terms are compared unreduced: 48000/2002 gives the custom code.
  for (const RatePreset& p : kPresets)
    if (p.num == rate.num && p.den == rate.den && p.dropFrame == rate.dropFrame) return p.code;
  return TCS_OTIO_RATE_CUSTOM;
}

std::string otioTrackName(unsigned slot) {
  if (slot < kAudioFirst) return "V" + std::to_string(slot + 1);
  if (slot < kThirdFirst) return "A" + std::to_string(slot - kAudioFirst + 1);
  // This group keeps the slot number itself: slot 64 is S64, whereas slot 32 is A1.
  return "S" + std::to_string(slot);
}

int otioSlotOfName(const std::string& name) {
  if (name == "V") return 0;
  // At most two digits follow the letter, so n stays below 100.
  if (name.size() < 2 || name.size() > 3) return -1;
  unsigned n = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + static_cast<unsigned>(name[i] - '0');
  }
  if (name[1] == '0') return -1;  // no leading zeros: "V01" is no channel name
  if (name[0] == 'V' && n >= 1 && n <= 32) return static_cast<int>(n - 1);
  if (name[0] == 'A' && n >= 1 && n <= 32) return static_cast<int>(kAudioFirst + n - 1);
  if (name[0] == 'S' && n >= kThirdFirst && n < TCS_MAX_CHANNELS) return static_cast<int>(n);
  return -1;
}
