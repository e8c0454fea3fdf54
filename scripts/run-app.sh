#!/usr/bin/env bash
# Installs what is missing, builds the runner and the application module, and starts Vesk.
# Says what it is doing at each step: a first start installs packages and builds
# everything, which takes a while.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_BUILD_DIR:-$root/build-release}"

say() { printf 'run-app: %s\n' "$*" >&2; }

say "checking the packages the app needs (installing any that are missing)..."
bash "$root/scripts/install-deps.sh"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
first=no
if [ ! -f "$build/build.ninja" ]; then
  first=yes
  say "first start: configuring a release build in $build..."
else
  say "configuring $build..."
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCHMARKS=OFF \
  "${launcher[@]}" >/dev/null

if [ "$first" = yes ]; then
  say "first build of the runner and the application module: this takes several minutes; progress below..."
else
  say "building what changed..."
fi
# The status shows the steps done, of how many, and the share.
NINJA_STATUS='[%f/%t %p] ' ninja -C "$build" Vesk app

say "starting Vesk."
exec "$build/bin/Vesk" "$@"
