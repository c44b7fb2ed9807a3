#!/usr/bin/env bash
# Builds the game and plays it: in a window where there is a display, otherwise the headless autoplay
# with its screenshots in ./screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target panipuri
bin=build/default/desktop/panipuri
if [[ -n "${DISPLAY:-}" ]] && "$bin" --help | grep -q -- "--autoplay"; then
  exec "$bin" "$@"
fi
mkdir -p screenshots
exec "$bin" --headless --autoplay --trace screenshots/trace.jsonl "$@"
