#!/usr/bin/env bash
# The Debian packages the scripts need, installed when missing; works as root or through sudo.
# Sourced by ./play (build and run), ./test (and the tests) and bench/run (and the benchmarks).
set -euo pipefail

# Building the game and running it: compilers, the libraries and the fonts it looks up.
SUGARFALL_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libtweeny-dev
  libfontconfig-dev libcpp-httplib-dev libicu-dev fonts-dejavu-core fonts-noto-cjk fonts-thai-tlwg
  fonts-comfortaa
)
# The tests, including the package test: GoogleTest, the validators of the menu entry and the
# software-centre listing, what cpack -G DEB runs (dpkg-shlibdeps, file), the package's
# checker (lintian), and Unicode's own line and character break tests (unicode-data's
# LineBreakTest.txt, GraphemeBreakTest.txt).
SUGARFALL_TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev clang-format
  desktop-file-utils appstream dpkg-dev file lintian unicode-data
)
SUGARFALL_BENCH_PACKAGES=(libbenchmark-dev xvfb time)
# The leaderboard server (server/): its HTTP and PostgreSQL libraries, and the PostgreSQL its
# tests and ./server/run start in a folder of their own.
SUGARFALL_SERVER_PACKAGES=(libcpp-httplib-dev libpqxx-dev postgresql)

# The browser build (./web): the compiler, fontconfig's generator, the font cutter, apt's
# source unpacker, ICU's data packager (icupkg, genccode), the icons' renderer, the browser
# source unpacker, ICU's data packager (icupkg, genccode), the icons' renderer, the browser
# the smoke test drives, what installs its one node package (Debian's nodejs only suggests
# npm, and the scripts install without recommends) and Unicode's break tests it runs in the
# browser (unicode-data).
SUGARFALL_WEB_PACKAGES=(emscripten gperf fonttools fontconfig dpkg-dev icu-devtools chromium nodejs npm
  librsvg2-bin unicode-data)

# Installed, or provided by an installed package (NodeSource's nodejs provides npm, and
# conflicts with Debian's).
sugarfall_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return 0
  local provided
  provided=$(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
    sed -n 's/^ii *|//p' | tr ',' '\n' | sed 's/^ *//; s/ .*//')
  grep -qxF "$1" <<<"$provided"
}

# Installs the build packages and any named on the command line that are missing. Apt's own
# output shows its progress (downloads can be large: the CJK fonts are about 60 MB). When
# another package manager holds dpkg's lock, apt waits for it (and says so), up to
# SUGARFALL_APT_LOCK_WAIT seconds (ten minutes by default).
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
      echo "sugarfall: run this script again as root, or install them as root with:" >&2
      echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
  fi
  local wait=${SUGARFALL_APT_LOCK_WAIT:-600}
  local apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$wait")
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
    echo "sugarfall: (if apt could not get dpkg's lock, another package manager held it for" \
      "longer than ${wait} s; SUGARFALL_APT_LOCK_WAIT sets how long to wait)" >&2
    ((updated)) || echo "sugarfall: the package lists may be stale: apt-get update failed" >&2
    echo "sugarfall: install them by hand and run again" >&2
    exit 1
  fi
}
