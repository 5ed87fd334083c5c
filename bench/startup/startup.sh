#!/bin/sh
# Start-up of the whole program: CPU time (user + system, all threads) and peak resident memory of a
# headless run at 1024x768 that ends right after its first scene frame, the median of RUNS rounds,
# for each binary given, so a new build and the previous main are measured in the same run:
#
#   bench/startup/startup.sh build/src/vaultmere [../base/build/src/vaultmere ...]
#
# Two runs per binary and round: "first frame" (--frames 1: start-up, the first frame, teardown) and
# "+ snapshot" (the same, plus reading the picture back and writing it as PNG). A round runs every
# binary in turn, the order reversed every other round, so the host's drift over minutes (other jobs
# on a shared machine) hits all binaries alike. RUNS (default 7) sets the rounds.
#
# Mesa's llvmpipe keeps compiled shaders in a disk cache (~/.cache/mesa_shader_cache); the figures
# are for a warm cache, as every run after a user's first one sees it. MESA_SHADER_CACHE_DISABLE=true
# in the environment measures a first run.
set -eu
runs=${RUNS:-7}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# run BINARY SAMPLE-FILE [SWITCHES]: one timed run, appending "cpu wall peakMiB" to the file.
run() {
    bin=$1
    file=$2
    shift 2
    /usr/bin/time -f '%U %S %e %M' -o "$out/time" \
        env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DISPLAY= \
        "$bin" --frames 1 "$@" >/dev/null 2>&1
    awk '{ printf "%.3f %.3f %.1f\n", $1 + $2, $3, $4 / 1024 }' "$out/time" >>"$file"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

round=0
while [ "$round" -lt "$runs" ]; do
    if [ $((round % 2)) -eq 0 ]; then order=$(seq 1 $#); else order=$(seq $# -1 1); fi
    for i in $order; do
        eval bin=\${$i}
        run "$bin" "$out/frame.$i"
        run "$bin" "$out/snap.$i" --snapshot "$out/first.png"
    done
    round=$((round + 1))
done

printf '%-44s %14s %10s %10s %16s %10s\n' binary "first frame s" "wall s" "peak MiB" "+ snapshot s" "peak MiB"
i=1
for bin in "$@"; do
    printf '%-44s %14s %10s %10s %16s %10s\n' "$bin" \
        "$(cut -d' ' -f1 "$out/frame.$i" | median)" "$(cut -d' ' -f2 "$out/frame.$i" | median)" \
        "$(cut -d' ' -f3 "$out/frame.$i" | median)" "$(cut -d' ' -f1 "$out/snap.$i" | median)" \
        "$(cut -d' ' -f3 "$out/snap.$i" | median)"
    i=$((i + 1))
done
