#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velmora need.
# Only packages that are missing are installed, so a second run costs a few
# dpkg queries and nothing else. `install-deps.sh sanitize` adds what the
# sanitizer build (`make test-asan`, `make fuzz`, `make leak-check`) needs:
# clang and its sanitizer and libFuzzer runtimes, which the other targets do
# not;
# `install-deps.sh bench` adds what `make bench-side` times Velmora against
# (vsd2text, Debian's converter of Visio drawings to text).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libdeflate-dev libxlsxwriter-dev
  fonts-liberation
  xvfb xauth xdotool x11-apps libx11-dev libxfixes-dev
  desktop-file-utils shared-mime-info
  recollcmd
  dpkg-dev lintian appstream
)
if [ "${1:-}" = sanitize ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
if [ "${1:-}" = bench ]; then
  packages+=(libvisio-tools)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
