#!/usr/bin/env bash
# Installs a built tcspace into a temporary prefix and runs the installed tcs
# from there, with no library path set: it must find the staged library
# through its own run path.
#   tools_install.sh <build dir> <cmake> <sample EDL>
set -euo pipefail
build_dir=$1 cmake=$2 sample=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/tcspace-tool.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build_dir" --prefix "$prefix" >/dev/null
tool=$(find "$prefix" -type f -name tcs -perm -u+x -print -quit)
[ -n "$tool" ] || { echo "tcs was not installed"; exit 1; }

unset LD_LIBRARY_PATH
loaded=$(ldd "$tool" | awk '/libtcspace/ {print $3}')
case "$loaded" in "$prefix"/*) ;; *) echo "installed tcs loads '$loaded', not the staged library"; exit 1 ;; esac

"$tool" --version | grep -Eq '^tcs [0-9]+\.[0-9]+\.[0-9]+' || { echo "tcs --version failed"; exit 1; }
cd "$work"
shown=$("$tool" show "$sample")
grep -q 'HARBOUR LIGHTS' <<<"$shown" || { echo "tcs show printed: $shown"; exit 1; }
# The man page and the bash completion, made from the tool's help.
man_page=$prefix/share/man/man1/tcs.1
completion=$prefix/share/bash-completion/completions/tcs
grep -q '^\.TH TCS 1' "$man_page" || { echo "no man page at $man_page"; exit 1; }
grep -q 'complete .* tcs$' "$completion" || { echo "no bash completion at $completion"; exit 1; }
echo "installed tcs runs from $prefix"
