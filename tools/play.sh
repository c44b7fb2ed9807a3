#!/usr/bin/env bash
# Builds the game and plays it: in a window where there is a display (the player plays), otherwise the
# headless autoplay, with a screenshot every 3 s and the trace in ./screenshots.
#   tools/play.sh [options...]   the options go to the program (see: build/default/desktop/panipuri --help)
set -euo pipefail
# Builds run at most 6 jobs at once unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise (CONTRIBUTING.md).
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
root="$(cd "$(dirname "$0")/.." && pwd)"
(
  cd "$root"
  tools/deps.sh play
  cmake --preset default >/dev/null
  cmake --build --preset default --target panipuri
)
bin="$root/build/default/desktop/panipuri"

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  # The program says "no display" and exits 2, before anything runs, when the window does not open.
  errors="$(mktemp)"
  trap 'rm -f "$errors"' EXIT
  status=0
  "$bin" "$@" 2> >(tee "$errors" >&2) || status=$?
  wait
  if ! { [[ $status == 2 ]] && grep -q "no display" "$errors"; }; then
    exit "$status"
  fi
  echo "No window here: playing the autoplay headless instead." >&2
fi

out="$PWD/screenshots"
mkdir -p "$out"
shots=()
# The autoplay quits at 279 s.
for ((t = 1; t <= 277; t += 3)); do
  shots+=(--screenshot "$(printf '%d:%s/%03d.png' "$t" "$out" "$t")")
done
"$bin" --headless --autoplay --trace "$out/trace.jsonl" "${shots[@]}" "$@"
echo "Screenshots: $out/*.png (one every 3 s of game time); trace: $out/trace.jsonl"
