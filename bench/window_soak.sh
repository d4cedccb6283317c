#!/usr/bin/env bash
# An hour of free play in a real window with the renderer, to show that nothing grows: the
# game (BUILD_DIR/sugarfall, its own command line) plays a script of its own input under
# Xvfb: a drop every 1.1 s at places across the jar, and twice Return every 5 s, which drops
# the held candy during play and, on a result panel, puts the ring on "Play again" and
# presses it, so a new game starts whenever one ends. Every SAMPLE seconds it reads the
# process's CPU time (user + system, all threads), resident set, open files and threads;
# it prints each sample as it goes, then, after WARM minutes, how much each grew.
#
#   bench/window_soak.sh BUILD_DIR [MINUTES] [WARM_MINUTES] [SAMPLE_SECONDS]
#                                   (defaults 60, 10 and 30; minutes may have fractions, 0.5)
#
# Lines at the end (name=value goal=limit):
#   window_soak_rss_growth_kb   the highest resident set after the warm-up, less the one at
#                               the end of the warm-up (kB)
#   window_soak_cpu_drift       CPU per second in the last ten minutes over that in the ten
#                               after the warm-up (a loop that slows as it runs drifts up)
#   window_soak_fd_growth       open files at the end less those at the end of the warm-up
# and the games played, the drops and the log lines the game wrote about problems.
set -euo pipefail
source "$(dirname "$0")/xvfb.sh"

build=${1:?usage: window_soak.sh BUILD_DIR [MINUTES] [WARM_MINUTES] [SAMPLE_SECONDS]}
minutes=${2:-60}
warm_minutes=${3:-10}
sample=${4:-30}
game="$build/sugarfall"
[[ -x $game ]] || { echo "window_soak.sh: $game is not built" >&2; exit 2; }
number='^[0-9]+([.][0-9]+)?$'
[[ $minutes =~ $number && $warm_minutes =~ $number && $sample =~ $number ]] ||
  { echo "window_soak.sh: MINUTES, WARM_MINUTES and SAMPLE_SECONDS are numbers (2, 0.5)" >&2; exit 2; }
awk -v m="$minutes" -v w="$warm_minutes" -v s="$sample" 'BEGIN {exit !(m > w && w >= 0 && s > 0)}' ||
  { echo "window_soak.sh: wants MINUTES > WARM_MINUTES >= 0 and SAMPLE_SECONDS > 0" >&2; exit 2; }

xvfb_pid= game_pid=
work=$(mktemp -d)
cleanup() {
  [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
bench_start_xvfb window_soak.sh "$work" || exit 1
export SDL_AUDIODRIVER=dummy
ticks=$(getconf CLK_TCK)
span=$(awk -v m="$minutes" 'BEGIN {printf "%d", m * 60 + 0.5}')
warm_span=$(awk -v w="$warm_minutes" 'BEGIN {printf "%d", w * 60 + 0.5}')

# The script: the game's own timed input (README, "Script format").
awk -v span="$span" 'BEGIN {
  for (k = 0; 1.0 + 1.1 * k < span; ++k) printf "%.2f drop %.2f\n", 1.0 + 1.1 * k, ((k * 7) % 11 - 5) * 0.4
  for (t = 3.55; t < span; t += 5) printf "%.2f key Return\n%.2f key Return\n", t, t + 0.2
}' >"$work/play.txt"

"$game" --scene FreeMode --seed 1 --script "$work/play.txt" --seconds $((span + 60)) \
  --data-dir "$work/data" --trace "$work/trace.jsonl" >"$work/out" 2>&1 &
game_pid=$!

cpu_of() { awk -v t="$ticks" '{sub(/^.*\) /, ""); print ($12 + $13) / t}' "/proc/$1/stat"; }
rss_of() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
threads_of() { awk '/^Threads:/ {print $2}' "/proc/$1/status"; }
fds_of() { find "/proc/$1/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }

echo "window soak, Xvfb $DISPLAY: $minutes minutes of free play, warm after $warm_minutes, a sample every ${sample} s"
printf '%8s %8s %9s %6s %8s %6s\n' seconds "CPU %" "RSS kB" files threads games
start=$EPOCHREALTIME
c0=$(cpu_of "$game_pid") w0=$start
: >"$work/samples"
while :; do
  sleep "$sample"
  kill -0 "$game_pid" 2>/dev/null || {
    echo "window_soak.sh: the game ended early:" >&2
    tail -20 "$work/out" >&2
    exit 1
  }
  c1=$(cpu_of "$game_pid") w1=$EPOCHREALTIME
  games=$(grep -c '"event":"outcome"' "$work/trace.jsonl" || true)
  line=$(awk -v a="$c0" -v b="$c1" -v s="$w0" -v e="$w1" -v t0="$start" -v r="$(rss_of "$game_pid")" \
    -v f="$(fds_of "$game_pid")" -v th="$(threads_of "$game_pid")" -v g="$games" \
    'BEGIN {printf "%8.0f %8.2f %9d %6d %8d %6d", e - t0, 100 * (b - a) / (e - s), r, f, th, g}')
  echo "$line" | tee -a "$work/samples"
  c0=$c1 w0=$w1
  awk -v e="$w1" -v t0="$start" -v s="$span" 'BEGIN {exit !(e - t0 >= s)}' && break
done
kill "$game_pid" 2>/dev/null || true
wait "$game_pid" 2>/dev/null || true
game_pid=

drops=$(grep -c '"event":"drop"' "$work/trace.jsonl" || true)
problems=$(grep '"event":"log"' "$work/trace.jsonl" | grep -cE '"level":"(warning|error)"' || true)
# Columns: 1 seconds, 2 CPU %, 3 RSS kB, 4 files, 5 threads, 6 games.
awk -v warm="$warm_span" -v drops="$drops" -v problems="$problems" '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n ? ((n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2) : 0
  }
  { s[NR] = $1; cpu[NR] = $2; rss[NR] = $3; fd[NR] = $4; th[NR] = $5; games = $6 }
  END {
    last = s[NR]
    for (i = 1; i <= NR; ++i) {
      if (s[i] <= warm) { warmRss = rss[i]; warmFd = fd[i]; warmTh = th[i] }
      if (s[i] > warm && rss[i] > peak) peak = rss[i]
      if (s[i] > warm && s[i] <= warm + 600) early[++ne] = cpu[i]
      if (s[i] > last - 600) late[++nl] = cpu[i]
      if (i == 1 || rss[i] < low) low = rss[i]
      if (rss[i] > high) high = rss[i]
    }
    if (!warmRss) { warmRss = rss[1]; warmFd = fd[1]; warmTh = th[1] }
    e = median(early, ne); l = median(late, nl)
    printf "resident: %.1f-%.1f MB over the run; %.1f MB when warm, peak after %.1f MB, %.1f MB at the end\n",
      low / 1024, high / 1024, warmRss / 1024, peak / 1024, rss[NR] / 1024
    printf "CPU per second: median %.1f %% in the ten minutes after the warm-up, %.1f %% in the last ten\n", e, l
    printf "open files %d -> %d, threads %d -> %d; %d games ended, %d drops, %d warnings or errors logged\n",
      warmFd, fd[NR], warmTh, th[NR], games, drops, problems
    printf "window_soak_rss_growth_kb=%d goal=1024\n", peak - warmRss
    printf "window_soak_cpu_drift=%.3f goal=1.25\n", e ? l / e : 0
    printf "window_soak_fd_growth=%d goal=0\n", fd[NR] - warmFd
  }' "$work/samples"
