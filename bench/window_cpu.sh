#!/usr/bin/env bash
# CPU per second of wall time, and resident memory, that a real window costs, against a
# bare loop that clears and presents every frame (minimal_sdl --loop: the same window,
# renderer flags and pacing). Screens: the main menu (nothing touched), the "Jar full!"
# panel (window_screens --scene JarFull) and a scripted minute of free play (a drop every
# 1.1 s across the jar), and the same minute recorded and drawn by a bare SDL program
# (window_bare: the same frames at the same rate, textures made once). Each program runs in
# its own X window under Xvfb; after WARM seconds (2 for the play; window_bare's counted from
# its first drawn frame, after its recording) its user and system time (all threads,
# /proc/PID/stat) is read, and again SECONDS later (60 for the play), with the resident set
# (VmRSS) then. They alternate, RUNS times; medians and ranges.
# Usage: bench/window_cpu.sh BUILD_DIR [RUNS] [WARM] [SECONDS]
set -euo pipefail
source "$(dirname "$0")/xvfb.sh"

build=${1:?usage: window_cpu.sh BUILD_DIR [RUNS] [WARM] [SECONDS]}
runs=${2:-3}
warm=${3:-5}
span=${4:-5}
game="$build/bench/window_screens"
minimal="$build/bench/minimal_sdl"
bareplay="$build/bench/window_bare"
for exe in "$game" "$minimal" "$bareplay"; do
  [[ -x $exe ]] || { echo "window_cpu.sh: $exe is not built" >&2; exit 2; }
done

xvfb_pid=
work=$(mktemp -d)
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
bench_start_xvfb window_cpu.sh "$work" || exit 1
export SDL_AUDIODRIVER=dummy
ticks=$(getconf CLK_TCK)

# CPU seconds the process has used so far (user + system, its threads included).
cpu_of() { awk -v t="$ticks" '{sub(/^.*\) /, ""); print ($12 + $13) / t}' "/proc/$1/stat"; }

# Runs the command for WARM + SPAN seconds; prints the share of one core it used in the
# last SPAN seconds (%) and its resident set at the end (kB). With ready=TEXT set, the WARM
# seconds start when the program has printed TEXT (at most two minutes in).
measure() {
  local warm=$1 span=$2 pid c0 c1 w0 w1 rss
  shift 2
  rm -rf "$work/data"
  "$@" >"$work/out" 2>&1 &
  pid=$!
  if [[ -n ${ready:-} ]]; then
    for _ in $(seq 1200); do
      grep -q "$ready" "$work/out" 2>/dev/null && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  sleep "$warm"
  kill -0 "$pid" 2>/dev/null || { echo "window_cpu.sh: '$*' ended early:" >&2; cat "$work/out" >&2; exit 1; }
  c0=$(cpu_of "$pid") w0=$EPOCHREALTIME
  sleep "$span"
  c1=$(cpu_of "$pid") w1=$EPOCHREALTIME
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v a="$c0" -v b="$c1" -v s="$w0" -v e="$w1" -v r="$rss" \
    'BEGIN {printf "%.2f %d\n", 100 * (b - a) / (e - s), r}'
}
play_span=60
long=$((warm + span + play_span + 30))
for k in $(seq 0 70); do
  awk -v k="$k" 'BEGIN {printf "%.2f drop %.2f\n", 1.0 + 1.1 * k, ((k * 7) % 11 - 5) * 0.4}'
done >"$work/play.txt"
bare() { measure "$warm" "$span" "$minimal" --loop "$long"; }
screen() { measure "$warm" "$span" "$game" --scene "$1" --seconds "$long" --data-dir "$work/data"; }
play() {
  measure 2 "$play_span" "$game" --scene FreeMode --seed 1 --script "$work/play.txt" \
    --seconds "$long" --data-dir "$work/data"
}
# The same minute recorded (the same script, seed and size, headless) and drawn bare.
bare_play() {
  ready=drawing measure 2 "$play_span" "$bareplay" --script "$work/play.txt" --seed 1 \
    --record $((play_span + 4)) --loop "$long"
}

: >"$work/bare.txt" >"$work/menu.txt" >"$work/panel.txt" >"$work/play.txt.out" >"$work/bareplay.txt"
for _ in $(seq "$runs"); do
  bare >>"$work/bare.txt"
  screen MainMenu >>"$work/menu.txt"
  screen JarFull >>"$work/panel.txt"
  play >>"$work/play.txt.out"
  bare_play >>"$work/bareplay.txt"
done
mv "$work/play.txt.out" "$work/playrun.txt"

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# column 1: CPU %, column 2: resident kB
med() { cut -d' ' -f"$2" "$work/$1.txt" | median; }
range() { cut -d' ' -f"$2" "$work/$1.txt" | sort -g | awk -v d="$3" 'NR==1{lo=$1} {hi=$1} END {printf "%.*f-%.*f", d, lo / (d ? 1 : 1024), d, hi / (d ? 1 : 1024)}'; }
printf 'window, Xvfb %s, runs=%d: CPU %% of one core per second of wall time (%ds after %ds; play: 60 s after 2 s), resident MB\n' \
  "$DISPLAY" "$runs" "$span" "$warm"
for row in "bare:bare clear-and-present loop" "menu:main menu, nothing moving" \
    "panel:\"Jar full!\" panel, standing" "playrun:a minute of free play" \
    "bareplay:the same minute drawn bare"; do
  key=${row%%:*}
  printf '  %-30s CPU median %6.2f (%s)  RSS median %6.1f MB (%s)\n' "${row#*:}" "$(med "$key" 1)" \
    "$(range "$key" 1 2)" "$(awk -v k="$(med "$key" 2)" 'BEGIN {print k / 1024}')" "$(range "$key" 2 0)"
done
awk -v b="$(med bare 1)" -v m="$(med menu 1)" -v p="$(med panel 1)" -v br="$(med bare 2)" \
  -v mr="$(med menu 2)" -v pr="$(med playrun 2)" -v pc="$(med playrun 1)" \
  -v bc="$(med bareplay 1)" 'BEGIN {
  printf "idle_cpu_ratio_menu=%.3f\n", m / b
  printf "idle_cpu_ratio_result_panel=%.3f\n", p / b
  printf "play_cpu_ratio=%.3f\n", pc / bc
  printf "menu_rss_ratio=%.2f\n", mr / br
  printf "play_rss_ratio=%.2f\n", pr / br
}'
