#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build and test, only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libgl-dev
  libcli11-dev nlohmann-json3-dev libboost-dev
  libzip-dev libexpat1-dev libfreexl-dev
  libhwy-dev
  help2man man-db groff-base
  dpkg-dev desktop-file-utils appstream xdg-utils shared-mime-info
  libssl-dev
  chromium poppler-utils python3 python3-mpmath
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing and installing them needs root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
