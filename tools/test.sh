#!/usr/bin/env bash
# Builds everything and runs every test. Usage: tools/test.sh [preset [ctest options...]]
#   preset: default | sanitize | tsan; ctest options pick some tests (-L display: the window's alone).
# The window's tests run on a virtual display of their own (Xvfb, started here and stopped at the end),
# never on the user's: they move its mouse and take its focus. PANIPURI_WINDOW_MANAGER=openbox runs a
# window manager on it (CI runs the window's tests with and without one).
# PANIPURI_WERROR=ON (as CI sets it) turns compiler warnings into errors.
set -euo pipefail
# Builds run at most 6 jobs at once unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise (CONTRIBUTING.md).
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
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

# A display number of its own: Xvfb takes the first free one and says which (no race with another run
# starting at the same time).
display_file="$(mktemp)"
Xvfb -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp >"$display_file" 2>/dev/null &
xvfb_pid=$!
wm_pid=""
stop_display() {
  [[ -z "$wm_pid" ]] || kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$display_file"
}
trap stop_display EXIT
n=""
for _ in $(seq 100); do
  n="$(tr -dc 0-9 <"$display_file")"
  [[ -n "$n" ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[[ -n "$n" ]] || { echo "Xvfb did not start in 10 s" >&2; exit 1; }
export DISPLAY=":$n"
unset WAYLAND_DISPLAY
if [[ -n "${PANIPURI_WINDOW_MANAGER:-}" ]]; then
  "$PANIPURI_WINDOW_MANAGER" >/dev/null 2>&1 &
  wm_pid=$!
  # Running once it has claimed the screen (the window manager's check window on the root).
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    kill -0 "$wm_pid" 2>/dev/null || { echo "$PANIPURI_WINDOW_MANAGER did not start" >&2; exit 1; }
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
    { echo "$PANIPURI_WINDOW_MANAGER did not start in 10 s" >&2; exit 1; }
fi

cmake --preset "$preset" -DPANIPURI_WERROR="${PANIPURI_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset"
# No test is tried twice: a test that fails once is a fault to mend.
ctest --preset "$preset" --no-tests=error "$@"
# The browser's tests (the game built for the browser, played in headless Chromium), in a run of the whole
# suite.
if [[ "$preset" == default && $# == 0 ]]; then tools/web_test.sh; fi
