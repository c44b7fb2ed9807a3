#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over every source of the default build.
#   tools/tidy.sh [files...]   (default: every .cpp in compile_commands.json of build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh test
[[ -f build/default/compile_commands.json ]] || cmake --preset default >/dev/null
# The generated Java and test-discovery sources are not ours to check; the build folder's own are left out.
mapfile -t files < <(if (($#)); then printf '%s\n' "$@"; else
  grep -o '"file": *"[^"]*\.cpp"' build/default/compile_commands.json | sed 's/.*"\([^"]*\)"$/\1/' |
    grep -v '/build/' | sort -u; fi)
echo "clang-tidy: ${#files[@]} files" >&2
printf '%s\n' "${files[@]}" | xargs -P 6 -n 8 clang-tidy -p build/default --quiet 2>/dev/null
