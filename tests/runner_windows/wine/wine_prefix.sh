#!/bin/sh
# setup: make the wine prefix once (wineboot of a fresh prefix takes a while)
# and keep its server running for the cases; stop: end that server.
#
# Wine's server and its helper processes outlive this script; their output
# goes to a log file, never to CTest's pipes, or CTest would wait for them.
set -eu
: "${WINEPREFIX:?}"
log="$WINEPREFIX.log"
case "${1:-}" in
setup)
  if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: run scripts/windows-tests.sh, which starts Xvfb" >&2
    exit 1
  fi
  : >"$log"
  if ! {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot --init
    fi
    # A server of its own that stays until "stop", so no case pays for the
    # server's and the desktops' start-up again.
    wineserver --kill || true
    wineserver --persistent
  } </dev/null >>"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
  ;;
stop)
  wineserver --kill </dev/null >>"$log" 2>&1 || true
  ;;
*)
  echo "usage: $0 setup|stop" >&2
  exit 2
  ;;
esac
