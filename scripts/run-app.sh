#!/usr/bin/env bash
# Installs what is missing, builds the runner, the application module and the
# development team server, and starts Vesk.
#
#   bash scripts/run-app.sh [--no-team-server] [ARGUMENT...]
#
# When the app's team server is the default address (127.0.0.1:8080) and
# nothing answers there, the development server is started on 127.0.0.1 for
# as long as the app runs; --no-team-server leaves it out. The other arguments
# go to the app. QUILLMERE_DATA_DIR=FOLDER runs the app on a data folder of its
# own (a second player on the same machine).
# Says what it is doing at each step: a first start installs packages and builds
# everything, which takes a while.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_BUILD_DIR:-$root/build-release}"

say() { printf 'run-app: %s\n' "$*" >&2; }

team_server=yes
app_arguments=()
for argument in "$@"; do
  if [ "$argument" = --no-team-server ]; then
    team_server=no
  else
    app_arguments+=("$argument")
  fi
done

say "checking the packages the app needs (installing any that are missing)..."
bash "$root/scripts/install-deps.sh"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Paths below the checkout are hashed relative to it, so a clone in another
# folder reuses what this one compiled.
export CCACHE_BASEDIR="$root"
first=no
if [ ! -f "$build/build.ninja" ]; then
  first=yes
  say "first start: configuring a release build in $build..."
else
  say "configuring $build..."
fi
# clang, which install-deps.sh installs and the tests are built with, whatever
# the system's default compiler is.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 \
  -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null

targets=(Vesk app)
[ "$team_server" = yes ] && targets+=(quillmere-devserver)
if [ "$first" = yes ]; then
  say "first build of the runner, the application module and the team server: this takes several minutes; progress below..."
else
  say "building what changed..."
fi
# The status shows the steps done, of how many, and the share.
NINJA_STATUS='[%f/%t %p] ' ninja -C "$build" "${targets[@]}"

source "$root/scripts/team-server.sh"
app=("$build/bin/Vesk" ${app_arguments[@]+"${app_arguments[@]}"})
if [ "$team_server" = no ]; then
  say "no team server started (--no-team-server): team mode needs one at $(team_server_url "$build")."
  say "starting Vesk."
  exec "${app[@]}"
fi
say "starting Vesk."
team_server_with_app "$build" "$build/bin/quillmere-devserver" "${app[@]}"
