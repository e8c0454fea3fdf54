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
# again on the same data, in the size it was left in. The first card
# answered in writing is opened by a mouse click on WRITE: a sentence typed
# then (spaces and all) is in the answer field, on the card. Saves a screenshot of
# each screen in the build folder, to catch what the offscreen platform
# hides: fonts, focus rings, window size, the real order of events.
# Last, a team card played as a member of a room on the development server,
# with a scripted host (scripts/journey_host.py): joined as a guest by the
# room's code, answered, revealed, voted on to a tie and on to the canvas,
# the focus checked after each phase change, every answer on the reveal
# read by the focus, the pick on the vote read as checked once, the team's
# counts and the tie heard once, no stale notice left shown.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_BUILD_DIR:-$root/build}"
app="$build/bin/Vesk"

# Each run has folders and a session bus (with the accessibility bus that it
# starts) of its own, and where the machine allows it a loopback network of
# its own too: two journeys at once share nothing, and the app's compiled-in
# development address (127.0.0.1:8080) is free for the journey's team server
# whatever else runs on this machine. Where user namespaces are refused (a
# container, a locked-down CI runner), the team part uses the machine's own
# loopback while that address is free, and is left out, said on stderr,
# while it is not: a limit of the machine is no failure of the app.
# The bus starts its helpers with the environment it was started in, so the
# folders are set before it.
if [ -z "${QM_JOURNEY_WORK:-}" ]; then
  port_free() {
    /usr/bin/python3 -c 'import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)' "$1"
  }
  netns=""
  export QM_JOURNEY_TEAM=shared QM_JOURNEY_TEAM_WHY=""
  if ! command -v unshare >/dev/null; then
    why="unshare (util-linux) is not installed"
  elif ! command -v ip >/dev/null; then
    why="ip (iproute2) is not installed"
  elif ! refusal="$(unshare --user --map-root-user --net true 2>&1)"; then
    why="this machine refuses a user namespace (${refusal:-unshare failed})"
  else
    netns=1
    QM_JOURNEY_TEAM=own
  fi
  if [ -z "$netns" ]; then
    if port_free 8080; then
      echo "window journey: $why; the team part uses this machine's 127.0.0.1:8080, which is free" >&2
    else
      QM_JOURNEY_TEAM=none
      QM_JOURNEY_TEAM_WHY="$why, and 127.0.0.1:8080 (the app's team server address) is taken on this machine"
    fi
  fi
  work="$(mktemp -d)"
  export QM_JOURNEY_WORK="$work"
  export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
  export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  status=0
  if [ -n "$netns" ]; then
    unshare --user --map-root-user --net -- \
      bash -c 'ip link set lo up && exec dbus-run-session -- bash "$0" "$@"' "${BASH_SOURCE[0]}" "$@" || status=$?
  else
    dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@" || status=$?
  fi
  rm -rf "$work"
  exit "$status"
fi
work="$QM_JOURNEY_WORK"

shots="$build/window-journey"
rm -rf "$shots"
mkdir -p "$shots"

