#!/usr/bin/env bash
# The program's window on a real display (tools/test.sh starts a virtual one), driven with real mouse
# input through xdotool, checked through the run's trace.
#   window_test.sh PROGRAM play|letterbox|pause|dialog|leaks
set -euo pipefail
program="$1"
case_name="$2"
[[ -n "${DISPLAY:-}" ]] || { echo "no DISPLAY: tools/test.sh starts a virtual one" >&2; exit 1; }
for tool in xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "no $tool (tools/deps.sh test installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
pid=""
finish() {
  if [[ -n "$pid" ]]; then
    # A program held by an open dialog box does not hear a TERM.
    kill -- "-$pid" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
trace="$work/trace.jsonl"

# Starts the program in its window and waits for the window; $win is its id.
start() {
  # As the program's other window tests: the display libraries keep a few allocations until the end.
  # A group of its own: the dialog box runs in a child of the program, which goes with it.
  SDL_AUDIODRIVER=dummy ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" setsid "$program" --data-dir "$work/data" --probe-url http://127.0.0.1:9/ --lang en \
    --trace "$trace" "$@" >"$work/out" 2>"$work/err" &
  pid=$!
  win="$(timeout 20 xdotool search --sync --pid "$pid" --name '^Pani Puri$' | head -1)"
  [[ -n "$win" ]] || { echo "no window" >&2; cat "$work/err" >&2; exit 1; }
}
# The game time (t) of a trace line.
time_of_line() {
  sed -n 's/^{"t":\([0-9.]*\),.*/\1/p'
}
# How many trace lines match $1.
count() {
  local n
  n="$(grep -c "$1" "$trace" 2>/dev/null || true)"
  echo "${n:-0}"
}
# Waits until the trace has $2 lines (1 by default) matching $1, up to $3 seconds (90 by default); $found_at
# is then the game time of the $2-th. The trace is written as the game goes (a little behind it): what
# these waits see has happened.
await() {
  local want="${2:-1}"
  for _ in $(seq $((${3:-90} * 10))); do
    if (($(count "$1") >= want)); then
      found_at="$(grep "$1" "$trace" | sed -n "${want}p" | time_of_line)"
      return 0
    fi
    sleep 0.1
  done
  echo "never in the trace${2:+ ($2 times)}: $1" >&2
  exit 1
}
# Waits until the game's clock, as the trace's last line has it, reaches $1 seconds (up to 120 s).
at() {
  for _ in $(seq 1200); do
    t="$(tail -n 1 "$trace" 2>/dev/null | time_of_line || true)"
    [[ -n "$t" ]] && awk -v t="$t" -v want="$1" 'BEGIN { exit !(t >= want) }' && return 0
    sleep 0.1
  done
  echo "the game never reached $1 s" >&2
  exit 1
}
# $1 + $2 seconds.
plus() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'
}
# Waits until the screen $1 has entered ($2 times, once by default) and then $3 more seconds of the game's
# clock have gone by, as the autoplay waits before its touches: a screen brings its buttons in and turns
# its input on in that time.
entered() {
  await "\"ev\":\"scene\",\"name\":\"$1\"" "${2:-1}"
  at "$(plus "$found_at" "${3:-0}")"
}
# A click of the left button at window pixel (x, y).
click() {
  xdotool mousemove --window "$win" "$1" "$2" click 1
}
# A click at window pixel (x, y) that the screen takes: it waits for the click's touch in the trace and,
# while the touch reached nobody (the screen's input was not on yet: such a touch changes nothing), clicks
# again half a second later. $landed is the game time of the touch taken.
tap() {
  for _ in $(seq 20); do
    local before
    before="$(count '"kind":"down"')"
    click "$1" "$2"
    await '"kind":"down"' $((before + 1)) 30
    landed="$found_at"
    grep '"kind":"down"' "$trace" | sed -n "$((before + 1))p" | grep -q '"delivered":true' && return 0
    sleep 0.5
  done
  echo "the click at ($1, $2) never reached the screen" >&2
  exit 1
}
# The game times (t) of the trace lines matching $1.
times_of() {
  grep "$1" "$trace" | time_of_line
}
ended() {
  wait "$pid"
  pid=""
}

