#!/usr/bin/env bash
# Start-up and exit against a bare SDL program: the game's first scene (or SCENE) run for
# one frame (`--frames 1`) and minimal_sdl (the same SDL subsystems, hints, window flags and
# size, and renderer flags; one cleared and presented frame), alternately, after one
# warm-up each. From exec: the time to the first presented frame (the game's trace event
# firstFrame, minimal_sdl's own line, both wall-clock stamps) and the time to the end of the
# process; peak memory is /usr/bin/time's maximum resident set size. Then the game from its
# own first scene until the main menu's first frame is on screen, ready for input (the
# trace's scenePresented), against the bare program's first frame. Medians over the runs.
# Usage: bench/startup.sh BUILD_DIR [SCENE] [RUNS]   (SCENE "": the game's own first scene)
# Needs a display: uses $DISPLAY if set, else starts its own Xvfb (and stops it).
set -euo pipefail
source "$(dirname "$0")/xvfb.sh"

build=${1:?usage: startup.sh BUILD_DIR [SCENE] [RUNS]}
scene=${2:-}
runs=${3:-15}
game="$build/sugarfall"
minimal="$build/bench/minimal_sdl"
for exe in "$game" "$minimal"; do
  [[ -x $exe ]] || { echo "startup.sh: $exe is not built" >&2; exit 2; }
done

xvfb_pid=
work=$(mktemp -d)
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
bench_start_xvfb startup.sh "$work" || exit 1
# No sound card here; the dummy driver keeps the game's audio start-up cheap and the
# same on every machine (the bare program opens no audio at all).
export SDL_AUDIODRIVER=dummy
scene_args=()
[[ -n $scene ]] && scene_args=(--scene "$scene")

# Prints "FIRST_MS EXIT_MS KILOBYTES" for one run: the first frame's wall-clock stamp
# (read by the given command from the run's output files) and the process's end, both
# from just before it was started.
measure() {
  local kind=$1 t0 t1 first
  shift
  rm -rf "$work/data" "$work/trace" "$work/out"
  if [[ $kind == menu ]]; then
    # A player who has named themselves already: the loading scene goes on to the menu
    # instead of waiting on the name step.
    mkdir -p "$work/data"
    printf '{"PlayerName": {"string": "Bench"}}\n' >"$work/data/prefs.json"
  fi
  t0=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >"$work/out" 2>"$work/err" || {
    echo "startup.sh: '$*' failed:" >&2
    cat "$work/err" >&2
    exit 1
  }
  t1=$EPOCHREALTIME
  if [[ $kind == game ]]; then
    first=$(grep -o '"event":"firstFrame"[^}]*' "$work/trace" | grep -o '"unixMs":[0-9.]*' | cut -d: -f2)
    cp "$work/trace" "$work/last-trace"
  elif [[ $kind == menu ]]; then
    first=$(grep '"event":"scenePresented"' "$work/trace" | grep '"name":"MainMenu"' |
      grep -o '"unixMs":[0-9.]*' | cut -d: -f2)
  else
    first=$(sed -n 's/^firstFrameUnixMs=//p' "$work/out")
  fi
  [[ -n $first ]] || { echo "startup.sh: no first frame reported by '$*'" >&2; exit 1; }
  awk -v a="$t0" -v b="$t1" -v f="$first" -v m="$(tail -1 "$work/rss")" \
    'BEGIN {printf "%.3f %.3f %s\n", f - a * 1000, (b - a) * 1000, m}'
}
game_run() { measure game "$game" "${scene_args[@]}" --frames 1 --data-dir "$work/data" --trace "$work/trace"; }
minimal_run() { measure minimal "$minimal"; }
# The loading scene brings the menu in a second or two; four are plenty.
menu_run() { measure menu "$game" --seconds 4 --data-dir "$work/data" --trace "$work/trace"; }

# A warm-up of each, so both start with the libraries in the page cache.
game_run >/dev/null
minimal_run >/dev/null
: >"$work/game.txt"
: >"$work/minimal.txt"
: >"$work/menu.txt"
menu_runs=$(((runs + 2) / 3))
for i in $(seq "$runs"); do
  game_run >>"$work/game.txt"
  minimal_run >>"$work/minimal.txt"
  ((i > menu_runs)) || menu_run >>"$work/menu.txt"
done

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
col() { cut -d' ' -f"$2" "$work/$1.txt" | median; }
gf=$(col game 1) ge=$(col game 2) gm=$(col game 3)
mf=$(col minimal 1) me=$(col minimal 2) mm=$(col minimal 3)
rf=$(col menu 1)
renderer=$(grep -o '"renderer":"[^"]*"' "$work/last-trace" | head -1 | cut -d'"' -f4)
printf 'startup scene=%s runs=%d display=%s (Xvfb) renderer=%s\n' "${scene:-first}" "$runs" "$DISPLAY" "$renderer"
awk -v gf="$gf" -v ge="$ge" -v gm="$gm" -v mf="$mf" -v me="$me" -v mm="$mm" -v rf="$rf" \
  -v rn="$menu_runs" 'BEGIN {
  printf "  sugarfall    first frame %.1f ms  exit %.1f ms  peak RSS %.1f MB\n", gf, ge, gm / 1024
  printf "  sugarfall    main menu on screen %.1f ms (%d runs)\n", rf, rn
  printf "  minimal_sdl  first frame %.1f ms  exit %.1f ms  peak RSS %.1f MB\n", mf, me, mm / 1024
  printf "  (for reference, not the same work: first frame %.2fx, its peak RSS %.2fx)\n", gf / mf, gm / mm
  printf "menu_ready_ratio=%.2f\n", rf / mf
  printf "exit_time_ratio=%.2f\n", ge / me
}'
