#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# when they are missing.
#
#   tools/setup.sh         everything: building, running and testing
#   tools/setup.sh --run   only what building and running the program need
set -euo pipefail

# Building and running the program, its modules and tools.
run_packages=(
  build-essential cmake pkg-config
  libfribidi-dev libpng-dev libsdl2-dev libncurses-dev
  unifont fonts-noto-core
  libboost-dev nlohmann-json3-dev libsqlite3-dev libsodium-dev libpq-dev
)
# The tests, the checks and the sanitizer and fuzz builds.
test_packages=(
  clang libclang-rt-14-dev clang-tidy clang-format cppcheck
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils imagemagick tmux openbox xdotool x11-xkb-utils xkb-data
  dpkg-dev desktop-file-utils appstream man-db
  postgresql iproute2 python3
)

case "${1-}" in
  "") packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  --run) packages=("${run_packages[@]}") ;;
  *) echo "usage: $0 [--run]" >&2; exit 2 ;;
esac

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
