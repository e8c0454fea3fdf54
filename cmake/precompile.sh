#!/bin/sh
# precompile.sh OUT COMPILER ARGS...: writes the precompiled header OUT. The
# compiler runs from / with /dev/null as its input and writes to its standard
# output, so the header holds no path of this checkout or build folder: two
# checkouts build the same bytes, and ccache keys what uses it alike in both.
set -eu
out="$1"
shift
cd /
"$@" -Xclang -emit-pch -Xclang -fno-pch-timestamp -MD -MF "$out.d" -MT "$out" \
  -x c++-header -o - /dev/null >"$out.part"
mv "$out.part" "$out"
