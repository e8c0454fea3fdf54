#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, the native
# ones under AddressSanitizer and UndefinedBehaviorSanitizer. Ends with the CPU
# time the build and the tests took.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh"

# Sets cpu to the CPU seconds (user + system) of every finished child process
# so far. `times` runs in this shell: in a command substitution it would
# report the subshell's own children, none.
cpu_now() {
  local file
  file="$(mktemp)"
  times > "$file"
  cpu="$(python3 - "$file" <<'PY'
import re, sys
line = open(sys.argv[1]).read().strip().splitlines()[-1]
total = 0.0
for m, s in re.findall(r'(\d+)m([\d.]+)s', line):
    total += int(m) * 60 + float(s)
print(f"{total:.0f}")
PY
)"
  rm -f "$file"
}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Paths below the checkout are hashed relative to it, so a clone in another
# folder reuses what this one compiled.
export CCACHE_BASEDIR="$root"
# No debug information and no optimisation: both cost more build time than the
# sanitizers do, and the sanitizers' reports name the functions without them.
# clang, as run-app.sh builds the app, whatever the system's default compiler.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DQM_SANITIZE=ON "${launcher[@]}"
ninja -C "$build"
cpu_now
built="$cpu"

source "$root/scripts/sanitizer-env.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
cpu_now
tested="$cpu"

# The README's first command: run-app.sh builds the app as a user gets it
# (its own build folder, whatever QM_BUILD_DIR names for the tests) and starts
# it, with its team server, until its first screen shows and its window closes.
echo "== run-app"
env -u QM_BUILD_DIR bash "$root/tests/run_app/first_screen_test.sh"
cpu_now
ran="$cpu"

# Suites that live outside the native CTest run.
for suite in windows-tests fuzz-boxstore window-journey; do
  if [ -f "$root/scripts/$suite.sh" ]; then
    echo "== $suite"
    bash "$root/scripts/$suite.sh"
  fi
done
cpu_now
all="$cpu"

printf 'CPU time: build %d min, native tests %d min, run path %d min, other suites %d min, in all %d min\n' \
  $((built / 60)) $(((tested - built) / 60)) $(((ran - tested) / 60)) $(((all - ran) / 60)) $((all / 60))
