#!/usr/bin/env bash
# The report pages' browser tests: the built pages in headless chromium,
# driven by playwright-core (the one web/tests installs), against a fixture
# server and, when it is built, against talo-class itself.  Exits 77 (a
# skipped test to ctest) when chromium, node or playwright-core is missing;
# tools/setup-web.sh installs them.
#
#   server/report/tests/run.sh REPORT_DIR [TALO_CLASS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
report=$(cd "$1" && pwd)
server=${2:-}

missing=()
chromium=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$chromium" ] || missing+=(chromium)
command -v node >/dev/null || missing+=(node)
playwright="$root/web/tests/node_modules/playwright-core/index.mjs"
[ -f "$playwright" ] || missing+=(playwright-core)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the report's browser tests need ${missing[*]} (install them with tools/setup-web.sh)"
  exit 77
fi

cd "$here"
CHROMIUM=$chromium PLAYWRIGHT_CORE=$playwright TALO_REPORT_DIR=$report TALO_CLASS_EXE=$server \
  exec node --test --test-reporter=tap report.test.js
