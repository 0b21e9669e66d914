#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run the programs.
#   setup.sh [PACKAGE...]   more packages to install with them (scripts/bench.sh names its own)
set -euo pipefail
# The faces the forms are shown in come from the packages of packaging/font_packages.txt, which the
# Debian package depends on too.
mapfile -t fonts < <(grep '^[a-z0-9]' "$(dirname "$0")/../packaging/font_packages.txt")
packages=(build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev
          libbenchmark-dev qt6-base-dev libgl-dev socat "${fonts[@]}" xvfb xauth)
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
