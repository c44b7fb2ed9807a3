#!/usr/bin/env bash
# Builds the game natively and for the browser, then plays it in headless Chromium (tests/web). It
# installs what it needs first (tools/deps.sh, web/deps.sh), so no browser test is ever skipped.
# Usage: tools/web_test.sh
set -euo pipefail
# Builds run at most 6 jobs at once unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise (CONTRIBUTING.md).
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
cd "$(dirname "$0")/.."
tools/deps.sh
web/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
cmake --preset web >/dev/null
cmake --build --preset web
cd tests/web
# One file: its tests run one after the other (node --test runs a file's tests in order).
node --test browser.test.mjs
