#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need, skipping those
# already present. Sourced by ./play and ./test; works as root or through sudo.
set -euo pipefail

SUGARFALL_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libtweeny-dev
  libfontconfig-dev fonts-dejavu-core fonts-noto-cjk fonts-thai-tlwg fonts-comfortaa
  googletest libgtest-dev libgmock-dev libbenchmark-dev
)

sugarfall_install_deps() {
  local missing=() p
  for p in "${SUGARFALL_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  ((${#missing[@]})) || return 0

  local sudo=""
  if [[ $(id -u) != 0 ]]; then
    if command -v sudo >/dev/null; then sudo=sudo; else
      echo "sugarfall: these packages are missing and there is no sudo to install them: ${missing[*]}" >&2
      exit 1
    fi
  fi
  echo "sugarfall: installing ${missing[*]}" >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null || true
  if ! $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
    for p in "${missing[@]}"; do
      if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        echo "sugarfall: could not install the package '$p' (apt-get failed); install it by hand and run again" >&2
      fi
    done
    exit 1
  fi
}
