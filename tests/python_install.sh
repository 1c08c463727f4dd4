#!/usr/bin/env bash
# Installs a built tcspace into a temporary prefix and imports the installed
# Python module from there, with no library path set: it must find the
# staged library through its own run path.
#   python_install.sh <build dir> <cmake> <python> <sample EDL>
set -euo pipefail
build_dir=$1 cmake=$2 python=$3 sample=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/tcspace-python.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build_dir" --prefix "$prefix" >/dev/null
init=$(find "$prefix" -path '*/tcspace/__init__.py' -print -quit)
[ -n "$init" ] || { echo "the tcspace package was not installed"; exit 1; }
package=$(dirname "$init")
for file in __init__.pyi py.typed; do
  [ -f "$package/$file" ] || { echo "$file was not installed"; exit 1; }
done
case "$package" in
  "$prefix"/lib/python3*/*-packages/tcspace) ;;
  *) echo "the package is in $package, not under the prefix's Python path"; exit 1 ;;
esac

unset LD_LIBRARY_PATH
module=$(find "$package" -name '_tcspace*.so' -print -quit)
loaded=$(ldd "$module" | awk '/libtcspace/ {print $3}')
case "$loaded" in "$prefix"/*) ;; *) echo "the installed module loads '$loaded', not the staged library"; exit 1 ;; esac

cd "$work"
PYTHONPATH=$(dirname "$package") "$python" - "$sample" "$prefix" <<'PY'
import sys
import tcspace
assert tcspace.__file__.startswith(sys.argv[2]), tcspace.__file__
t = tcspace.read(sys.argv[1], fps=25)
assert t.title == "HARBOUR LIGHTS EP3 ROUGH CUT" and len(t.events()) == 21
t.write("out.otio")
assert len(tcspace.read("out.otio", fps=25).events()) == 21
PY
echo "installed module imports from $package"
