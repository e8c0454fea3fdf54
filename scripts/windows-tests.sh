#!/usr/bin/env bash
# Cross-builds the Windows runner with mingw-w64 in a build tree of its own and
# runs its tests under wine, in a private wine prefix under that tree, on an
# Xvfb display started here and stopped on the way out. Non-zero on failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_WINDOWS_BUILD_DIR:-$root/build-windows}"
jobs="${QM_JOBS:-$(nproc)}"
[ "$jobs" -gt 4 ] && jobs=4

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root/src/runner/windows" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" "${launcher[@]}"
ninja -C "$build" -j "$jobs"

export WINEPREFIX="$build/wineprefix"
xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -f "${display_file:-}"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the file. The
# screen is larger than the largest virtual desktop a test asks for.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 3000x1900x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"

ctest --test-dir "$build" --output-on-failure
