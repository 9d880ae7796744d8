#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Twinsift needs.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins
  qt6-svg-dev
  libsodium-dev nettle-dev libxxhash-dev libsqlite3-dev liburing-dev
  libgtest-dev libgmock-dev
  fonts-liberation fonts-dejavu-core tzdata
  xvfb xauth
  btrfs-progs
  libfuse3-dev fuse3
  lintian appstream xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