# Xvfb picks a free display itself and writes its number to the file: a
# number picked here could be another X server's, which the journey would
# then drive (its socket is a file, shared with every network namespace).
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
app_pid=""
listener=""
server=""
host=""
cleanup() {
  [ -n "$listener" ] && kill "$listener" 2>/dev/null || true
  [ -n "$host" ] && kill "$host" 2>/dev/null || true
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "window journey: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "window journey: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

export QT_QPA_PLATFORM=xcb
# Qt joins the accessibility bus without waiting for a screen reader to ask.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

step=0
fail() {
  echo "window journey: $*" >&2
  shot "failure"
  keep_logs
  exit 1
}
# What a person reads after a run: the app's log, what was heard, what Tab
# read on the reveal, the host's steps.
keep_logs() {
  cp "$work/app.log" "$shots/app.log"
  for log in heard heard-team reveal-stops team/host.log; do
    [ -f "$work/$log" ] && cp "$work/$log" "$shots/$(basename "$log")"
  done
  return 0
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
  # A bound, not a pace: a loaded machine (a sanitized build beside other
  # jobs) can take well over half a minute to show the window.
  timeout 120 xdotool search --sync --onlyvisible --name '^Vesk$' >/dev/null || fail "the window did not open"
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
# What a screen reader would speak from here on (the listener itself, not a
# shell around it, so that ending it ends the listening).
/usr/bin/python3 "$root/scripts/a11y_probe.py" listen "$work/heard" &
listener=$!
sleep 1
# The new screen starts at its first control, read by its name.
press 'Quick Flip' Return 60 2
probe focused | grep -Eq '^push button: .+' || fail "the card screen left the focus on $(probe focused)"
shot card-intro
audit card
# The first card answered in writing played through every phase (the deal
# is random: a card answered by a choice before it is skipped); the rest
# flipped and skipped, each step's focus checked.
card_line='^notification: .+ card [0-9]+, .+\. Level [A-Z]+\. Suggested time remaining [0-9]+:[0-9]{2}\.$'
played=""
for turned in 1 2 3 4 5 6; do
  press '^(FLIP THE CARD|BREAK THE RULES)$' Return 20 2
  [ "$(heard_count "$card_line")" = "$turned" ] ||
    fail "card $turned turned, $(heard_count "$card_line") heard ($(cat "$work/heard"))"
  expect_focus '^push button: ' "after FLIP"
  if [ -n "$played" ]; then
    press '^SKIP$' Return 30 2
    probe focused | grep -q 'Exit session' && fail "after SKIP: the focus went to Exit session"
    continue
  fi
  shot card-turned
  # By mouse: the click on WRITE opens the answer and puts the focus in it.
  probe click '^(WRITE|RE-DESIGN IT)$' >/dev/null || fail "no WRITE to click"
  sleep 2
  # A card answered in writing shows its field, named by the question (a card
  # answered by a choice shows none, and one answered by sorting only the
  # field that adds a task: both are skipped below).
  if probe has '^(?!Add a step or task)' text >/dev/null; then
    # The field comes after the guidance above it, in its own time.
    for _ in $(seq 40); do probe focused | grep -q '^text: ' && break; sleep 0.3; done
    expect_focus '^text: .+' "after a click on WRITE"
    type_text "It is a test"
    probe has '^DONE$' >/dev/null || fail "typing \"It is a test\" after a click on WRITE left the card ($(probe focused))"
    expect_focus '^text: .+' "after typing into the answer opened by a click"
    [ "$(probe text)" = "It is a test" ] || fail "the answer field holds \"$(probe text)\", not \"It is a test\""
    xdotool key ctrl+a BackSpace
    sleep 0.5
  fi
  if ! probe focused | grep -q '^text: '; then
    expect_focus '^(push button|radio button): ' "after WRITE on a card answered by a choice"
    press '^SKIP$' Return 30 2
    probe focused | grep -q 'Exit session' && fail "after SKIP: the focus went to Exit session"
    continue
  fi
  # The answer field, named by the question just heard.
  expect_focus '^text: .+' "after WRITE"
  question="$(probe focused | sed 's/^text: //')"
  grep -qF "notification: $question" "$work/heard" || fail "the answer field is named \"$question\", not by the card's question"
  # An answer without a figure: DONE brings the evidence nudge into view
  # (on the decks that ask for evidence; the first card is of the first deck
  # unless it was skipped).
  type_text "It is a symptom of the handoff"
  press '^DONE$' Return 20 2
  if [ "$turned" = 1 ] || probe focused | grep -q 'ส่งแบบนี้'; then
    expect_focus '^push button: ส่งแบบนี้$' "after DONE with the nudge"
    [ "$(heard_count '^notification: ยังไม่มีตัวเลขในคำตอบ')" = 1 ] || fail "the nudge was not heard once ($(cat "$work/heard"))"
    shot nudge
    xdotool key Return
    sleep 2
  else
    echo "window journey: card $turned, the first written one, asks for no evidence: no nudge to check"
  fi
  expect_focus '^text: ' "after sending the answer (the insight field)"
  shot insight
  press '^NEXT CARD$' Return 20 2.5
  played=1
  [ "$turned" = 6 ] || expect_focus '^push button: (FLIP THE CARD|BREAK THE RULES)$' "after NEXT CARD"
done
[ -n "$played" ] || fail "none of the six cards asked for a written answer"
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

# A team card, in the same window, as a member of a room on the development
# server at the app's own address (on this run's loopback, or the machine's
# while it is free), with a scripted host that waits for the journey's word
# (a file) before each of its steps.
team_skipped() {
  echo "window journey: the team part was NOT played: $*" >&2
  keep_logs
  echo "window journey: $step screens in $shots (solo part only)"
  exit 0
}
[ "${QM_JOURNEY_TEAM:-own}" = none ] && { stop; team_skipped "$QM_JOURNEY_TEAM_WHY"; }
source "$root/scripts/team-server.sh"
team_server_is_default "$build" ||
  fail "the build talks to the team server $(team_server_url "$build"), not the development address"
mkdir -p "$work/team"
"$build/bin/quillmere-devserver" --port "$team_server_default_port" --no-throttles >"$work/team/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q '^quillmere-devserver listening on ' "$work/team/server.log" && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^quillmere-devserver listening on ' "$work/team/server.log"; then
  # On the machine's loopback another program may have taken the address
  # since it was found free.
  if [ "${QM_JOURNEY_TEAM:-own}" = shared ] && ! kill -0 "$server" 2>/dev/null; then
    server=""
    stop
    team_skipped "the team server could not listen on this machine's 127.0.0.1:8080: $(tail -n 1 "$work/team/server.log")"
  fi
  fail "the team server did not start: $(cat "$work/team/server.log")"
fi
/usr/bin/python3 "$root/scripts/journey_host.py" "$team_server_default_url" "$work/team" &
host=$!
hosted() { grep -q "^$1" "$work/team/host.log" 2>/dev/null; }
# Waits for the host's step (a line of its log), failing on its failure.
await_host() {
  for _ in $(seq "${2:-300}"); do
    hosted "$1" && return 0
    hosted failed && fail "the scripted host failed: $(grep '^failed' "$work/team/host.log")"
    sleep 0.2
  done
  fail "the scripted host never reached \"$1\" ($(tail -1 "$work/team/host.log" 2>/dev/null))"
}
# Waits until the focus is on a control matching the pattern (a phase change
# arrives from the server in its own time).
await_focus() {
  for _ in $(seq 40); do probe focused | grep -Eq "$1" && break; sleep 0.3; done
  expect_focus "$1" "$2"
}
await_host room 150
/usr/bin/python3 "$root/scripts/a11y_probe.py" listen "$work/heard-team" &
listener=$!
sleep 1
press '^PLAY WITH TEAM$'
press '^SIGN IN$' Return 10 2
press '^Guest$' space 10
probe tab-to '^Nickname$' 10 >/dev/null || fail "no nickname field ($(probe focused))"
type_text Kai
press '^JOIN AS GUEST$' Return 10 2
press '^JOIN ROOM\. ' Return 10 2
expect_focus '^text: ' "on the join screen (the code field)"
type_text "$(cat "$work/team/code")"
press '^JOIN ROOM$' Return 10 2
# The host starts once the member is in, on a card answered in writing (it
# draws again past any other): the card opens in its field, named by the
# card's question.
await_host card
await_focus '^text: ' "when the card is dealt"
shot team-card
audit team-card
probe focused | grep -q 'Write what you think' && fail "the team answer field is named by its placeholder"
# A figure in the answer: no evidence nudge, the answer goes at once.
mine="Team leads, 4 of them, last Monday"
type_text "$mine"
press '^SUBMIT$' Return 10 2
await_host answered
# Nothing to press while waiting: the focus is on the view's headline, and
# Tab keeps to it (no way back that goes nowhere).
await_focus '^heading: Waiting for the team\.\.\.$' "after SUBMIT (the waiting view)"
xdotool key Tab
sleep 0.4
[ "$(probe focused)" = "heading: Waiting for the team..." ] ||
  fail "Tab on the waiting view left the headline for \"$(probe focused)\""
shot team-waiting
audit team-waiting
touch "$work/team/reveal"
await_host revealed
# The reveal starts on the first answer (their order is random), read by its
# author and text; Tab reaches every answer, the header above them, the
# devil's advocate's note and the member's waiting line.
hanas="Hana: $(cat "$work/team/answer")"
await_focus "^panel: (Kai \(you\): $mine|$hanas)\$" "on the reveal (the first answer)"
shot team-reveal
audit team-reveal
probe walk 40 >"$work/reveal-stops"
da="panel: ผู้ค้าน (Devil's advocate) รอบนี้: Hana — กำลังเขียนข้อค้านไอเดียที่นำอยู่"
for stop in "panel: Kai (you): $mine" "panel: $hanas" "$da" "panel: Waiting for the host to open the vote."; do
  grep -qxF "$stop" "$work/reveal-stops" || fail "Tab on the reveal never reads \"$stop\" ($(tr '\n' ';' <"$work/reveal-stops"))"
done
grep -q "^panel: Everyone thinks differently\. Let's see how\. 2 answers\. " "$work/reveal-stops" ||
  fail "Tab on the reveal never reads its header ($(tr '\n' ';' <"$work/reveal-stops"))"
touch "$work/team/vote"
await_host voted
# The options are radios of one group: the pick is read as checked, once.
await_focus "^radio button: (Kai \(you\): $mine|$hanas)\$" "when the vote opens (the first option)"
press "^$hanas\$" space 10 1
probe state "^$hanas\$" | grep -q '\[checked' || fail "the chosen insight is not read as chosen ($(probe state "^$hanas\$"))"
probe state '^Kai \(you\): ' | grep -q 'checked' && fail "an insight not chosen is read as chosen"
[ "$(grep -cxF "checked: $hanas" "$work/heard-team" || true)" = 1 ] ||
  fail "the pick was not said checked once ($(tr '\n' ';' <"$work/heard-team"))"
press '^CAST VOTE$' Return 10 2
# The vote closes the round: a tie. The member has nothing to press: the
# focus is on the results, which Tab walks, and Escape leaves it there.
await_host "vote result"
await_focus '^list item: .+\. 1 vote\. Team pick\.$' "on the vote result"
shot team-result
audit team-result
xdotool key Tab
sleep 0.4
second="$(probe focused)"
case "$second" in "list item: "*) ;; *) fail "Tab left the vote result's rows for \"$second\"" ;; esac
xdotool key Escape
sleep 1
[ "$(probe focused)" = "$second" ] || fail "Escape on the vote result moved the focus to \"$(probe focused)\""
probe absent '^(Voting open|Answers revealed|Connecting)' >"$work/stale" || fail "stale notices on the vote result: $(cat "$work/stale")"
touch "$work/team/pin"
await_host canvas
await_focus '^push button: PROBLEM\. ' "on the canvas (its first field)"
shot team-canvas
kill -TERM "$listener"; wait "$listener" || true
listener=""
# The card heard once as it is dealt.
[ "$(grep -c "^notification: .* card [0-9]*, " "$work/heard-team" || true)" = 1 ] ||
  fail "the dealt card was not heard once ($(tr '\n' ';' <"$work/heard-team"))"
