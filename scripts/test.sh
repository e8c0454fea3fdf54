#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Paths below the checkout are hashed relative to it, so a clone in another
# folder reuses what this one compiled.
export CCACHE_BASEDIR="$root"
# No debug information: it roughly doubles compile and link time on a small machine.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 "${launcher[@]}"
ninja -C "$build"

jobs="$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# Suites that live outside the native CTest run.
for suite in windows-tests fuzz-boxstore window-journey; do
  if [ -f "$root/scripts/$suite.sh" ]; then
    echo "== $suite"
    bash "$root/scripts/$suite.sh"
  fi
done
