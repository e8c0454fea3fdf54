#!/usr/bin/env bash
# Starts the runner many times under Xvfb while busy loops load every core,
# and fails if any start ends in a signal other than the TERM that ends it.
# Each start runs for a few seconds (past its first frames and the splash),
# then is told to stop. A start that aborts leaves its core dump and a gdb
# backtrace under the work folder. Not part of the CI run: it loads the
# machine on purpose.
#
#   scripts/stress-startup.sh [starts] [lanes]
#   dbus-run-session -- bash "$PWD/scripts/stress-startup.sh" ...   (with a session bus)
#
# QM_BUILD_DIR     the build tree holding bin/Vesk (default: build)
# QM_STRESS_SECS   how long each start runs before TERM (default: 3)
# QM_STRESS_LOAD   busy loops to run, at the lowest priority (default: nproc)
# QM_STRESS_LIMIT  an upper bound on the whole run in seconds (default: 600)
# QM_STRESS_DIR    the work folder (default: a new folder under /tmp)
# QM_STRESS_FRESH  1: every start in a new home, so every start is a first
#                  launch that goes on to the onboarding (default: 0)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_BUILD_DIR:-$root/build}"
starts="${1:-300}"
lanes="${2:-4}"
secs="${QM_STRESS_SECS:-3}"
load="${QM_STRESS_LOAD:-$(nproc)}"
limit="${QM_STRESS_LIMIT:-600}"
fresh="${QM_STRESS_FRESH:-0}"
work="${QM_STRESS_DIR:-$(mktemp -d /tmp/quillmere-stress.XXXXXX)}"
runner="$build/bin/Vesk"

[ -x "$runner" ] || { echo "no runner at $runner: build the Vesk and app targets first" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is needed" >&2; exit 2; }

mkdir -p "$work"
pids=()
xvfb_pid=""
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the file.
display_file="$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>"$work/xvfb.log" &
xvfb_pid=$!
pids+=("$xvfb_pid")
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "Xvfb did not start (see $work/xvfb.log)" >&2; exit 2; }
export DISPLAY=":$(cat "$display_file")"

# The load: plain busy loops, niced so that they take only idle time from
# anyone else, and bounded in time even if this script is killed.
for _ in $(seq "$load"); do
  timeout "$limit" nice -n 19 bash -c 'while :; do :; done' &
  pids+=("$!")
done

# One lane runs its share of the starts one after another, each in a home of
# its own (the boxes and the preferences are locked per user).
run_lane() {
  local lane="$1" count="$2"
  local home="$work/lane$lane"
  mkdir -p "$home/runtime"
  chmod 700 "$home/runtime"
  cd "$home"
  ulimit -c unlimited
  local i rc
  for i in $(seq "$count"); do
    if [ "$fresh" = 1 ]; then
      rm -rf "$home/Documents" "$home/.local" "$home/.config"
    fi
    rc=0
    HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      QT_QPA_PLATFORM=xcb timeout -s TERM "$secs" "$runner" >"$home/last.log" 2>&1 || rc=$?
    # 124: stopped by the TERM as planned.
    if [ "$rc" -ne 124 ] && [ "$rc" -ne 0 ]; then
      local keep="$home/failure-$i"
      mkdir -p "$keep"
      cp "$home/last.log" "$keep/output.log"
      echo "$rc" >"$keep/status"
      if [ -f "$home/core" ]; then
        mv "$home/core" "$keep/core"
        gdb -batch -nx -ex 'thread apply all bt' "$runner" "$keep/core" >"$keep/backtrace.txt" 2>&1 || true
      fi
      echo "lane $lane start $i: exit status $rc (kept in $keep)"
    fi
    echo "$rc" >>"$home/statuses"
  done
}

per_lane=$(( (starts + lanes - 1) / lanes ))
lane_pids=()
for lane in $(seq "$lanes"); do
  run_lane "$lane" "$per_lane" &
  lane_pids+=("$!")
done
for pid in "${lane_pids[@]}"; do wait "$pid"; done

total=$(cat "$work"/lane*/statuses | wc -l)
bad=$(grep -vcE '^(0|124)$' <(cat "$work"/lane*/statuses) || true)
echo "$total starts under load of $load busy loops, $bad ended otherwise than by the planned TERM (work folder $work)"
[ "$bad" -eq 0 ]
