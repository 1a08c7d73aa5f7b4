#!/usr/bin/env bash
# The browser tests as one step: build the page against a native build,
# then run the Playwright tests in headless chromium and the Firefox ones
# (firefox.test.js) where firefox-esr is installed.  Exits 77 (a skipped
# test to ctest) when chromium, node, emscripten or playwright-core is not
# installed; tools/setup-web.sh installs them.
#
#   web/tests/run.sh NATIVE_BUILD_DIR WEB_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)

missing=()
chromium=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$chromium" ] || missing+=(chromium)
command -v node >/dev/null || missing+=(node)
command -v em++ >/dev/null || missing+=(emscripten)
[ -d "$here/node_modules/playwright-core" ] || missing+=(playwright-core)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the browser tests need ${missing[*]} (install them with tools/setup-web.sh)"
  exit 77
fi

"$here/../build.sh" --host "$host" --out "$out" >"$out/build.log" 2>&1 || {
  cat "$out/build.log"
  echo "the page did not build"
  exit 1
}
cd "$here"
# Firefox as well where it is installed (Debian's firefox-esr, driven over
# WebDriver BiDi by puppeteer-core).
tests=(web.test.js)
firefox=${FIREFOX:-$(command -v firefox-esr || true)}
if [ -n "$firefox" ] && [ -d "$here/node_modules/puppeteer-core" ]; then
  tests+=(firefox.test.js)
else
  echo "SKIPPED in Firefox: the browser tests need firefox-esr and puppeteer-core (tools/setup-web.sh installs them); Chromium only"
fi
CHROMIUM=$chromium FIREFOX=$firefox TALO_WEB_SITE="$out/site" TALO_HEADLESS_EXE="$host/out/TALO.EXE" \
  exec node --test --test-concurrency=1 --test-reporter=tap "${tests[@]}"
