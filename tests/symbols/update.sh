#!/usr/bin/env bash
# Regenerates tests/symbols/expected.txt from a built libtcspace.so, after an
# intended change of the exported interface.
#   tests/symbols/update.sh [build dir]      (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build_dir=${1:-$root/build}
library=$(find "$build_dir" -maxdepth 1 -name 'libtcspace.so' -print -quit)
[ -n "$library" ] || { echo "no libtcspace.so in $build_dir; build it first" >&2; exit 1; }
nm=$(sed -n 's/^CMAKE_NM:FILEPATH=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)
"$here/check.sh" --update "${nm:-nm}" c++filt "$library" "$here/expected.txt" "$root/include"
exec "$here/check.sh" "${nm:-nm}" c++filt "$library" "$here/expected.txt" "$root/include"
