#!/usr/bin/env bash
# The program's window on a display of the test's own (tools/test.sh starts a virtual one, with or without a
# window manager), driven with real mouse input through xdotool, checked through the run's trace.
#   window_test.sh PROGRAM play|fit|keep_aspect|pause|fullscreen|dialog_keys|dialog_clicks|dialog_term|
#                          dialog_int|leaks|no_display
# Every wait is for something to happen (a trace line, the game's clock, the window's size), with a
# generous deadline; no step is tried twice.
set -euo pipefail
program="$1"
case_name="$2"
if [[ "$case_name" != no_display ]]; then
  [[ -n "${DISPLAY:-}" ]] || { echo "no DISPLAY: tools/test.sh starts a virtual one" >&2; exit 1; }
fi
for tool in xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "no $tool (tools/deps.sh test installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
pid=""
finish() {
  if [[ -n "$pid" ]]; then
    kill -KILL -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
trace="$work/trace.jsonl"

# Waits until the command "$@" succeeds, checking every 0.1 s, for up to $deadline seconds (60 unless set);
# answers false when it never did.
deadline=60
until_true() {
  local tries=$((deadline * 10)) try
  for ((try = 0; try < tries; try++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The game time (t) of a trace line.
time_of_line() {
  sed -n 's/^{"t":\([0-9.]*\),.*/\1/p'
}
# How many trace lines match $1.
count() {
  local n
  n="$(grep -c -e "$1" "$trace" 2>/dev/null || true)"
  echo "${n:-0}"
}
has_lines() { (($(count "$1") >= $2)); }
# Waits until the trace has $2 lines (1 by default) matching $1; $found_at is then the game time of the
# $2-th. The trace is written as the game goes (a little behind it): what these waits see has happened.
await() {
  local want="${2:-1}"
  until_true has_lines "$1" "$want" || { echo "never in the trace ($want times): $1" >&2; exit 1; }
  found_at="$(grep -e "$1" "$trace" | sed -n "${want}p" | time_of_line)"
}
clock_reached() {
  local t
  t="$(tail -n 1 "$trace" 2>/dev/null | time_of_line)"
  [[ -n "$t" ]] && awk -v t="$t" -v want="$1" 'BEGIN { exit !(t >= want) }'
}
# Waits until the game's clock, as the trace's last line has it, reaches $1 seconds.
at() {
  until_true clock_reached "$1" || { echo "the game never reached $1 s" >&2; exit 1; }
}
# $1 + $2 seconds.
plus() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'
}
# The game clock's time now, as far as the trace has it.
now() {
  tail -n 1 "$trace" | time_of_line
}

# Starts the program in its window and waits for it: $win is the window's id. The game boots (its first
# trace line) after its window is made for good, so the one window of the program shown then is the one
# that stays.
start() {
  # As the program's other window tests: the display libraries keep a few allocations until the end.
  # A group of its own, so that the end of the test ends everything it started. SIGINT as by default: a
  # shell's background job would start with it ignored.
  SDL_AUDIODRIVER=dummy ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" setsid \
    env --default-signal=INT "$program" --data-dir "$work/data" --probe-url http://127.0.0.1:9/ --lang en \
    --trace "$trace" "$@" >"$work/out" 2>"$work/err" &
  pid=$!
  await '"ev":"scene"'
  win="$(xdotool search --onlyvisible --pid "$pid" --name '^Pani Puri$' || true)"
  [[ -n "$win" && "$win" != *$'\n'* ]] || {
    echo "not one window shown: '$win'" >&2
    cat "$work/err" >&2
    exit 1
  }
  local class
  class="$(xprop -id "$win" WM_CLASS)"
  [[ "$class" == *'"panipuri"'* ]] || { echo "the window's class is not panipuri: $class" >&2; exit 1; }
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
# A click at window pixel (x, y) that the screen takes: its touch is the next down of the trace, delivered.
# $landed is its game time.
tap() {
  local before
  before="$(count '"kind":"down"')"
  click "$1" "$2"
  await '"kind":"down"' $((before + 1))
  landed="$found_at"
  grep '"kind":"down"' "$trace" | sed -n "$((before + 1))p" | grep -q '"delivered":true' ||
    { echo "the click at ($1, $2) reached nobody: $(grep '"kind":"down"' "$trace" | tail -n 1)" >&2; exit 1; }
}
# A key pressed in the window.
key() {
  xdotool key --window "$win" "$1"
}
# The game times (t) of the trace lines matching $1.
times_of() {
  grep "$1" "$trace" | time_of_line
}
ended() {
  wait "$pid"
  pid=""
}
# The window's size, "W H", as the display has it.
size_of() {
  xwininfo -id "$win" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }'
}
has_size() { [[ "$(size_of)" == "$1" ]]; }
# The screen's size, "W H".
screen_size() {
  xwininfo -root | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }'
}
# Clicks at window pixels and checks where each reached the game: each pair "X Y" of $@ is a click, and
# the matching entry of $expect (design points "X Y", or "none" for a click nobody may get) where it
# must land, within two points. Each click that lands is awaited before the next one.
clicks_land() {
  local n i=0 d x y ex ey
  n="$(count '"kind":"down"')"
  for pixel in "$@"; do
    read -r ex ey <<<"${expect[i]}"
    # shellcheck disable=SC2086
    click $pixel
    if [[ "$ex" != none ]]; then
      n=$((n + 1))
      await '"kind":"down"' "$n"
      d="$(grep '"kind":"down"' "$trace" | sed -n "${n}p")"
      x="$(sed 's/.*"x":\([-0-9.]*\),.*/\1/' <<<"$d")"
      y="$(sed 's/.*"y":\([-0-9.]*\),.*/\1/' <<<"$d")"
      echo "click at ($pixel) reached ($x, $y)"
      awk -v x="$x" -v y="$y" -v ex="$ex" -v ey="$ey" \
        'BEGIN { d = (x - ex) ^ 2 + (y - ey) ^ 2; exit !(d <= 2 * 2) }' ||
        { echo "click $i at ($pixel) reached ($x, $y), not about ($ex, $ey)" >&2; exit 1; }
    fi
    i=$((i + 1))
  done
  # A click nobody may get would have come before the next one that landed; after the last, none came.
  [[ "$(count '"kind":"down"')" == "$n" ]] || { echo "a click on no picture reached the game" >&2; exit 1; }
}
# The exit dialog (640 x 360 design points, in the middle of the 1024 x 768 window): its buttons.
no_button="362 464"
yes_button="662 464"
# Opens the exit dialog with the back key: the activity's call is in the trace, and the window has drawn
# the dialog by the time the line is seen (it opens in the same turn of the loop).
open_dialog() {
  local calls keys
  calls="$(count '"method":"extiDialog"')"
  keys="$(count '"kind":"key"')"
  key Escape
  await '"kind":"key"' $((keys + 1))
  grep '"kind":"key"' "$trace" | tail -n 1 | grep -q '"delivered":true' ||
    { echo "the back key reached nobody" >&2; exit 1; }
  await '"method":"extiDialog"' $((calls + 1))
}
# The game ended itself (the dialog's Yes): the run's summary says so.
ended_itself() {
  ended
  grep -q '"ended":true' "$work/out" || { echo "the game did not end: $(cat "$work/out")" >&2; exit 1; }
}

case "$case_name" in
  play)
    # The first screens, as a child plays them and with the autoplay's waits: the title, the language
    # popup and its first language, Play, the first stage. The window is 1024 x 768: a design point (x, y)
    # is the pixel (x, 768 - y). Each click waits for the screen it aims at (or for the click before it,
    # in the language popup) by the trace, so a slow or loaded machine only makes the run longer.
    start --seconds 60
    entered MainScreen 1 2
    tap 733 187        # the title
    at "$(plus "$landed" 1.5)"
    tap 51 58          # the language button
    at "$(plus "$landed" 1.5)"
    tap 310 118        # the first language: the Main screen comes again
    entered MainScreen 2 2
    tap 860 653        # Play: the Level screen
    entered LevelScreen 1 2
    tap 670 386        # the shopping stage
    await '"name":"Shopping_view"'
    # The clicks reached the game at their design points.
    grep -q '"kind":"down","x":860.000,"y":115.000,"delivered":true' "$trace"
    grep -q '"kind":"down","x":670.000,"y":382.000,"delivered":true' "$trace"
    ;;
  fit | keep_aspect)
    # A wide window, 1200 x 600, at the screen's corner (so that all of it is on the screen). By default
    # the picture fills it, x and y scaled apart (1200 / 1024 and 600 / 768); with --keep-aspect it is
    # 800 x 600 (scale 600 / 768) between bars 200 pixels wide, which take no click.
    if [[ "$case_name" == fit ]]; then
      start --seconds 60 --no-jvm
      pixels=("600 300" "12 10" "1188 590" "100 300")
      expect=("512 384" "10.24 755.2" "1013.76 12.8" "85.33 384")
    else
      start --seconds 60 --no-jvm --keep-aspect
      pixels=("100 300" "600 300" "1100 300" "210 10" "990 590" "5 5")
      expect=("none" "512 384" "none" "12.8 755.2" "1011.2 12.8" "none")
    fi
    entered Loading_Screen
    xdotool windowmove --sync "$win" 0 0
    xdotool windowsize --sync "$win" 1200 600
    until_true has_size "1200 600" || { echo "the window is $(size_of), not 1200 x 600" >&2; exit 1; }
    # The game has drawn frames in the new size.
    at "$(plus "$(now)" 0.5)"
    clicks_land "${pixels[@]}"
    # A finger dragged off the picture, and off the window, stays on the picture's right edge.
    ups="$(count '"kind":"up"')"
    xdotool mousemove --window "$win" 600 300 mousedown 1 mousemove --window "$win" 900 300 \
      mousemove --window "$win" 1300 300 mouseup 1
    await '"kind":"up"' $((ups + 1))
    up="$(grep '"kind":"up"' "$trace" | tail -n 1)"
    echo "dragged off: $up"
    awk -v x="$(sed 's/.*"x":\([-0-9.]*\),.*/\1/' <<<"$up")" -v y="$(sed 's/.*"y":\([-0-9.]*\),.*/\1/' <<<"$up")" \
      'BEGIN { exit !(x >= 1020 && x <= 1024 && y == 384) }' || { echo "the finger left the picture" >&2; exit 1; }
    if grep '"kind":"move"' "$trace" | sed 's/.*"x":\([-0-9.]*\),.*/\1/' | awk '$1 > 1024 || $1 < 0 { bad = 1 } END { exit !bad }'; then
      echo "a move reached the game off the picture" >&2
      exit 1
    fi
    ;;
  fullscreen)
    # F11 makes the window cover the screen (full screen where a window manager does it, or else a
    # borderless window of the screen's size) and the clicks map by its real size; Alt+Enter (as F11)
    # brings back the 1024 x 768 window.
    start --seconds 90 --no-jvm
    entered Loading_Screen
    read -r sw sh <<<"$(screen_size)"
    key F11
    until_true has_size "$sw $sh" || { echo "full screen: the window is $(size_of), not $sw x $sh" >&2; exit 1; }
    at "$(plus "$(now)" 0.5)"
    expect=("512 384" "10.24 760.32")
    clicks_land "$((sw / 2)) $((sh / 2))" "$((sw / 100)) $((sh / 100))"
    key alt+Return
    until_true has_size "1024 768" || { echo "back: the window is $(size_of), not 1024 x 768" >&2; exit 1; }
    at "$(plus "$(now)" 0.5)"
    expect=("512 384" "100 668")
    clicks_land "512 384" "100 100"
    ;;
  pause)
    # Minimised (the window unmapped, as a window manager does) the game goes to the background: nothing
    # happens in it while it is away (the activity's once-a-frame poll stops, the trace stands still);
    # mapped again it comes back and goes on.
    start --seconds 60
    at 2
    xdotool windowunmap --sync "$win"
    await '"call":"pause-effects"'
    lines="$(wc -l <"$trace")"
    # Away for a second.
    sleep 1
    [[ "$(wc -l <"$trace")" == "$lines" ]] || { echo "the game went on while away: $(tail -n 1 "$trace")" >&2; exit 1; }
    polls="$(count '"method":"getScaleLevel"')"
    xdotool windowmap --sync "$win"
    xdotool windowfocus --sync "$win" || true
    await '"call":"resume-effects"'
    await '"method":"getScaleLevel"' $((polls + 1))
    echo "back at ${found_at} s"
    ;;
  dialog_keys)
    # The back key on the Loading screen opens the exit dialog, drawn over the game: the countdown goes on
    # under it (the Main screen comes at 10 s), the game hears no key while it is up, Escape closes it,
    # and once open again Enter answers Yes: the game ends.
    start --seconds 90
    entered Loading_Screen 1 1
    open_dialog
    # The Main screen comes, and its fade in is over (no key reaches a scene while one runs).
    entered MainScreen 1 2
    echo "the Main screen came at ${found_at} s, the dialog open"
    key Escape
    # Closed: no key reached the game under it (a few frames later), and the next back key reaches the
    # game again and opens it anew.
    at "$(plus "$(now)" 0.3)"
    [[ "$(count '"kind":"key"')" == 1 ]] || { echo "a key reached the game under the dialog" >&2; exit 1; }
    open_dialog
    key Return
    ended_itself
    ;;
  dialog_clicks)
    # The dialog's buttons with the mouse: No closes it (the game takes clicks again), Yes ends the game.
    # A click beside the buttons does nothing.
    start --seconds 90
    entered MainScreen 1 2
    open_dialog
    downs="$(count '"kind":"down"')"
    click 512 260
    click $no_button
    tap 733 187
    [[ "$(count '"kind":"down"')" == $((downs + 1)) ]] || { echo "a click on the dialog reached the game" >&2; exit 1; }
    open_dialog
    click 512 600
    click $yes_button
    ended_itself
    ;;
  dialog_term | dialog_int)
    # A signal ends the game at once, the dialog open or not.
    start --seconds 90
    entered Loading_Screen 1 1
    open_dialog
    signal="${case_name#dialog_}"
    began="$(date +%s%N)"
    kill "-${signal^^}" "$pid"
    ended || true
    took=$((($(date +%s%N) - began) / 1000000))
    echo "ended ${took} ms after SIG${signal^^}"
    ((took < 2000)) || { echo "SIG${signal^^} took ${took} ms" >&2; exit 1; }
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
  no_display)
    # Where no display shows a window the program says "no display" and exits 2 at once, whatever SDL
    # could fall back to: a DISPLAY naming no X server, a WAYLAND_DISPLAY naming no compositor, neither.
    n=150
    while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
    for row in "DISPLAY=:$n" "WAYLAND_DISPLAY=panipuri-no-compositor" "NOTHING="; do
      began="$(date +%s%N)"
      status=0
      env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$row" XDG_RUNTIME_DIR="$work" \
        SDL_AUDIODRIVER=dummy timeout 10 "$program" --no-jvm --seconds 5 --data-dir "$work/data" \
        --probe-url http://127.0.0.1:9/ >"$work/out" 2>"$work/err" || status=$?
      took=$((($(date +%s%N) - began) / 1000000))
      echo "$row: exit $status after ${took} ms: $(head -n 1 "$work/err")"
      [[ $status == 2 ]] || { echo "$row: exit $status, not 2" >&2; exit 1; }
      grep -q "no display" "$work/err" || { echo "$row: no \"no display\"" >&2; exit 1; }
      ((took < 2000)) || { echo "$row: took ${took} ms" >&2; exit 1; }
    done
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "window $case_name: ok"
