#!/usr/bin/env bash
# The game's performance figures on this machine (README, "Performance"): builds the release preset and
# prints the frame benchmarks (and the frame's growth per sprite, 100,000 sprites against 1,000), the
# screenshot run against zlib deflating the same bytes alone, the window against raw SDL (500 sprites, and
# the autoplay's own frames), a still screen's CPU, the headless autoplay's speed, start-up, shared
# libraries loaded and peak memory; each pair with its ratio, in one run. The window figures need a
# display: DISPLAY, or Xvfb on :97 started (and stopped) here when it is installed.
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

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "== frames (Google Benchmark, release) =="
# The growth benchmarks end with a sprite's cost at 100,000 sprites against 1,000 (1.00x: linear).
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

echo "== headless autoplay (no Java VM) =="
length=$($game --headless --autoplay --no-jvm | sed -n 's/.*"time":\([0-9.]*\).*/\1/p')
wall=$(best "$game" --headless --autoplay --no-jvm --trace "$tmp/trace.jsonl")
awk -v g="$length" -v w="$wall" 'BEGIN { printf "trace on:             %.0f game s in %.3f s: %.0fx real time\n", g, w, g / w }'
shots=()
for t in $(seq 0 3 "${length%.*}"); do shots+=(--screenshot "$t:$tmp/shot$t.png"); done
wall=$(best "$game" --headless --autoplay --no-jvm "${shots[@]}")
awk -v g="$length" -v w="$wall" -v n="${#shots[@]}" 'BEGIN { printf "screenshot every 3 s: %.0f game s in %.3f s: %.0fx real time (%d shots)\n", g, w, g / w, n / 2 }'
/usr/bin/time -f "%M" -o "$tmp/rss" "$game" --headless --autoplay --no-jvm "${shots[@]}" >/dev/null 2>&1
echo "peak RSS with the screenshots: $(( $(tail -1 "$tmp/rss") / 1024 )) MB"
/usr/bin/time -f "%M" -o "$tmp/rss" "$game" --headless --autoplay --no-jvm --trace "$tmp/trace.jsonl" >/dev/null 2>&1
echo "peak RSS with the trace: $(( $(tail -1 "$tmp/rss") / 1024 )) MB"
# The default run: the Java VM with the stand-in activity, when a JDK is there.
/usr/bin/time -f "%M" -o "$tmp/rss" "$game" --headless --autoplay --trace "$tmp/trace.jsonl" >/dev/null 2>&1
echo "peak RSS with the trace and the Java VM: $(( $(tail -1 "$tmp/rss") / 1024 )) MB"

echo "== screenshots: the run against zlib deflating the same bytes alone (same settings, same threads) =="
$bin/bench/shot_bench 7 | awk '{ printf "screenshot run / deflate alone: wall %.1f / %.1f ms: %.2fx; CPU %.0f / %.0f ms: %.2fx (%d strips deflated, %d threads)\n",
    $3, $8, $3 / $8, $5, $10, $5 / $10, $12, $14 }'

echo "== start-up to the first frame, headless, no Java VM =="
wall=$(best "$game" --headless --no-jvm --seconds 0.0167)
awk -v w="$wall" 'BEGIN { printf "one frame: %.1f ms (process start to exit): %.2fx of 5 ms\n", w * 1000, w * 1000 / 5 }'
# The same in a data folder that stays (the player's own): a first launch's flushes wait for the disk; a
# returning player's run finds the store there.
first=
for k in 1 2 3; do
    mkdir "$tmp/kept$k"
    t0=$(now)
    "$game" --headless --no-jvm --seconds 0.0167 --data-dir "$tmp/kept$k" >/dev/null 2>&1
    t1=$(now)
    if [ -z "$first" ] || [ $(( t1 - t0 )) -lt "$first" ]; then first=$(( t1 - t0 )); fi
