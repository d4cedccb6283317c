#!/usr/bin/env bash
# The Debian packages the scripts need, installed when missing; works as root or through sudo.
# Sourced by ./play (build and run), ./test (and the tests) and bench/run (and the benchmarks).
set -euo pipefail

# Building the game and running it: compilers, the libraries and the fonts it looks up.
SUGARFALL_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libtweeny-dev
  libfontconfig-dev fonts-dejavu-core fonts-noto-cjk fonts-thai-tlwg fonts-comfortaa
)
# The tests, including the package test: GoogleTest, the validators of the menu entry and the
# software-centre listing, and what cpack -G DEB runs (dpkg-shlibdeps, file).
SUGARFALL_TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev clang-format
  desktop-file-utils appstream dpkg-dev file
)
SUGARFALL_BENCH_PACKAGES=(libbenchmark-dev xvfb time)
# The leaderboard server (server/): its HTTP and PostgreSQL libraries, and the PostgreSQL its
# tests and ./server/run start in a folder of their own.
SUGARFALL_SERVER_PACKAGES=(libcpp-httplib-dev libpqxx-dev postgresql)

# The browser build (./web): the compiler, fontconfig's generator, the font cutter, apt's
# source unpacker, the icons' renderer and the browser the smoke test drives.
SUGARFALL_WEB_PACKAGES=(emscripten gperf fonttools fontconfig dpkg-dev chromium nodejs librsvg2-bin)

sugarfall_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Installs the build packages and any named on the command line that are missing. Apt's own
# output shows its progress (downloads can be large: the CJK fonts are about 60 MB).
sugarfall_install_deps() {
  local missing=() p
  for p in "${SUGARFALL_PACKAGES[@]}" "$@"; do
    sugarfall_installed "$p" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0

  local sudo=""
  if [[ $(id -u) != 0 ]]; then
    if command -v sudo >/dev/null; then sudo=sudo; else
      echo "sugarfall: these packages are missing and there is no sudo to install them: ${missing[*]}" >&2
      exit 1
    fi
  fi
  local apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get)
  echo "sugarfall: installing ${missing[*]}" >&2
  echo "sugarfall: apt-get update" >&2
  local updated=1
  if ! "${apt[@]}" update >&2; then
    updated=0
    echo "sugarfall: apt-get update failed (above); trying with the package lists already here" >&2
  fi
  if ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >&2; then
    for p in "${missing[@]}"; do
      sugarfall_installed "$p" ||
        echo "sugarfall: could not install the package '$p' (apt-get failed)" >&2
    done
    ((updated)) || echo "sugarfall: the package lists may be stale: apt-get update failed" >&2
    echo "sugarfall: install them by hand and run again" >&2
    exit 1
  fi
}
