#!/usr/bin/env bash
# The application in a real X window (Xvfb), driven from outside with the
# keyboard alone (xdotool) and read through the accessibility bus (AT-SPI, by
# scripts/a11y_probe.py) as a screen reader would: the window's first size and
# place, first launch, onboarding (a choice read as selected), a quick flip
# played to its close-out from the keyboard, every screen's accessibility
# tree audited on the way: the card's question heard as it turns, the focus
# after each phase change on the new stage's first control (the answer field
# named by the question, the evidence nudge, the insight field, the next
# card's FLIP) and never on Exit session, the nudge and each deck banner
# heard once on the bus; then the window resized and the app started
# again on the same data, in the size it was left in. Saves a screenshot of
# each screen in the build folder, to catch what the offscreen platform
# hides: fonts, focus rings, window size, the real order of events.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_BUILD_DIR:-$root/build}"
app="$build/bin/Vesk"

# The accessibility bus lives on a session bus of the journey's own.
if [ -z "${QM_JOURNEY_BUS:-}" ]; then
  export QM_JOURNEY_BUS=1
  exec dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@"
fi

shots="$build/window-journey"
rm -rf "$shots"
mkdir -p "$shots"

work="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
app_pid=""
listener=""
cleanup() {
  [ -n "$listener" ] && kill "$listener" 2>/dev/null || true
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
# Qt joins the accessibility bus without waiting for a screen reader to ask.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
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
probe() { /usr/bin/python3 "$root/scripts/a11y_probe.py" "$@"; }
window_id() { xdotool search --onlyvisible --name '^Vesk$' | head -1; }
start() {
  "$app" >>"$work/app.log" 2>&1 &
  app_pid=$!
  timeout 30 xdotool search --sync --onlyvisible --name '^Vesk$' >/dev/null || fail "the window did not open"
  # Without a window manager the keys go to the window under the pointer.
  xdotool mousemove 640 450
  xdotool windowfocus --sync "$(window_id)" 2>/dev/null || true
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
geometry() { xdotool getwindowgeometry --shell "$(window_id)" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' '; }
expect_geometry() {
  local seen
  seen="$(geometry)"
  [ "$seen" = "$1" ] || fail "$2: the window is at $seen, not $1"
}
audit() { probe audit >"$work/audit" || { cat "$work/audit" >&2; fail "the accessibility tree of $1 has problems"; }; }
# Tab until the focused control reads the name, then press it.
press() {
  probe tab-to "$1" "${3:-60}" >/dev/null || fail "Tab never reaches \"$1\" ($(probe focused))"
  xdotool key "${2:-Return}"
  sleep "${4:-1.2}"
}
# The focus after a phase change: where the page put it, matching the
# pattern, and never on the way out of the session.
expect_focus() {
  local seen
  seen="$(probe focused)"
  case "$seen" in *"Exit session"*) fail "$2: the focus went to Exit session" ;; esac
  printf '%s\n' "$seen" | grep -Eq "$1" || fail "$2: the focus is on \"$seen\", not /$1/"
}
# How many lines heard so far match the pattern.
heard_count() { grep -cE "$1" "$work/heard" || true; }
type_text() { xdotool type --delay 20 "$1"; sleep 0.5; }

# First launch: the window takes the runner's size, centred in the work
# area (the whole 1280 x 900 screen without a window manager).
start
expect_geometry "X=0 Y=40 WIDTH=1280 HEIGHT=820 " "a first launch"
shot onboarding
audit onboarding
probe has "^Quillmere$|^Vesk$" frame >/dev/null || fail "the window is not read as a window"
press '^NEXT$' Return
# The friction options are one choice: the one picked says so, the others not.
press '^Customer questions$' space 10
probe state '^Customer questions$' | grep -q '\[checked' || fail "the picked option is not read as selected ($(probe state '^Customer questions$'))"
probe state '^Meetings' | grep -q 'checked' && fail "an option not picked is read as selected"
probe state '^Customer questions$' | grep -q '^radio button:' || fail "a friction option is not read as a radio button"
for _ in 2 3 4; do press '^NEXT$' Return; done
shot onboarding-last
press '^START THINKING$' space 60 2
shot home
audit home
# The Play tab by Tab, the quick flip tile, a card turned and skipped.
press '^Play$'
shot modes
audit modes
# What a screen reader would speak from here on.
probe listen "$work/heard" &
listener=$!
sleep 1
# The new screen starts at its first control, read by its name.
press 'Quick Flip' Return 60 2
probe focused | grep -Eq '^push button: .+' || fail "the card screen left the focus on $(probe focused)"
shot card-intro
audit card
# The first card played through every phase.
card_line='^notification: .+ card [0-9]+, .+\. Level [A-Z]+\. Suggested time remaining [0-9]+:[0-9]{2}\.$'
press '^(FLIP THE CARD|BREAK THE RULES)$' Return 20 2
[ "$(heard_count "$card_line")" = 1 ] || fail "the turned card was heard $(heard_count "$card_line") times, not once ($(cat "$work/heard"))"
expect_focus '^push button: ' "after FLIP"
shot card-turned
press '^(WRITE|RE-DESIGN IT)$' Return 20 2
# The answer field, named by the question just heard.
expect_focus '^text: .+' "after WRITE"
question="$(probe focused | sed 's/^text: //')"
grep -qF "notification: $question" "$work/heard" || fail "the answer field is named \"$question\", not by the card's question"
# An answer without a figure: DONE brings the evidence nudge into view.
type_text "It is a symptom of the handoff"
press '^DONE$' Return 20 2
expect_focus '^push button: ส่งแบบนี้$' "after DONE with the nudge"
[ "$(heard_count '^notification: ยังไม่มีตัวเลขในคำตอบ')" = 1 ] || fail "the nudge was not heard once ($(cat "$work/heard"))"
shot nudge
xdotool key Return
sleep 2
expect_focus '^text: ' "after sending the answer (the insight field)"
shot insight
press '^NEXT CARD$' Return 20 2.5
expect_focus '^push button: (FLIP THE CARD|BREAK THE RULES)$' "after NEXT CARD"
# The rest flipped and skipped, each step's focus checked.
for _ in 2 3 4 5 6; do
  press '^(FLIP THE CARD|BREAK THE RULES)$' Return 20 2
  expect_focus '^push button: ' "after FLIP"
  press '^SKIP$' Return 30 2
  probe focused | grep -q 'Exit session' && fail "after SKIP: the focus went to Exit session"
done
[ "$(heard_count "$card_line")" = 6 ] || fail "six cards turned, $(heard_count "$card_line") heard"
kill -TERM "$listener"; wait "$listener" || true
listener=""
# Each deck's banner is said once as the deck is entered (not again as the
# screen rebuilds for the next phase).
for banner in "Entering IMAGINE. BREAK THE RULES." "Entering PROVE. DON'T FALL IN LOVE WITH YOUR IDEA."; do
  heard="$(grep -cF "$banner" "$work/heard" || true)"
  [ "$heard" = 1 ] || fail "\"$banner\" was said $heard times, not once ($(sort "$work/heard" | uniq -c | tr '\n' ';'))"
done
shot after-cards
stop

# A size of the user's own is kept for the next launch.
start
xdotool windowsize --sync "$(window_id)" 900 700
xdotool windowmove --sync "$(window_id)" 100 60
sleep 1.5
stop
start
expect_geometry "X=100 Y=60 WIDTH=900 HEIGHT=700 " "a second launch"
shot home-again
audit home-again
stop

# Qt's own complaints about painting and layout, listed for a person to read.
cp "$work/app.log" "$shots/app.log"
if grep -E "^(QPainter|QWidget|QLayout|QObject|QWidgetEffectSourcePrivate)" "$work/app.log" >"$work/warnings"; then
  echo "window journey: the app wrote Qt warnings (see $shots/app.log):" >&2
  sort "$work/warnings" | uniq -c | sort -rn | head -5 >&2
fi
echo "window journey: heard $(wc -l <"$work/heard") announcements"
sort "$work/heard" | uniq -c | sort -rn | awk '$1 > 1' | head -5 | sed 's/^/window journey: said more than once: /' >&2 || true
echo "window journey: $step screens in $shots"
