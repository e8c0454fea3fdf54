#!/usr/bin/env bash
# Runs the whole native test suite three times while another process keeps
# every core busy, with twice as many tests at once as there are cores: the
# suite must stay green on a machine that has other work to do. Builds what
# scripts/test.sh builds first (configuring the same way if needed).
#
#   QM_LOAD_RUNS  how many runs (default: 3)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_BUILD_DIR:-$root/build}"
runs="${QM_LOAD_RUNS:-3}"
cores="$(nproc)"

if [ ! -f "$build/build.ninja" ]; then
  echo "no build in $build: run scripts/test.sh once first" >&2
  exit 2
fi
export CCACHE_BASEDIR="$root"
ninja -C "$build"
source "$root/scripts/sanitizer-env.sh"

burners=()
stop_burners() {
  for pid in "${burners[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_burners EXIT
for _ in $(seq "$cores"); do
  ( while :; do :; done ) &
  burners+=("$!")
done

failed=0
summary=()
for run in $(seq "$runs"); do
  echo "== run $run of $runs: ctest -j $((cores * 2)) beside $cores busy cores"
  started="$(date +%s)"
  if ctest --test-dir "$build" --output-on-failure -j "$((cores * 2))"; then
    outcome=green
  else
    outcome=red
    failed=$((failed + 1))
  fi
  summary+=("run $run: $outcome in $(($(date +%s) - started)) s")
done
stop_burners
trap - EXIT
printf 'test-under-load: %s\n' "${summary[@]}"
if [ "$failed" -gt 0 ]; then
  echo "test-under-load: $failed of $runs runs failed" >&2
  exit 1
fi
echo "test-under-load: $runs of $runs runs green"
