#!/usr/bin/env bash
# The README's first command as a new user runs it: run-app.sh installs what
# is missing, builds what it builds and starts the app with its team server.
# Here the app runs in an X server of its own (Xvfb) on a data folder, session
# bus and accessibility bus of its own, and where the machine allows it on a
# loopback network of its own (a user and network namespace, by unshare), so
# that the app's team server address, 127.0.0.1:8080, is this run's whatever
# listens there outside.
#
# Passes when the app reaches its first screen (the onboarding of a first
# launch, read on the accessibility bus), the team server answers meanwhile,
# and the window, closed as a window manager closes it, ends the app and then
# run-app.sh with status 0 and the team server with them.
#
#   first_screen_test.sh    (the log of the run goes to build-release/first-screen/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

say() { printf 'first screen: %s\n' "$*" >&2; }

if [ -z "${QM_FIRST_SCREEN_WORK:-}" ]; then
  work="$(mktemp -d)"
  export QM_FIRST_SCREEN_WORK="$work" QM_FIRST_SCREEN_NETWORK=own
  # The bus starts its helpers with the environment it was started in, so
  # the folders are set before it.
  export XDG_RUNTIME_DIR="$work/runtime" QUILLMERE_DATA_DIR="$work/data"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset AT_SPI_BUS_ADDRESS
  status=0
  if refusal="$(unshare --user --map-root-user --net true 2>&1)"; then
    unshare --user --map-root-user --net -- \
      bash -c 'ip link set lo up && exec dbus-run-session -- bash "$0"' "${BASH_SOURCE[0]}" || status=$?
  else
    say "this machine refuses a user namespace (${refusal:-unshare failed}): the app uses this machine's loopback"
    QM_FIRST_SCREEN_NETWORK=shared dbus-run-session -- bash "${BASH_SOURCE[0]}" || status=$?
  fi
  rm -rf "$work"
  exit "$status"
fi
work="$QM_FIRST_SCREEN_WORK"
logs="${QM_BUILD_DIR:-$root/build-release}/first-screen"
rm -rf "$logs"
mkdir -p "$logs"

xvfb=""
run=""
cleanup() {
  # run-app.sh leads a process group of its own: the app and its team server.
  [ -n "$run" ] && kill -- "-$run" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  cp "$work/run-app.log" "$logs/" 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  say "$*"
  say "the run's output (in $logs/run-app.log), its end:"
  tail -n 20 "$work/run-app.log" >&2 || true
  exit 1
}

# Xvfb picks a free display itself and writes its number to the file.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display"
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb
# Qt joins the accessibility bus without waiting for a screen reader to ask.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

setsid bash "$root/scripts/run-app.sh" >"$work/run-app.log" 2>&1 &
run=$!
running() { kill -0 "$run" 2>/dev/null; }
# A first start builds everything: however long that takes, the run goes on
# until the app starts or run-app.sh ends.
until grep -q '^run-app: starting Vesk\.$' "$work/run-app.log"; do
  running || fail "run-app.sh ended before it started the app"
  sleep 1
done
say "built; run-app.sh started the app"

window=""
for _ in $(seq 300); do
  window="$(xdotool search --onlyvisible --name '^Vesk$' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  running || fail "run-app.sh ended before the window opened"
  sleep 0.2
done
[ -n "$window" ] || fail "the window did not open within a minute of the start"

# The splash goes to the onboarding once the bootstrap has run: its NEXT.
first=""
for _ in 1 2 3 4 5 6; do
  first="$(/usr/bin/python3 "$root/scripts/a11y_probe.py" has '^NEXT$' 'push button' 2>&1)" && break
  first=""
  running || fail "run-app.sh ended before the first screen showed"
done
[ -n "$first" ] || fail "the onboarding's NEXT was not read on the accessibility bus within a minute"
say "the first screen shows: $first"

health="$(timeout 10 bash -c '
  exec 3<>/dev/tcp/127.0.0.1/8080 || exit 0
  printf "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" >&3
  head -n 1 <&3 | tr -d "\r"' 2>/dev/null || true)"
case "$health" in "HTTP/1.1 200"*) ;; *) fail "no team server answers at 127.0.0.1:8080 while the app runs (${health:-nothing})" ;; esac
if [ "$QM_FIRST_SCREEN_NETWORK" = own ]; then
  grep -q '^run-app: started a team server on 127.0.0.1:8080' "$work/run-app.log" ||
    fail "run-app.sh did not start the team server on this run's own loopback"
fi
say "the team server answers: $health"

/usr/bin/python3 "$root/tests/run_app/close_window.py" "$window" || fail "the window could not be asked to close"
for _ in $(seq 300); do
  running || break
  sleep 0.1
done
running && fail "the app did not end within half a minute of its window's closing"
status=0
wait "$run" || status=$?
run=""
[ "$status" = 0 ] || fail "run-app.sh ended with status $status after the window closed"
if [ "$QM_FIRST_SCREEN_NETWORK" = own ] && timeout 5 bash -c 'exec 3<>/dev/tcp/127.0.0.1/8080' 2>/dev/null; then
  fail "the team server still answers after the app ended"
fi
say "closed: the app, run-app.sh and the team server ended cleanly"
