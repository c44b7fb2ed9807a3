#!/usr/bin/env bash
# Soak: the game under random input, headless, under AddressSanitizer and UndefinedBehaviorSanitizer (or
# ThreadSanitizer with the Java VM), on every core, for a given number of game hours.
#
#   tools/soak.sh [--hours H] [--seed S] [--run-seconds T] [--jobs N] [--timeout W] [--tsan]
#                 [--max-runs R] [--minutes M] [--keep DIR] [--program PATH]
#
# Each run plays up to T seconds of game time (default 600) from its own seed (S, S+1, ...; default 1) with a
# random script: taps, mostly on or near the buttons and items of every screen, drags, fingers left down
# or cancelled, the back key and other keys, trips to the background. Every other run starts from a store
# with every stage unlocked and the serving stage's gate open, so the stages are reached as often as the
# front screens. A run fails when the program exits other than 0, prints no summary, a sanitizer reports
# anything, or it is still running after W seconds of wall time (default 600: a hang). --tsan soaks the
# ThreadSanitizer build with the stand-in activity in its Java VM (.ci/tsan.supp names what is the VM's).
# --max-runs and --minutes stop the soak early (no new runs after R runs or M minutes of wall time);
# --program soaks a program built beforehand instead of building the preset's.
# Every run's result is a line of DIR/results.txt (default build/soak): "seed status seconds-played".
# At the end: the game hours played of those asked, the runs and their seeds, the wall time, the rate, and
# each failure with its seed and the command that reproduces it (its script and starting store are kept in
# DIR). It fails when a run failed or fewer game hours were played than asked.
set -euo pipefail
# Builds run at most 6 jobs at once unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise (CONTRIBUTING.md).
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
cd "$(dirname "$0")/.."

hours=1
seed=1
run_seconds=600
jobs=$(nproc)
keep=build/soak
timeout=600
tsan=0
max_runs=0
minutes=0
program=""
while (($#)); do
  case "$1" in
    --hours) hours=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --run-seconds) run_seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --tsan) tsan=1; shift ;;
    --max-runs) max_runs=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --program) program=$(realpath "$2"); shift 2 ;;
    -h|--help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak: unknown option $1" >&2; exit 2 ;;
  esac
done
command -v python3 >/dev/null || { echo "soak: python3 is needed to write the scripts" >&2; exit 2; }

if ((tsan)); then
  preset=tsan
  what="ThreadSanitizer with the Java VM"
else
  preset=sanitize
  what="ASan+UBSan"
fi
if [[ -z "$program" ]]; then
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" --target panipuri >/dev/null
  program=$PWD/build/$preset/desktop/panipuri
fi
rm -rf "$keep"
mkdir -p "$keep"
keep=$(cd "$keep" && pwd)
results=$keep/results.txt
: >"$results"

if ((tsan)); then
  export TSAN_OPTIONS="halt_on_error=0:exitcode=66:suppressions=$PWD/.ci/tsan.supp"
  jvm_option=""
  env_line="TSAN_OPTIONS=$TSAN_OPTIONS"
else
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=97
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=98
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:exitcode=99
  jvm_option="--no-jvm"
  env_line="LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp"
fi

# Writes the random script of one seed: design points, 1024 x 768, origin bottom left.
write_script() {
  python3 - "$1" "$2" <<'PY'
import random, sys
seed, seconds = int(sys.argv[1]), float(sys.argv[2])
dice = random.Random(seed)
# The buttons and items of every screen and overlay.
targets = [
    (50.5, 710.3), (860, 115), (733, 581), (70, 60), (170, 60), (270, 60), (370, 60), (470, 60),
    (310, 650), (510, 650), (710, 650), (310, 510), (510, 510), (710, 510), (310, 340), (510, 340),
    (710, 340), (310, 180), (510, 180), (815, 725),                      # Main screen, language popup
    (670, 382), (956, 75), (350, 75), (81, 698), (470, 90), (590, 90), (710, 90), (830, 90),
    (390.9, 293.4), (642.4, 293.4),                                      # Level screen, Rate-us popup
    (894, 100), (794, 100), (694, 100), (594, 100), (494, 100), (50, 720), (150, 720), (250, 720),
    (350, 720), (450, 720), (951, 680), (951, 580), (951, 480), (951, 380), (951, 280),  # settings panels
    (177, 129), (621, 300), (900, 139), (556, 270), (697, 335), (490, 152), (504, 437),  # cooking
    (100, 222), (185, 223), (82, 173), (178, 174), (829, 231), (917, 231), (814, 183), (910, 184),
    (194, 289), (792, 226), (683, 393), (423, 283), (533, 288), (427, 228), (533, 225),  # serving
]
# The Level screen's next page and stage buttons come up more often, so the later stages are reached too.
targets += [(956, 75), (670, 382)] * 8
def point():
    if dice.random() < 0.7:
        x, y = dice.choice(targets)
        if dice.random() < 0.6:
            x, y = x + dice.uniform(-25, 25), y + dice.uniform(-25, 25)
        return x, y
    return dice.uniform(-20, 1044), dice.uniform(-20, 788)
t = 0.5
out = []
while True:
    t += dice.choice([0, 0.02, 0.1, 0.3, 0.5, 1, 2, 4])
    if t >= seconds - 5:
        break
    roll = dice.random()
    if roll < 0.6:
        out.append("at %.3f tap %.1f %.1f" % ((t,) + point()))
    elif roll < 0.72:
        d = dice.uniform(0, 1.5)
        out.append("at %.3f drag %.1f %.1f %.1f %.1f %.2f" % ((t,) + point() + point() + (d,)))
        t += d + 0.05
    elif roll < 0.76:
        out.append("at %.3f down %.1f %.1f" % ((t,) + point()))
        t += dice.uniform(0.02, 0.5)
        out.append("at %.3f move %.1f %.1f" % ((t,) + point()))
        if dice.random() < 0.5:
            out.append("at %.3f cancel" % t)
    elif roll < 0.78:
        out.append("at %.3f key back" % t)
    elif roll < 0.84:
        out.append("at %.3f key %d" % (t, dice.randrange(200)))
    elif roll < 0.88:
        out.append("at %.3f background" % t)
        for _ in range(dice.randrange(3)):
            t += dice.uniform(0.05, 0.5)
            out.append("at %.3f tap %.1f %.1f" % ((t,) + point()))
        t += dice.uniform(0.1, 8)
        out.append("at %.3f foreground" % t)
    else:
        t += dice.uniform(0, 4)
print("# soak seed %d, %g s" % (seed, seconds))
print("\n".join(out))
print("at %.3f quit" % max(seconds, t + 2))
PY
}

