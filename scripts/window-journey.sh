#!/usr/bin/env bash
# The application in a real X window (Xvfb), driven from outside by mouse and
# keyboard events (xdotool): first launch, onboarding, a quick flip played to
# its summary, the app closed and started again on the same data. Saves a
# screenshot of each screen in the build folder, to catch what the offscreen
# platform hides: fonts, focus, window size, the real order of events.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_BUILD_DIR:-$root/build}"
app="$build/bin/Vesk"
shots="$build/window-journey"
rm -rf "$shots"
mkdir -p "$shots"

work="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

step=0
fail() {
  echo "window journey: $*" >&2
  shot "failure"
  cp "$work/app.log" "$shots/app.log"
  exit 1
}
shot() {
  step=$((step + 1))
  import -window root "$shots/$(printf '%02d' "$step")-$1.png"
}
start() {
  "$app" >>"$work/app.log" 2>&1 &
  app_pid=$!
  timeout 60 xdotool search --sync --onlyvisible --name '^Vesk$' >/dev/null || fail "the window did not open"
  sleep 2
}
# Without a window manager there is no close button to press: the app is
# asked to end as the session manager would, with SIGTERM.
stop() {
  kill -TERM "$app_pid"
  for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "the app did not close"
  app_pid=""
}
# A left click at the window's point, then time for the screen to settle.
tap() {
  timeout 10 xdotool mousemove "$1" "$2" click 1 || fail "could not click at $1,$2"
  sleep "${3:-1.2}"
}
# The colour at a point of the last screenshot, as "srgb(r,g,b)".
colour_at() {
  convert "$(ls "$shots"/*.png | tail -1)" -format "%[pixel:p{$1,$2}]" info: | sed 's/srgba\?(\([0-9]*,[0-9]*,[0-9]*\).*/srgb(\1)/'
}
# Waits (taking the last screenshot again) until the point shows the colour:
# a slow machine, or the sanitized build, paints later, never differently.
expect_colour() {
  local seen last
  last="$(ls "$shots"/*.png | tail -1)"
  for _ in $(seq 60); do
    seen="$(colour_at "$1" "$2")"
    [ "$seen" = "$3" ] && return 0
    sleep 0.5
    import -window root "$last"
  done
  fail "$4: at $1,$2 the screen shows $seen, not $3"
}

# First launch: onboarding's five steps, then home.
start
shot onboarding
for _ in 1 2 3 4; do tap 210 707; done
shot onboarding-last
tap 210 707 2
shot home
expect_colour 200 345 "srgb(37,99,235)" "a first home shows the daily card there"
# The Play tab, the quick flip tile, then each card flipped and skipped.
tap 156 725 2
shot modes
tap 107 300 2.5
shot card-intro
expect_colour 210 600 "srgb(242,183,5)" "the first card of a quick flip is a SEE card"
tap 210 716 2
shot card-thinking
tap 43 716 1.5
for _ in 2 3 4 5 6; do
  tap 210 716 1.5
  tap 43 716 1.5
done
shot summary
stop

# Started again on the same data: home, with the session just played.
start
shot home-again
expect_colour 30 187 "srgb(28,25,23)" "a second launch opens home, not onboarding"
expect_colour 200 345 "srgb(255,255,255)" "home lists the session played before as waiting for its decision"
stop

# Qt's own complaints about painting and layout, listed for a person to read.
cp "$work/app.log" "$shots/app.log"
if grep -E "^(QPainter|QWidget|QLayout|QObject|QWidgetEffectSourcePrivate)" "$work/app.log" >"$work/warnings"; then
  echo "window journey: the app wrote Qt warnings (see $shots/app.log):" >&2
  sort "$work/warnings" | uniq -c | sort -rn | head -5 >&2
fi
echo "window journey: $step screens in $shots"
