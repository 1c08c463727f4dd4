#!/usr/bin/env bash
# Installs a built tcspace into a temporary prefix and builds and runs two
# hosts against it: a C++ one through find_package(tcspace) and a C one
# through pkg-config. Both must load the staged library, not the build tree's.
#   run.sh <build dir> <cmake> <generator> <c compiler> <c++ compiler> <pkg-config>
set -euo pipefail
build_dir=$1 cmake=$2 generator=$3 cc=$4 cxx=$5 pkg_config=$6
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/tcspace-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build_dir" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libtcspace.so.*.*.*' -print -quit)")
[ -d "$libdir" ] || { echo "no libtcspace.so.X.Y.Z installed"; exit 1; }

# The development link and the SONAME link lead to the versioned file, whose
# SONAME is the major-version name.
soname=$(readelf -d "$libdir/libtcspace.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
case "$soname" in libtcspace.so.[0-9]*) ;; *) echo "bad SONAME '$soname'"; exit 1 ;; esac
[ -L "$libdir/libtcspace.so" ] && [ -L "$libdir/$soname" ] || { echo "missing library links"; exit 1; }
for header in tcspace.h tcspace/defs.h tcspace/functions.h tcspace/classes.h; do
  [ -f "$prefix/include/$header" ] || { echo "header $header not installed"; exit 1; }
done

# Runs a host and checks that the library it loads is the staged one.
run_host() {
  local exe=$1 loaded
  loaded=$(LD_LIBRARY_PATH="$libdir" ldd "$exe" | awk '/libtcspace/ {print $3}')
  case "$loaded" in "$libdir"/*) ;; *) echo "$exe loads '$loaded', not $libdir"; exit 1 ;; esac
  LD_LIBRARY_PATH="$libdir" "$exe"
}

"$cmake" -S "$here" -B "$work/cpp" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
"$cmake" --build "$work/cpp" >/dev/null
run_host "$work/cpp/consumer_cpp"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
read -r -a flags <<<"$("$pkg_config" --cflags --libs tcspace)"
"$cc" -std=c11 -Wall -Wextra -pedantic -Werror "$here/consumer.c" "${flags[@]}" -o "$work/consumer_c"
run_host "$work/consumer_c"
