# The team server for one run of the app on this machine. Sourced by
# run-app.sh and by its test; defines functions and starts nothing itself.
#
# The app's team server address is compiled in: the QM_API_BASE_URL build
# setting, blank for http://127.0.0.1:8080 (and QM_WS_URL, blank for the
# address derived from it). Only that default address gets a server here: the
# development server (quillmere-devserver), on 127.0.0.1, for as long as the
# app runs. Any other address is someone else's server and is left alone.

team_server_default_url="http://127.0.0.1:8080"
team_server_default_port=8080
# The server this shell started, if any.
team_server_pid=""

team_server_say() { printf 'run-app: %s\n' "$*" >&2; }

# An address setting of the build folder $1 ($2 names it) as the app reads
# it: without surrounding blanks or a trailing "/"; blank when unset.
team_server_setting() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" 2>/dev/null | head -n 1 |
    sed 's/^[[:space:]]*//; s/[[:space:]]*$//; s:/*$::'
}

# Succeeds when the build folder $1 talks to the default address (a blank
# setting is the default).
team_server_is_default() {
  local base ws
  base="$(team_server_setting "$1" QM_API_BASE_URL)"
  ws="$(team_server_setting "$1" QM_WS_URL)"
  { [ -z "$base" ] || [ "$base" = "$team_server_default_url" ]; } &&
    { [ -z "$ws" ] || [ "$ws" = "ws://127.0.0.1:$team_server_default_port/ws" ]; }
}

# The base address the build folder $1 talks to.
team_server_url() {
  local base
  base="$(team_server_setting "$1" QM_API_BASE_URL)"
  printf '%s\n' "${base:-$team_server_default_url}"
}

# Succeeds when something accepts a connection on 127.0.0.1:$1.
team_server_answers() {
  timeout 5 bash -c "exec 3<>/dev/tcp/127.0.0.1/$1" 2>/dev/null
}

# Starts the server program $1 on 127.0.0.1:$2, writing its output to the file
# $3, unless something answers on that port already; says which in one line.
# Sets team_server_pid to the server started, empty when none was. Fails only
# when no server answers there afterwards.
team_server_start() {
  local program="$1" port="$2" log="$3"
  team_server_pid=""
  if team_server_answers "$port"; then
    team_server_say "something already answers on 127.0.0.1:$port; the app talks to it as its team server."
    return 0
  fi
  : >"$log"
  "$program" --port "$port" >"$log" 2>&1 &
  local pid=$!
  # Ready once it says so; gone if it could not listen (another start may have
  # taken the port meanwhile). The bound only guards against a hang.
  local tries=0
  while ! grep -q '^quillmere-devserver listening on ' "$log"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null || true
      if team_server_answers "$port"; then
        team_server_say "something already answers on 127.0.0.1:$port; the app talks to it as its team server."
        return 0
      fi
      team_server_say "could not start the team server: $(tail -n 1 "$log")"
      return 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 1200 ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      team_server_say "the team server did not start within two minutes; see $log"
      return 1
    fi
    sleep 0.1
  done
  team_server_pid="$pid"
  team_server_say "started a team server on 127.0.0.1:$port for this run (log: $log); it stops when the app closes."
}

# Stops the server this shell started, if any, and waits until it has ended.
team_server_stop() {
  [ -n "$team_server_pid" ] || return 0
  kill "$team_server_pid" 2>/dev/null || true
  wait "$team_server_pid" 2>/dev/null || true
  team_server_pid=""
}

# Runs the app, the command "$@" after the build folder $1 and the server
# program $2, with the team server that build needs: when it talks to the
# default address, the server is started there unless one answers already,
# and stopped once the app has ended, also when a signal ends this shell
# (which is why it sets the EXIT trap: it is the last thing run-app.sh does).
# Answers the app's exit status.
team_server_with_app() {
  local build="$1" program="$2"
  shift 2
  if team_server_is_default "$build"; then
    # Bash runs it also when Ctrl-C, a hang-up or TERM ends the shell.
    trap team_server_stop EXIT
    team_server_start "$program" "$team_server_default_port" "$build/team-server.log" ||
      team_server_say "starting the app anyway: team mode cannot reach a server."
  else
    team_server_say "the app's team server is $(team_server_url "$build"); none is started here."
  fi
  local status=0
  "$@" || status=$?
  team_server_stop
  return "$status"
}
