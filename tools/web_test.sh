#!/usr/bin/env bash
# Builds the game natively and for the browser, then plays it in headless Chromium (tests/web).
# Usage: tools/web_test.sh [--if-available]   (--if-available: skip, saying so, when emscripten or
# chromium is not installed, instead of installing them)
set -euo pipefail
# Builds run at most 6 jobs at once unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise (CONTRIBUTING.md).
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--if-available" ]]; then
  if ! command -v emcc >/dev/null || ! command -v chromium >/dev/null || ! command -v node >/dev/null; then
    echo "web tests skipped: emscripten, chromium or node is not installed (web/deps.sh installs them)"
    exit 0
  fi
fi
tools/deps.sh
web/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
cmake --preset web >/dev/null
cmake --build --preset web
cd tests/web
node --test --test-concurrency=1 browser.test.mjs
