#!/usr/bin/env bash
# Renders the README's screenshots into docs/screenshots/ with the gallery
# (offscreen, on its fixture store and an in-process team server), so that
# they can be made again whenever the screens change.
#
#   bash scripts/screenshots.sh
#
# Uses the build folder of scripts/test.sh (QM_BUILD_DIR overrides it) and
# builds only the gallery there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_BUILD_DIR:-$root/build}"
shots="$root/docs/screenshots"

if [ ! -f "$build/build.ninja" ]; then
  echo "screenshots: no build in $build; run bash scripts/test.sh first (or set QM_BUILD_DIR)" >&2
  exit 1
fi
export CCACHE_BASEDIR="$root"
ninja -C "$build" gallery

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Each: the file in docs/screenshots, the gallery location, the picture of it
# to keep (the size class and theme).
screens=(
  "home.png|/|compact-light"
  "team-lobby.png|team-lobby@host:/team/lobby/{room}|compact-dark"
)
locations=()
for screen in "${screens[@]}"; do
  IFS='|' read -r _ location _ <<<"$screen"
  locations+=("$location")
done
"$build/tools/gallery/gallery" "$work" "${locations[@]}"

mkdir -p "$shots"
for screen in "${screens[@]}"; do
  IFS='|' read -r file location picture <<<"$screen"
  # The gallery's file name of a location: runs of other characters become "-".
  stem="$(printf '%s' "$location" | sed -E 's/[^A-Za-z0-9@_]+/-/g; s/^-+|-+$//g')"
  cp "$work/${stem:-home}-$picture.png" "$shots/$file"
  echo "screenshots: $shots/$file"
done
