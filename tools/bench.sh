#!/usr/bin/env bash
# The game's performance figures on this machine (README, "Performance"): builds the release preset and
# prints the frame benchmarks, the window against raw SDL, the headless autoplay's speed, start-up, shared
# libraries loaded and peak memory. The window figures need a display: DISPLAY, or Xvfb on :97 started
# (and stopped) here when it is installed.
#
#   tools/bench.sh            everything
#   tools/bench.sh frames     the frame benchmarks alone
set -euo pipefail
# Builds run at most 6 jobs at once unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise (CONTRIBUTING.md).
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
bin=build/release
game=$bin/desktop/panipuri
what=${1:-all}

echo "== frames (Google Benchmark, release) =="
$bin/bench/frame_bench --benchmark_min_time=0.5 2>/dev/null | grep -E "^(BM_|Benchmark|-)"
[ "$what" = frames ] && exit 0

now() { date +%s%N; }
# The best of three wall times of a command, in seconds.
best() {
    local best=
    for _ in 1 2 3; do
        local t0 t1
        t0=$(now)
        "$@" >/dev/null 2>&1
        t1=$(now)
        local s=$(( t1 - t0 ))
        if [ -z "$best" ] || [ "$s" -lt "$best" ]; then best=$s; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "== headless autoplay (no Java VM) =="
length=$($game --headless --autoplay --no-jvm | sed -n 's/.*"time":\([0-9.]*\).*/\1/p')
wall=$(best "$game" --headless --autoplay --no-jvm --trace "$tmp/trace.jsonl")
awk -v g="$length" -v w="$wall" 'BEGIN { printf "trace on:             %.0f game s in %.3f s: %.0fx real time\n", g, w, g / w }'
shots=()
for t in $(seq 3 3 "${length%.*}"); do shots+=(--screenshot "$t:$tmp/shot$t.png"); done
wall=$(best "$game" --headless --autoplay --no-jvm "${shots[@]}")
awk -v g="$length" -v w="$wall" -v n="${#shots[@]}" 'BEGIN { printf "screenshot every 3 s: %.0f game s in %.3f s: %.0fx real time (%d shots)\n", g, w, g / w, n / 2 }'
/usr/bin/time -f "%M" -o "$tmp/rss" "$game" --headless --autoplay --no-jvm "${shots[@]}" >/dev/null 2>&1
echo "peak RSS with the screenshots: $(( $(tail -1 "$tmp/rss") / 1024 )) MB"
/usr/bin/time -f "%M" -o "$tmp/rss" "$game" --headless --autoplay --no-jvm --trace "$tmp/trace.jsonl" >/dev/null 2>&1
echo "peak RSS with the trace: $(( $(tail -1 "$tmp/rss") / 1024 )) MB"
# The default run: the Java VM with the stand-in activity, when a JDK is there.
/usr/bin/time -f "%M" -o "$tmp/rss" "$game" --headless --autoplay --trace "$tmp/trace.jsonl" >/dev/null 2>&1
echo "peak RSS with the trace and the Java VM: $(( $(tail -1 "$tmp/rss") / 1024 )) MB"

echo "== start-up to the first frame, headless, no Java VM =="
wall=$(best "$game" --headless --no-jvm --seconds 0.0167)
echo "one frame: $(awk -v w="$wall" 'BEGIN { printf "%.1f", w * 1000 }') ms (process start to exit)"
libs=$(LD_DEBUG=files "$game" --headless --no-jvm --seconds 0.0167 2>&1 >/dev/null | grep -c "calling init")
sent=$(LD_DEBUG=files "$game" --headless --no-jvm --seconds 0.0167 --probe-url http://127.0.0.1:9/ 2>&1 >/dev/null |
    grep -c "calling init")
/usr/bin/time -f "%M" -o "$tmp/rss" "$game" --headless --no-jvm --seconds 0.0167 >/dev/null 2>&1
echo "peak RSS of a one-frame run: $(awk -v k="$(tail -1 "$tmp/rss")" 'BEGIN { printf "%.1f", k / 1024 }') MB"
# The program links what every run needs; the HTTP worker opens libcurl (and its TLS stack) with the first
# request sent, which a headless run without --probe-url never sends.
echo "shared libraries the program links: $(ldd "$game" | grep -c "=>")"
echo "shared libraries loaded over a one-frame run: $libs (with a request sent: $sent)"
echo "symbols the game library exports: $(nm -D --defined-only $bin/libpanipuri_game.so | wc -l)"

echo "== window: main-thread CPU a frame, 500 sprites, against raw SDL =="
xvfb=
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=:97
    sleep 1
fi
if [ -n "${DISPLAY:-}" ]; then
    raw=$($bin/bench/window_bench raw 600 | awk '{print $2}')
    ours=$($bin/bench/window_bench game 600 | awk '{print $2}')
    awk -v r="$raw" -v g="$ours" 'BEGIN { printf "raw SDL %.0f us, game %.0f us: %.2fx\n", r, g, g / r }'
else
    echo "no display: skipped"
fi
if [ -n "$xvfb" ]; then kill "$xvfb"; fi
