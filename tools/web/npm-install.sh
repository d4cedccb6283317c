#!/usr/bin/env bash
# Installs the smoke test's one npm package (puppeteer-core, which brings no browser of its
# own) into tools/web/node_modules when it is missing.
set -euo pipefail
cd "$(dirname "$0")"
if [[ ! -d node_modules/puppeteer-core ]]; then
  command -v npm >/dev/null || { echo "web: npm is needed for the smoke test" >&2; exit 1; }
  npm install --no-audit --no-fund --no-package-lock --loglevel=error >/dev/null
fi
