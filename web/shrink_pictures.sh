#!/usr/bin/env bash
# Copies the asset pack SRC into DST with every PNG recompressed losslessly by zopflipng (the same pixels in
# fewer bytes; a palette where the picture's colours fit one exactly). A picture already shrunk from the
# same file is left as it is, so a rebuild shrinks only what changed. Usage: web/shrink_pictures.sh SRC DST
set -euo pipefail
src="$1"
dst="$2"
command -v zopflipng >/dev/null || { echo "zopflipng is missing: run web/deps.sh" >&2; exit 1; }
mkdir -p "$dst"
# What is no longer in the pack goes.
(cd "$dst" && find . -type f) | while read -r f; do [[ -e "$src/$f" ]] || rm -f "$dst/$f"; done
(cd "$src" && find . -type d) | while read -r d; do mkdir -p "$dst/$d"; done
(cd "$src" && find . -type f ! -name '*.png') | while read -r f; do
  [[ "$dst/$f" -nt "$src/$f" ]] || cp -p "$src/$f" "$dst/$f"
done
shrink() {
  local from="$1" to="$2"
  [[ "$to" -nt "$from" ]] && return 0
  zopflipng -y "$from" "$to.part" >/dev/null
  # zopflipng keeps the original when it cannot do better.
  if [[ $(stat -c %s "$to.part") -ge $(stat -c %s "$from") ]]; then cp "$from" "$to.part"; fi
  mv "$to.part" "$to"
}
export -f shrink
(cd "$src" && find . -type f -name '*.png' -print0) |
  xargs -0 -P "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" -I{} bash -c 'shrink "$1/{}" "$2/{}"' _ "$src" "$dst"
