#!/bin/sh
# Start-up of the whole program: CPU time (user + system, all threads) and peak resident memory of a
# headless run that draws the first scene frame at 1024x768 and writes it out, the median of RUNS
# runs, for each binary given, so a new build and the previous main are measured in the same run:
#
#   bench/startup/startup.sh build/src/vaultmere [../base/build/src/vaultmere]
#
# RUNS (default 7) sets the count. The run ends right after the first frame, so its CPU is the
# start-up's plus the snapshot's PNG encoding and the teardown.
set -eu
runs=${RUNS:-7}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-44s %10s %10s %12s\n' binary "cpu s" "wall s" "peak MiB"
for bin in "$@"; do
    : >"$out/samples"
    i=0
    while [ "$i" -lt "$runs" ]; do
        /usr/bin/time -f '%U %S %e %M' -o "$out/time" \
            env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DISPLAY= \
            "$bin" --frames 1 --snapshot "$out/first.png" >/dev/null 2>&1
        awk '{ printf "%.3f %.3f %.1f\n", $1 + $2, $3, $4 / 1024 }' "$out/time" >>"$out/samples"
        i=$((i + 1))
    done
    median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    cpu=$(cut -d' ' -f1 "$out/samples" | median)
    wall=$(cut -d' ' -f2 "$out/samples" | median)
    mem=$(cut -d' ' -f3 "$out/samples" | median)
    printf '%-44s %10s %10s %12s\n' "$bin" "$cpu" "$wall" "$mem"
done