done
again=$(best "$game" --headless --no-jvm --seconds 0.0167 --data-dir "$tmp/kept1")
awk -v f="$first" -v a="$again" 'BEGIN { printf "one frame in a folder that stays: a first launch %.1f ms, a returning player %.1f ms\n", f / 1e6, a * 1000 }'
libs=$(LD_DEBUG=files "$game" --headless --no-jvm --seconds 0.0167 2>&1 >/dev/null | grep -c "calling init")
sent=$(LD_DEBUG=files "$game" --headless --no-jvm --seconds 0.0167 --probe-url http://127.0.0.1:9/ 2>&1 >/dev/null |
    grep -c "calling init")
/usr/bin/time -f "%M" -o "$tmp/rss" "$game" --headless --no-jvm --seconds 0.0167 >/dev/null 2>&1
awk -v k="$(tail -1 "$tmp/rss")" 'BEGIN { printf "peak RSS of a one-frame run: %.1f MB: %.2fx of 8 MB\n", k / 1024, k / 1024 / 8 }'
# The program links what every run needs; the HTTP worker opens libcurl (and its TLS stack) with the first
# request sent, which a headless run without --probe-url never sends.
echo "shared libraries the program links: $(ldd "$game" | grep -c "=>")"
echo "shared libraries loaded over a one-frame run: $libs (with a request sent: $sent)"
echo "symbols the game library exports: $(nm -D --defined-only $bin/libpanipuri_game.so | wc -l)"

echo "== window: main-thread CPU a frame against raw SDL drawing the same quads =="
xvfb=
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    # A display number of its own: Xvfb takes the first free one and says which.
    Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$tmp/display" 2>/dev/null &
    xvfb=$!
    n=
    for _ in $(seq 100); do
        n=$(tr -dc 0-9 <"$tmp/display")
        if [ -n "$n" ] || ! kill -0 "$xvfb" 2>/dev/null; then break; fi
        sleep 0.1
    done
    if [ -n "$n" ]; then export DISPLAY=":$n"; else echo "Xvfb did not start"; fi
fi
if [ -n "${DISPLAY:-}" ]; then
    raw=$($bin/bench/window_bench raw 600 | awk '{print $2}')
    ours=$($bin/bench/window_bench game 600 | awk '{print $2}')
    awk -v r="$raw" -v g="$ours" 'BEGIN { printf "500 sprites: raw SDL %.0f us, game %.0f us: %.2fx\n", r, g, g / r }'
    # The autoplay's first 60 s (five scenes): the game as the program plays it against its recorded quads
    # drawn by SDL alone, every picture uploaded first. Fields: p50, p99, mean (us), the slowest 1 % (ms).
    raw=$($bin/bench/window_bench autoplay-raw 60 2>/dev/null)
    ours=$($bin/bench/window_bench autoplay-game 60 2>/dev/null)
    echo "$raw $ours" | awk '{ printf "autoplay, 60 s: p50 %.0f / %.0f us: %.2fx; p99 %.0f / %.0f us: %.2fx; mean %.0f / %.0f us: %.2fx; slowest 1%% %.0f / %.0f ms (raw SDL / game)\n",
        $3, $12, $12 / $3, $5, $14, $14 / $5, $7, $16, $16 / $7, $9, $18 }'
    echo "== still screen: share of a core the window's process takes (every thread), 10 s =="
    redrawn=$($bin/bench/window_bench still-redrawn 10 2>/dev/null | awk '{print $2}')
    still=$($bin/bench/window_bench still 10 2>/dev/null | awk '{print $2}')
    awk -v r="$redrawn" -v s="$still" 'BEGIN { printf "drawn every frame %.1f %%, a frame the same as the last left undrawn %.2f %%: %.3fx; %.3fx of 5 %%\n", r, s, s / r, s / 5 }'
else
    echo "no display: skipped"
fi
if [ -n "$xvfb" ]; then kill "$xvfb"; fi
