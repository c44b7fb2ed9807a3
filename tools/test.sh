#!/usr/bin/env bash
# Builds everything and runs every test. Usage: tools/test.sh [preset]   (default | sanitize | tsan)
# Where there is no display it starts a virtual one (Xvfb) for the window's tests, and stops it at the end.
# PANIPURI_WERROR=ON (as CI sets it) turns compiler warnings into errors.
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
tools/deps.sh test
# The browser's tests run with the default preset: the web build's packages are installed as the others.
if [[ "$preset" == default ]]; then web/deps.sh; fi

if [[ -z "${DISPLAY:-}" ]]; then
  # The first display number free on this machine.
  n=99
  while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    [[ -e /tmp/.X11-unix/X$n ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
  done
  export DISPLAY=":$n"
fi

cmake --preset "$preset" -DPANIPURI_WERROR="${PANIPURI_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset"
# A test that drives a real display (xdotool clicks on the window) may miss a click on a loaded machine: a
# failing test gets one more try, and its first failure still shows in the log.
ctest --preset "$preset" --no-tests=error --repeat until-pass:2
# The browser's tests: the game built for the browser, played in headless Chromium.
if [[ "$preset" == default ]]; then tools/web_test.sh; fi
