#!/usr/bin/env bash
# Builds everything and runs every test. Usage: tools/test.sh [preset]   (default | sanitize | tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
if [ "$preset" = sanitize ]; then
  # Leaks of the system libraries a window run loads are not the game's (tests/lsan.supp says which).
  case "${LSAN_OPTIONS:-}" in
    *suppressions=*) ;;
    *) export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" ;;
  esac
fi
tools/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