case "$case_name" in
  play)
    # The first screens, as a child plays them and with the autoplay's waits: the title, the language,
    # Play, the first stage. The window is 1024 x 768: a design point (x, y) is the pixel (x, 768 - y).
    # Each click waits for the screen it aims at (or for the click before it, in the language popup) by the
    # trace, so a slow or loaded machine only makes the run longer.
    start --seconds 60
    entered MainScreen 1 2
    tap 733 187        # the language button
    at "$(plus "$landed" 1.5)"
    tap 51 58          # the first language
    at "$(plus "$landed" 1.5)"
    tap 310 118        # closes the popup: the Main screen comes again
    entered MainScreen 2 2
    tap 860 653        # Play: the Level screen
    entered LevelScreen 1 2
    tap 670 386        # the shopping stage
    await '"name":"Shopping_view"'
    # The clicks reached the game at their design points.
    grep -q '"kind":"down","x":860.000,"y":115.000,"delivered":true' "$trace"
    grep -q '"kind":"down","x":670.000,"y":382.000,"delivered":true' "$trace"
    ;;
  letterbox)
    # A wide window keeps the picture's shape: 1200 x 600 shows it 800 x 600 (scale 600/768) between bars
    # 200 pixels wide; a click maps through the bars onto the design canvas. The window is moved to the
    # screen's corner first, so that all of it is on a screen of 1280 x 1024.
    # Each click is awaited in the trace before the next, and all three before the program is stopped.
    start --seconds 60 --no-jvm
    entered Loading_Screen
    xdotool windowmove --sync "$win" 0 0
    xdotool windowsize --sync "$win" 1200 600
    # The game has drawn frames in the new size.
    at "$(plus "$(tail -n 1 "$trace" | time_of_line)" 0.5)"
    n=0
    for pixel in "600 300" "210 10" "990 590"; do
      # The middle of the window (the middle of the canvas), near the picture's top-left corner, near its
      # bottom-right corner.
      click $pixel
      n=$((n + 1))
      await '"kind":"down"' "$n" 30
    done
    kill -TERM "$pid" 2>/dev/null || true
    ended || true
    downs="$(grep '"kind":"down"' "$trace" | sed 's/.*"x":\([-0-9.]*\),"y":\([-0-9.]*\).*/\1 \2/')"
    echo "$downs"
    # Each within two points of where it was aimed.
    expect=("512 384" "12.8 755.2" "1011.2 12.8")
    i=0
    while read -r x y; do
      read -r ex ey <<<"${expect[i]}"
      awk -v x="$x" -v y="$y" -v ex="$ex" -v ey="$ey" \
        'BEGIN { d = (x - ex) ^ 2 + (y - ey) ^ 2; exit !(d <= 4 * 4) }' ||
        { echo "click $i reached ($x, $y), not about ($ex, $ey)" >&2; exit 1; }
      i=$((i + 1))
    done <<<"$downs"
    [[ $i == 3 ]] || { echo "$i clicks reached the game, not 3" >&2; exit 1; }
    ;;
  pause)
    # Minimised (the window unmapped, as a window manager does) the game goes to the background: its clock
    # stops, so the activity's once-a-frame poll stops in the trace; restored and focused, it goes on.
    start --seconds 8
    at 2
    xdotool windowunmap --sync "$win"
    sleep 3
    xdotool windowmap --sync "$win"
    xdotool windowfocus --sync "$win" || true
    ended
    polls="$(times_of '"method":"getScaleLevel"')"
    gap="$(awk 'NR > 1 && $1 - last > best { best = $1 - last } { last = $1 } END { print best + 0 }' <<<"$polls")"
    last="$(tail -1 <<<"$polls")"
    echo "longest pause ${gap} s; last poll at ${last} s"
    # Frames come every 1/60 s; a slow build's clock may fall behind the 3 s of the wall clock.
    awk -v g="$gap" 'BEGIN { exit !(g >= 1.0) }' || { echo "the game did not pause" >&2; exit 1; }
    awk -v l="$last" 'BEGIN { exit !(l >= 7.5) }' || { echo "the game did not come back" >&2; exit 1; }
    ;;
  dialog)
    # The back key on the Main screen opens the exit dialog: a yes / no box in the window (not a question
    # in the terminal); its Yes ends the game.
    start --seconds 60
    entered MainScreen 1 2
    xdotool mousemove --window "$win" 500 400
    # The box holds the game (and its trace) while it is up. The key is pressed again while it reached
    # nobody (the screen's input not on yet).
    keys="$(count '"kind":"key"')"
    xdotool key --window "$win" Escape
    box=""
    for _ in $(seq 600); do
      # The box is the window of that name with no class (the game's is "panipuri").
      box="$(xwininfo -root -tree | awk '/"Pani Puri": \(\)/ { print $1; exit }')"
      [[ -n "$box" ]] && break
      if (($(count '"kind":"key"') > keys)); then
        if grep '"kind":"key"' "$trace" | sed -n "$((keys + 1))p" | grep -q '"delivered":false'; then
          keys="$(count '"kind":"key"')"
          xdotool key --window "$win" Escape
        fi
      fi
      sleep 0.1
    done
    [[ -n "$box" ]] || { echo "no dialog box" >&2; exit 1; }
    # Return answers Yes; pressed again while the box is still up (a box just mapped may not hear keys yet).
    for _ in $(seq 30); do
      xdotool key --window "$box" Return 2>/dev/null || true
      for _ in $(seq 20); do
        xwininfo -root -tree | grep -q "^ *$box " || break 2
        sleep 0.1
      done
    done
    ended || true
    grep -q '"ended":true' "$work/out" || { echo "the game did not end: $(cat "$work/out")" >&2; exit 1; }
    ;;
  leaks)
    # A window run ends cleanly; under the sanitizers with the leak check on, only what tests/lsan.supp names
    # (the display, bus and sound libraries' own, kept until exit) is left. Mesa's DRI driver is kept loaded
    # for the run: libGL unloads it when the window's context goes, and what it leaves then has no module
    # name for a suppression to match.
    preload=""
    for driver in /usr/lib/*/dri/swrast_dri.so; do [[ -e $driver ]] && preload="$driver"; done
    SDL_AUDIODRIVER=dummy LD_PRELOAD="${preload:+$preload${LD_PRELOAD:+:$LD_PRELOAD}}" \
      timeout 60 "$program" --no-jvm --probe-url http://127.0.0.1:9/ --lang en \
      --autoplay --seconds 3 >"$work/out" 2>"$work/err" || {
      echo "the window run failed: $(tail -n 30 "$work/err")" >&2
      exit 1
    }
    grep -q '"time":3.000' "$work/out" || { echo "no summary: $(cat "$work/out")" >&2; exit 1; }
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "window $case_name: ok"
