#!/usr/bin/env bash
# run-app.sh's team server, driven without a window: a stand-in app checks
# what answers while it runs.
#
#   team_server_test.sh TEAM_SERVER_SH QUILLMERE_DEVSERVER
set -euo pipefail
source "$1"
devserver="$2"

work="$(mktemp -d)"
own_servers=()
cleanup() {
  for pid in ${own_servers[@]+"${own_servers[@]}"}; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() { # NAME CONDITION...
  local name="$1"
  shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
# A run as run-app.sh makes it, in a shell of its own: it sets the EXIT trap.
in_run() { ("$@"); }
contains() { grep -qF -- "$2" "$1"; }
not() { ! "$@"; }

# The status line of GET /health on 127.0.0.1:$1, empty when nothing answers.
health() {
  timeout 30 bash -c '
    exec 3<>/dev/tcp/127.0.0.1/'"$1"' || exit 0
    printf "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" >&3
    head -n 1 <&3 | tr -d "\r"' 2>/dev/null || true
}

# Processes of the server program started on the port $1 (ours listen on
# --port 0).
servers_on() { pgrep -fc -- "^$devserver --port $1\$" || true; }

# A server of our own on a free port (--port 0), printed as its pid and port.
own_server() {
  local log
  log="$(mktemp "$work/own-XXXXXX.log")"
  "$devserver" --port 0 >"$log" 2>&1 &
  local pid=$!
  own_servers+=("$pid")
  until grep -q '^quillmere-devserver listening on ' "$log"; do
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; return 1; }
    sleep 0.05
  done
  echo "$pid $(sed -n 's/^quillmere-devserver listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")"
}

# A port nothing listens on: one the system just handed out and took back.
free_port() {
  local pid port
  read -r pid port < <(own_server)
  kill "$pid"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  echo "$port"
}

# A build folder whose settings name the team server addresses $2 and $3.
build_with() {
  mkdir -p "$1"
  printf 'QM_API_BASE_URL:STRING=%s\nQM_WS_URL:STRING=%s\n' "$2" "$3" >"$1/CMakeCache.txt"
}

# The stand-in app: writes what answers on the port $1 and how many servers
# listen there into the file $2, then exits with the status $3.
cat >"$work/app.sh" <<APP
#!/usr/bin/env bash
$(declare -f health servers_on)
devserver="$devserver"
{ echo "health: \$(health "\$1")"; echo "servers: \$(servers_on "\$1")"; } >"\$2"
exit "\$3"
APP
chmod +x "$work/app.sh"

# Which build settings are the default address.
while IFS='|' read -r base ws expected; do
  build_with "$work/settings" "$base" "$ws"
  if team_server_is_default "$work/settings"; then seen=yes; else seen=no; fi
  check "default address: base '$base', realtime '$ws' -> $expected" test "$seen" = "$expected"
done <<'CASES'
||yes
http://127.0.0.1:8080||yes
 http://127.0.0.1:8080/ |ws://127.0.0.1:8080/ws/|yes
http://127.0.0.1:8081||no
http://localhost:8080||no
https://team.example.com/api||no
|wss://team.example.com/ws|no
CASES

default_url="$team_server_default_url"
default_port="$team_server_default_port"
build_with "$work/default" "" ""

# Nothing answers at the default address: a server is started for the app,
# answers while it runs and is gone once it has ended. (The default port is
# a free one here.)
port="$(free_port)"
team_server_default_url="http://127.0.0.1:$port" team_server_default_port="$port"
status=0
in_run team_server_with_app "$work/default" "$devserver" "$work/app.sh" "$port" "$work/seen" 3 2>"$work/said" || status=$?
check "started: says so in one line" contains "$work/said" "started a team server on 127.0.0.1:$port"
check "started: the server answers the app" contains "$work/seen" "health: HTTP/1.1 200"
check "started: one server" contains "$work/seen" "servers: 1"
check "started: the app's exit status is the answer" test "$status" = 3
check "started: stopped once the app has ended" test "$(servers_on "$port")" = 0
check "started: nothing answers afterwards" test -z "$(health "$port")"

