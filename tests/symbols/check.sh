#!/usr/bin/env bash
# Checks the dynamic symbol table of libtcspace.so against expected.txt.
#   check.sh <nm> <c++filt> <library> <expected list> <public include dir>
#   check.sh --update <nm> <c++filt> <library> <expected list> <public include dir>
#
# Names are compared mangled (so that each constructor, destructor and thunk
# variant counts on its own) and shown demangled in messages. Counted: every
# defined dynamic symbol (nm -D --defined-only: text T/W, data D/B/R,
# typeinfo and vtables V, unique u). Left out: the symbols that sanitizer
# instrumentation adds (__asan_*, __odr_asan*, __ubsan_*, __tsan_*,
# __sanitizer_*), so the check holds in sanitizer builds too.
#
# Besides the list, two rules hold whatever the list says:
#  1. No platform-layer name is exported (qnOS*, QNAlloc, QNFree, ErrOut,
#     ErrFmtOut, ErrMsgOut, ReportError, findChannel, d_List*,
#     vsyncGetCurMs, edl*, CriticalSectionLock), also not inside the
#     signature of another symbol.
#  2. A symbol that names std:: (or __gnu_cxx::) must also name an exported class (class
#     TCS_API in the public header). That admits an exported method with a
#     standard type in its signature and a weak (W/V/u) instantiation of a
#     standard template over an exported class, which the compiler may emit
#     for the header's inline code (e.g. a std::set<CPlayClip, ...> member).
#     Any other std:: symbol is a copy of standard-library code that hosts
#     could bind to instead of their own library's, and fails.
set -euo pipefail

update=0
if [ "${1:-}" = --update ]; then update=1; shift; fi
nm=$1 cxxfilt=$2 library=$3 expected=$4 include_dir=$5

current_symbols() {
  "$nm" -D --defined-only --format=posix "$library" | awk '{print $1}' |
    sed 's/@.*//' |
    grep -Ev '^(__asan_|__odr_asan|___asan|__ubsan_|__tsan_|__sanitizer_)' |
    LC_ALL=C sort -u
}

current=$(current_symbols)

if [ "$update" = 1 ]; then
  {
    echo "# Exported symbols of libtcspace.so, mangled, one a line, sorted (LC_ALL=C)."
    echo "# Checked by the 'symbols' test (tests/symbols/check.sh). After an intended"
    echo "# change of the public interface, rebuild and regenerate this file with"
    echo "#   tests/symbols/update.sh [build dir]"
    echo "# and review the difference (c++filt < tests/symbols/expected.txt reads it)."
    echo "$current"
  } >"$expected"
  echo "wrote $(echo "$current" | grep -c .) symbols to $expected"
  exit 0
fi

status=0

platform='(^|[^A-Za-z0-9_])(qnOS[A-Za-z0-9_]*|QNAlloc|QNFree|ErrOut|ErrFmtOut|ErrMsgOut|ReportError|findChannel|d_List[A-Za-z0-9_]*|vsyncGetCurMs|edl[A-Z][A-Za-z0-9_]*|CriticalSectionLock)([^A-Za-z0-9_]|$)'
classes=$(grep -ho 'class TCS_API [A-Za-z_][A-Za-z0-9_]*' "$include_dir"/tcspace/*.h |
  awk '{print $3}' | paste -sd'|')
classes="(^|[^A-Za-z0-9_])(${classes:-no exported class})([^A-Za-z0-9_]|$)"

while IFS= read -r name; do
  [ -n "$name" ] || continue
  demangled=$(echo "$name" | "$cxxfilt")
  if [[ $demangled =~ $platform ]]; then
    echo "platform name exported: $demangled"
    status=1
  fi
  if [[ $demangled == *std::* || $demangled == *__gnu_cxx::* ]] &&
    ! [[ $demangled =~ $classes ]]; then
    echo "standard-library symbol exported: $demangled"
    status=1
  fi
done <<<"$current"

if ! difference=$(diff -u <(grep -v '^#' "$expected" | grep .) <(echo "$current" | grep .)); then
  echo "exported symbols differ from $expected (- expected, + built):"
  echo "$difference" | tail -n +3 | grep '^[-+]' | "$cxxfilt"
  echo "If the change is intended, run tests/symbols/update.sh and commit the list."
  status=1
fi

[ "$status" = 0 ] && echo "$(echo "$current" | grep -c .) exported symbols as expected"
exit "$status"
