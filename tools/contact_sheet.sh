#!/usr/bin/env bash
# Makes the contact sheet of the game: plays the autoplay headless, takes a screenshot of every screen and
# stage with the program's own --screenshot, and tiles them into one PNG.
#   tools/contact_sheet.sh [OUT.png]     (default: docs/contact_sheet.png)
set -euo pipefail
# Builds run at most 6 jobs at once unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise (CONTRIBUTING.md).
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/contact_sheet.png}"
(
  cd "$root"
  tools/deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target panipuri contact_sheet
)
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
# Moments of the autoplay: loading, title, language, hub, shopping, cutting, cooking (dough, rolling,
# frying) and serving.
times=(5 12 16 18 22 30 40 55 70 100 130 160 190 215 240 255 265 277)
args=()
for t in "${times[@]}"; do
  args+=(--screenshot "$(printf '%d:%s/%03d.png' "$t" "$shots" "$t")")
done
"$root/build/default/desktop/panipuri" --headless --autoplay "${args[@]}" >/dev/null
mkdir -p "$(dirname "$out")"
"$root/build/default/tools/contact_sheet" "$out" 6 320 "$shots"/*.png
echo "Contact sheet: $out"
