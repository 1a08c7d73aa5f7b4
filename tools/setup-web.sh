#!/usr/bin/env bash
# Installs what the browser build and its tests need, when it is missing:
# Debian's emscripten (with its prebuilt library cache, so it builds
# offline) and chromium, and the npm packages of web/tests (playwright-core,
# which drives the chromium installed here; it downloads no browser).  The
# report pages' tests (server/report/tests) use the same two.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(emscripten chromium nodejs npm python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A node from another source may already provide node and npm.
if command -v node >/dev/null && command -v npm >/dev/null; then
  kept=()
  for p in "${missing[@]}"; do
    [ "$p" = nodejs ] || [ "$p" = npm ] || kept+=("$p")
  done
  missing=("${kept[@]}")
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# playwright-core only: the full playwright package would fetch browsers.
if [ ! -d "$here/web/tests/node_modules/playwright-core" ]; then
  (cd "$here/web/tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