# A server answers already: no second one, and it is still there afterwards.
read -r taken_pid port < <(own_server)
own_servers+=("$taken_pid")
team_server_default_url="http://127.0.0.1:$port" team_server_default_port="$port"
in_run team_server_with_app "$work/default" "$devserver" "$work/app.sh" "$port" "$work/seen" 0 2>"$work/said"
check "taken: says one answers already" contains "$work/said" "something already answers on 127.0.0.1:$port"
check "taken: the app reaches the one there" contains "$work/seen" "health: HTTP/1.1 200"
check "taken: no second server" contains "$work/seen" "servers: 0"
check "taken: the one there keeps running" kill -0 "$taken_pid"
check "taken: and answering" test "$(health "$port")" = "HTTP/1.1 200 OK"

# An address other than the default is left alone, even on this machine.
port="$(free_port)"
team_server_default_url="$default_url" team_server_default_port="$default_port"
build_with "$work/other" "http://127.0.0.1:$port" ""
in_run team_server_with_app "$work/other" "$devserver" "$work/app.sh" "$port" "$work/seen" 0 2>"$work/said"
check "other address: says none is started" contains "$work/said" "the app's team server is http://127.0.0.1:$port; none is started here."
check "other address: nothing answers there" grep -qx "health: " "$work/seen"
check "other address: no server" contains "$work/seen" "servers: 0"

# Ended by a signal: Ctrl-C in the terminal reaches the whole group (app,
# script and server), a TERM may reach the script alone. Either way the
# server is stopped with the run.
while read -r case signal target; do
  port="$(free_port)"
  rm -f "$work/up" "$work/stop"
  cat >"$work/signalled.sh" <<RUN
source "$1"
team_server_default_url="http://127.0.0.1:$port" team_server_default_port="$port"
team_server_with_app "$work/default" "$devserver" bash -c 'echo up >"$work/up"; until [ -f "$work/stop" ]; do sleep 0.1; done'
RUN
  # Started in the background from here it would ignore SIGINT, which a
  # terminal's foreground job does not: the default handling is put back.
  env --default-signal=INT setsid bash "$work/signalled.sh" 2>"$work/said" &
  run=$!
  until [ -f "$work/up" ] || ! kill -0 "$run" 2>/dev/null; do sleep 0.05; done
  check "$case: the server answered" test "$(health "$port")" = "HTTP/1.1 200 OK"
  if [ "$target" = group ]; then kill "-$signal" -- "-$run"; else kill "-$signal" "$run"; fi
  touch "$work/stop"
  # Only a guard against a hang: the run ends at once.
  for _ in $(seq 1200); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
  check "$case: the run ended" not kill -0 "$run" 2>/dev/null
  check "$case: the server is stopped" test "$(servers_on "$port")" = 0
  kill -KILL -- "-$run" 2>/dev/null || true
  wait "$run" || true
done <<'CASES'
ctrl-c INT group
terminated TERM script
CASES

# The default port itself, as run-app.sh leaves it: a server is started when
# nothing answers there, else the one there is used.
build_with "$work/default" "" ""
if [ -n "$(health "$default_port")" ]; then
  before="$(servers_on "$default_port")"
  in_run team_server_with_app "$work/default" "$devserver" "$work/app.sh" "$default_port" "$work/seen" 0 2>"$work/said"
  check "default port taken: says one answers already" contains "$work/said" "already answers on 127.0.0.1:$default_port"
  check "default port taken: no server of ours" contains "$work/seen" "servers: $before"
else
  in_run team_server_with_app "$work/default" "$devserver" "$work/app.sh" "$default_port" "$work/seen" 0 2>"$work/said"
  if contains "$work/said" "already answers"; then
    echo "skip default port: another server took it meanwhile"
  else
    check "default port: started there" contains "$work/said" "started a team server on 127.0.0.1:$default_port"
    check "default port: the server answers the app" contains "$work/seen" "health: HTTP/1.1 200"
    check "default port: stopped afterwards" test "$(servers_on "$default_port")" = 0
  fi
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; cat "$work/said" >&2; exit 1; }
echo "all passed"
