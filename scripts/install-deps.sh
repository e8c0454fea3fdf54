#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# This is the only place that lists them. Idempotent: does nothing when all are there.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ccache
  # Qt 6 and the libraries the application links
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-svg-dev qt6-qpa-plugins
  libqt6svg6 qcoro-qt6-dev qtkeychain-qt6-dev
  nlohmann-json3-dev zlib1g-dev libqrcodegencpp-dev librlottie-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  # Markdown readers (the CommonMark reference, its GitHub-flavoured build and
  # markdown-it), to read the Markdown exports as their readers do
  cmark cmark-gfm python3-markdown-it
  clang libclang-rt-14-dev
  # fonts shipped with the module
  fonts-noto-core fonts-noto-extra fonts-noto-color-emoji fonts-material-design-icons-iconfont
  # running the window for real (driven by xdotool, screenshots by imagemagick),
  # and the Windows runner under wine
  xvfb xauth xdotool imagemagick mingw-w64 wine wine64
  # reading the running window's accessibility tree as a screen reader does
  at-spi2-core python3-pyatspi
  # the window journey's loopback network of its own (unshare is util-linux's)
  util-linux iproute2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
