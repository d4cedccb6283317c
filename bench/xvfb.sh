# Sourced by the window benchmarks. bench_start_xvfb NAME WORK starts a private Xvfb when
# no display is set: Xvfb picks a free display number and writes it into WORK/display.
# Sets xvfb_pid (empty when a display was already there) and DISPLAY; NAME begins the
# error line when Xvfb does not start.
bench_start_xvfb() {
  local name=$1 work=$2
  xvfb_pid=
  [[ -n ${DISPLAY:-} ]] && return 0
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || { echo "$name: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(cat "$work/display")"
}