# The team's count said once as the answer goes (the other member's answer
# already in) and heard as the last one arrives; the tie said by its alert
# once and heard.
heard="$(grep -cF "Players submitted: 1 of 2" "$work/heard-team" || true)"
[ "$heard" = 1 ] || fail "\"Players submitted: 1 of 2\" was said $heard times, not once ($(tr '\n' ';' <"$work/heard-team"))"
heard="$(grep -cF "2 of 2 players have submitted." "$work/heard-team" || true)"
[ "$heard" = 1 ] || fail "the last answer in was said $heard times, not once ($(tr '\n' ';' <"$work/heard-team"))"
tie="2 insights tied. The team keeps all of them."
[ "$(grep -c "^alert: $tie\$" "$work/heard-team" || true)" = 1 ] || fail "the tie's alert was not shown once ($(tr '\n' ';' <"$work/heard-team"))"
# Said with the phase's name, in one burst read once.
[ "$(grep -c "^notification: .*$tie" "$work/heard-team" || true)" = 1 ] ||
  fail "the tie was not said once ($(tr '\n' ';' <"$work/heard-team"))"
kill "$host" 2>/dev/null || true
host=""
stop
kill "$server" 2>/dev/null || true
server=""

# Qt's own complaints about painting and layout, listed for a person to read.
keep_logs
if grep -E "^(QPainter|QWidget|QLayout|QObject|QWidgetEffectSourcePrivate)" "$work/app.log" >"$work/warnings"; then
  echo "window journey: the app wrote Qt warnings (see $shots/app.log):" >&2
  sort "$work/warnings" | uniq -c | sort -rn | head -5 >&2
fi
echo "window journey: heard $(cat "$work/heard" "$work/heard-team" | wc -l) announcements"
cat "$work/heard" "$work/heard-team" | sort | uniq -c | sort -rn | awk '$1 > 1' | head -5 | sed 's/^/window journey: said more than once: /' >&2 || true
echo "window journey: $step screens in $shots"
