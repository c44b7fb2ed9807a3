#!/usr/bin/env bash
# Builds everything and runs every test. Usage: tools/test.sh [preset]   (default | sanitize | tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
tools/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
