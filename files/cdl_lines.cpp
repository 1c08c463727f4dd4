/*
 * Turns colour decision comment lines into numbers and back. Reading goes from splitting the kept
 * text into lines, through recognising the keyword, to parsing the numbers after it; lines that
 * fail at either point are skipped. Writing formats each value on its own and does not look at
 * hasSop or hasSat, so callers check those first.
 */
#include "files/cdl_lines.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

std::string_view body(std::string_view line) {
  while (!line.empty() && (line[0] == '*' || line[0] == ' ' || line[0] == '\t'))
    line.remove_prefix(1);
  return line;
}

// The numbers of `text`, between blanks and parentheses; false when a field
// is no number or there are not exactly `n`.
bool numbers(std::string_view text, double* out, size_t n) {
  size_t count = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // Parentheses count as blanks, so the grouping is not checked: "1 1 1 0 0 0 1 1 1" reads like
    // the bracketed form.
    if (*p == ' ' || *p == '\t' || *p == '(' || *p == ')') {
      ++p;
      continue;
    }
    double v = 0;
    // from_chars takes no leading '+'.
    const char* from = *p == '+' ? p + 1 : p;
    const auto r = std::from_chars(from, end, v);
    // Testing count before the store keeps an extra number from being written past out[n - 1].
    if (r.ec != std::errc() || !std::isfinite(v) || count == n) return false;
    out[count++] = v;
    p = r.ptr;
  }
  return count == n;
}

// Four decimals, as editing systems write them, when that is exact; else as
// many as the value needs.
std::string number(double v) {
  char buf[64];
  // 0.5 becomes "0.5000"; 0.12345 scales to 1234.5, is not whole, and goes to to_chars as
  // "0.12345". The 1e12 bound keeps the fixed form well inside buf.
  if (std::fabs(v * 1e4 - std::round(v * 1e4)) < 1e-9 && std::fabs(v) < 1e12) {
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
  }
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string_view cdlLineKind(std::string_view line) {
  const std::string_view b = body(line);
  // The keyword must end at a blank, a parenthesis or the line's end, so "ASC_SATX" is no match.
  for (std::string_view kind : {std::string_view("ASC_SOP"), std::string_view("ASC_SAT")})
    if (b.substr(0, kind.size()) == kind && (b.size() == kind.size() || b[kind.size()] == ' ' ||
                                             b[kind.size()] == '\t' || b[kind.size()] == '('))
      return kind;
  return {};
}

bool readCdlLine(std::string_view line, CdlValues& v) {
  const std::string_view kind = cdlLineKind(line);
  if (kind.empty()) return false;
  const std::string_view rest = body(line).substr(kind.size());
  if (kind == "ASC_SOP") {
    // Parsed into a local array first, so a bad line leaves v untouched.
    double n[9];
    if (!numbers(rest, n, 9)) return false;
    for (int i = 0; i < 3; ++i) {
      v.slope[i] = n[i];
      v.offset[i] = n[3 + i];
      v.power[i] = n[6 + i];
    }
    v.hasSop = true;
    return true;
  }
  double sat;
  if (!numbers(rest, &sat, 1)) return false;
  v.sat = sat;
  v.hasSat = true;
  return true;
}

// A later line of the same kind overrides an earlier one; a last line without '\n' is read too.
CdlValues cdlOfKeptLines(std::string_view kept) {
  CdlValues v;
  while (!kept.empty()) {
    const size_t end = kept.find('\n');
    readCdlLine(kept.substr(0, end), v);
    kept = end == std::string_view::npos ? std::string_view() : kept.substr(end + 1);
  }
  return v;
}

std::string cdlSopLine(const CdlValues& v) {
  std::string s = "*ASC_SOP ";
  for (const double* group : {v.slope, v.offset, v.power}) {
    s += '(';
    for (int i = 0; i < 3; ++i) s += (i ? " " : "") + number(group[i]);
    s += ')';
  }
  return s;
}

std::string cdlSatLine(const CdlValues& v) { return "*ASC_SAT " + number(v.sat); }
