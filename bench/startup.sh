#!/usr/bin/env bash
# Start-up against a bare SDL program: wall time from exec to exit after one presented
# frame, and peak resident memory, for `sugarfall --scene SCENE --frames 1` and for
# minimal_sdl (same window, renderer and size). Runs alternate, RUNS times each; medians.
# Usage: bench/startup.sh BUILD_DIR [SCENE] [RUNS]
# Needs a display: uses $DISPLAY if set, else starts its own Xvfb (and stops it).
set -euo pipefail

build=${1:?usage: startup.sh BUILD_DIR [SCENE] [RUNS]}
scene=${2:-FreeMode}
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
if [[ -z ${DISPLAY:-} ]]; then
  # Xvfb picks a free display number and writes it to the given descriptor.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || { echo "startup.sh: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
fi
# No sound card here; the dummy driver keeps the game's audio start-up cheap and the
# same on every machine (the bare program opens no audio at all).
export SDL_AUDIODRIVER=dummy

# Prints "SECONDS KILOBYTES" for one run of the command.
measure() {
  local t0 t1
  t0=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null 2>"$work/err" || {
    echo "startup.sh: '$*' failed:" >&2
    cat "$work/err" >&2
    exit 1
  }
  t1=$EPOCHREALTIME
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}') $(tail -1 "$work/rss")"
}

# A warm-up of each, so both start with the libraries in the page cache.
measure "$game" --scene "$scene" --frames 1 --data-dir "$work/data" >/dev/null
measure "$minimal" >/dev/null
: >"$work/game.txt"
: >"$work/minimal.txt"
for _ in $(seq "$runs"); do
  rm -rf "$work/data"
  measure "$game" --scene "$scene" --frames 1 --data-dir "$work/data" >>"$work/game.txt"
  measure "$minimal" >>"$work/minimal.txt"
done

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
gt=$(cut -d' ' -f1 "$work/game.txt" | median)
mt=$(cut -d' ' -f1 "$work/minimal.txt" | median)
gm=$(cut -d' ' -f2 "$work/game.txt" | median)
mm=$(cut -d' ' -f2 "$work/minimal.txt" | median)
printf 'startup scene=%s runs=%d display=%s (Xvfb)\n' "$scene" "$runs" "$DISPLAY"
awk -v gt="$gt" -v mt="$mt" -v gm="$gm" -v mm="$mm" 'BEGIN {
  printf "  sugarfall    wall %.1f ms  peak RSS %.1f MB\n", gt * 1000, gm / 1024
  printf "  minimal_sdl  wall %.1f ms  peak RSS %.1f MB\n", mt * 1000, mm / 1024
  printf "startup_time_ratio=%.2f\n", gt / mt
  printf "startup_rss_ratio=%.2f\n", gm / mm
}'