# One run: answers "seed status seconds" on stdout; keeps what reproduces a failure. Status 124 is a run
# still going at the timeout, 95 one that printed no summary, 96 a sanitizer report with exit 0.
one_run() {
  local s=$1 dir=$keep/seed-$1
  mkdir -p "$dir/start" "$dir/data"
  write_script "$s" "$run_seconds" >"$dir/script.txt"
  if ((s % 2 == 0)); then
    printf 'panipuri-store 1\ntemp=1\npanipuri_level=4\nlvl=1\nchack_lock_level=2\n' >"$dir/start/panipuri.store"
    cp "$dir/start/panipuri.store" "$dir/data/"
  fi
  local status=0
  # shellcheck disable=SC2086  # jvm_option is one word or none
  timeout --kill-after=10 "$timeout" "$program" --headless $jvm_option --seed "$s" --script "$dir/script.txt" \
    --data-dir "$dir/data" >"$dir/stdout" 2>"$dir/stderr" || status=$?
  if ((status == 137)); then status=124; fi
  if ((status == 0)) && grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|WARNING: ThreadSanitizer' "$dir/stderr"; then
    status=96
  fi
  local played
  played=$(sed -n 's/^{"time":\([0-9.]*\).*/\1/p' "$dir/stdout" | tail -1)
  if ((status == 0)) && [[ -z "$played" ]]; then status=95; fi
  echo "$s $status ${played:-0}"
  ((status != 0)) || rm -rf "$dir"
}
export -f one_run write_script
export keep program run_seconds timeout jvm_option

echo "soak: ${hours} game hours in runs of up to ${run_seconds} s from seed $seed on $jobs cores, under $what" >&2
# Batches of one run a core, until the game time played reaches the hours asked for (a run ends early
# when the game ends itself, as on the back key of the Main screen without an activity), or a limit on the
# runs or the wall time is reached.
played_seconds() { awk '{ s += $3 } END { printf "%.3f", s + 0 }' "$results"; }
started=$(date +%s.%N)
elapsed() { awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
next=$seed
target=$(awk -v h="$hours" 'BEGIN { printf "%.3f", h * 3600 }')
while awk -v p="$(played_seconds)" -v t="$target" 'BEGIN { exit !(p < t) }'; do
  if ((max_runs > 0 && next - seed >= max_runs)); then break; fi
  if awk -v m="$minutes" -v e="$(elapsed)" 'BEGIN { exit !(m > 0 && e >= m * 60) }'; then break; fi
  batch=$jobs
  if ((max_runs > 0 && next - seed + batch > max_runs)); then batch=$((max_runs - (next - seed))); fi
  seq "$next" $((next + batch - 1)) | xargs -P "$jobs" -I{} bash -c 'one_run {}' >>"$results"
  next=$((next + batch))
done
wall=$(elapsed)

awk -v keep="$keep" -v program="$program" -v env_line="$env_line" -v jvm="$jvm_option" -v hours="$hours" \
    -v wall="$wall" -v jobs="$jobs" -v what="$what" '
  { played += $3; n += 1; if (n == 1 || $1 < first) first = $1; if ($1 > last) last = $1
    if ($2 != 0) { failed[$1] = $2; nf += 1 } }
  END {
    printf "under: %s\n", what
    printf "game hours played: %.2f of %g asked\n", played / 3600, hours
    printf "runs: %d (seeds %d to %d)\n", n, first, last
    rate = wall > 0 ? played / 3600 / (wall / 60 * jobs) : 0
    printf "wall time: %.1f s on %d cores (%.3f game hours a core-minute)\n", wall, jobs, rate
    printf "failures: %d\n", nf
    for (s in failed) {
      dir = keep "/seed-" s
      why = failed[s] == 124 ? "a hang (still running at the timeout)" : "exit " failed[s]
      printf "  seed %s: %s, see %s/stderr\n", s, why, dir
      printf "    reproduce: rm -rf /tmp/again && cp -r %s/start /tmp/again && %s %s", dir, env_line, program
      printf " --headless %s --seed %s --script %s/script.txt --data-dir /tmp/again\n", jvm, s, dir
    }
    short = played < hours * 3600 - 0.001
    if (short) printf "FAILED: %.2f game hours played, fewer than the %g asked\n", played / 3600, hours
    exit (nf > 0 || short) ? 1 : 0
  }' "$results"
