#!/usr/bin/env bash
# Frame pacing of the real program in a window on a private Xvfb, measured in one run:
#  1. CPU of a run of SECONDS in the test window at the default frame cap against uncapped;
#  2. the frame rate a capped run keeps at nice 10 (as XScreenSaver runs hacks) while two busy
#     processes at nice 0 compete for the cores, against the same at nice 0 with nothing competing;
#  3. how long SIGTERM takes to end a hack, while it loads and while it runs.
# usage: bench/pacing/pacing.sh [BINARY] [SECONDS]     (defaults: build/src/vaultmere, 60)
set -euo pipefail
bin=$(realpath "${1:-build/src/vaultmere}")
seconds=${2:-60}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/displayfd")" XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work" SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY XSCREENSAVER_WINDOW

ticks=$(getconf CLK_TCK)
# CPU seconds (user + system) a process has used so far.
cpu_of() { awk -v t="$ticks" '{ split($0, a, ") "); split(a[2], f, " "); printf "%.2f", (f[12] + f[13]) / t }' "/proc/$1/stat"; }

# A /t run of SECONDS; prints the CPU seconds it used and those the X server used for it (a
# software GL's pictures reach the window through the server).
timed_run() {
  local server; server=$(cpu_of "$xvfb")
  "$bin" /t "$@" & local pid=$!
  sleep "$seconds"
  local used; used=$(cpu_of "$pid")
  kill -TERM "$pid"; wait "$pid" || true
  echo "$used $(echo "$(cpu_of "$xvfb") - $server" | bc -l)"
}
report() {
  printf "   %-20s %6.2f s CPU + X server %6.2f s = %5.1f %% of one core\n" "$1" "$2" "$3" \
    "$(echo "($2 + $3) * 100 / $seconds" | bc -l)"
}

echo "1. CPU of ${seconds} s in a 600 x 400 test window (llvmpipe, $(nproc) cores)"
read -r capped capped_x < <(timed_run)
read -r uncapped uncapped_x < <(timed_run --max-fps 0)
report "default cap (30/s):" "$capped" "$capped_x"
report "uncapped:" "$uncapped" "$uncapped_x"
printf "   capped / uncapped (both processes): %.2f\n" "$(echo "($capped + $capped_x) / ($uncapped + $uncapped_x)" | bc -l)"

echo "2. 900 frames at the default cap (30 s when the rate holds), in the test window"
frames_time() {
  local start end; start=$(date +%s.%N)
  "$@" /t --frames 900 >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
alone=$(frames_time "$bin")
yes >/dev/null & hog1=$!
yes >/dev/null & hog2=$!
busy=$(frames_time nice -n 10 "$bin")
kill "$hog1" "$hog2"
printf "   nice 0, nothing else running:       %.1f s, %.1f frames/s\n" "$alone" "$(echo "900 / $alone" | bc -l)"
printf "   nice 10, two busy loops at nice 0:  %.1f s, %.1f frames/s\n" "$busy" "$(echo "900 / $busy" | bc -l)"

echo "3. SIGTERM to exit, test window"
for when in 0.3 5; do
  "$bin" /t & pid=$!
  sleep "$when"
  start=$(date +%s%N); kill -TERM "$pid"; wait "$pid" || true; end=$(date +%s%N)
  printf "   %s s after start: %d ms\n" "$when" $(( (end - start) / 1000000 ))
done
