#!/usr/bin/env bash
# Installs what the browser build and its tests need, when it is missing:
# Debian's emscripten (with its prebuilt library cache, so it builds
# offline), chromium and firefox-esr, and the npm packages of web/tests
# (playwright-core and puppeteer-core, which drive the browsers installed
# here; they download none).  The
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

# Firefox for the same tests, where the machine's archive has it; the tests
# say they skip it otherwise.
if ! dpkg-query -W -f='${Status}' firefox-esr 2>/dev/null | grep -q "install ok installed"; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends firefox-esr ||
    echo "firefox-esr could not be installed: the browser tests run in Chromium only"
fi

# playwright-core and puppeteer-core only: the full packages would fetch
# browsers.
if [ ! -d "$here/web/tests/node_modules/playwright-core" ] || [ ! -d "$here/web/tests/node_modules/puppeteer-core" ]; then
  (cd "$here/web/tests" &&
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
