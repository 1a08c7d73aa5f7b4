#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# when they are missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev clang-tidy cppcheck
  libfribidi-dev libpng-dev libsdl2-dev libncurses-dev
  unifont fonts-noto-core
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils imagemagick tmux openbox
  dpkg-dev desktop-file-utils appstream man-db
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
