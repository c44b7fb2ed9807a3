#!/usr/bin/env bash
# Builds the game for the browser and serves it on 127.0.0.1. Usage: tools/web.sh [--build-only] [PORT]
# The native build comes first (the asset pack's picture tool is a native program), then the web preset;
# the page is build/web/web/index.html.
set -euo pipefail
# Builds run at most 6 jobs at once unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise (CONTRIBUTING.md).
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
cd "$(dirname "$0")/.."
build_only=0
if [[ "${1:-}" == "--build-only" ]]; then
  build_only=1
  shift
fi
port="${1:-8642}"
tools/deps.sh
web/deps.sh --no-browser
cmake --preset default >/dev/null
cmake --build --preset default --target panipuri_assets
cmake --preset web >/dev/null
cmake --build --preset web
((build_only)) && exit 0
echo "panipuri is served at http://127.0.0.1:$port/ (Ctrl-C stops it)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/web
