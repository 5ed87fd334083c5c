#!/usr/bin/env bash
# Compares whole-process times of two or more command lines (say, an old and a new rarpack build)
# by running them in turn, round after round, so the host's speed drift over minutes hits them all
# alike. Numbers taken minutes apart are not comparable on a shared virtual machine.
#
#   bench/scripts/alternate_runs.sh ROUNDS OUTDIR 'COMMAND A' 'COMMAND B' ...
#
# {out} in a command stands for OUTDIR, which is removed before every run, outside the timing.
# Odd rounds run the commands in reverse order. Prints, per command, the median and minimum wall
# and CPU (user + system of all threads) milliseconds, and their ratios to the first command.
set -euo pipefail
export LC_ALL=C  # a decimal point in EPOCHREALTIME and in the numbers awk reads

if [ $# -lt 3 ]; then
  echo "usage: $0 ROUNDS OUTDIR 'COMMAND' ..." >&2
  exit 2
fi
rounds=$1
out=$2
shift 2
commands=("$@")
samples=$(mktemp)
cpu=$(mktemp)
trap 'rm -f "$samples" "$cpu"; rm -rf "$out"' EXIT

for ((r = 0; r < rounds; r++)); do
  order=$(seq 0 $((${#commands[@]} - 1)))
  [ $((r % 2)) -eq 1 ] && order=$(echo "$order" | tac)
  for i in $order; do
    rm -rf "$out"
    read -r -a argv <<<"${commands[$i]//\{out\}/$out}"
    # Wall from EPOCHREALTIME (microseconds); CPU from the shell's time (milliseconds).
    TIMEFORMAT='%3U %3S'
    start=$EPOCHREALTIME
    { time "${argv[@]}" >/dev/null 2>&1; } 2>"$cpu" || true
    end=$EPOCHREALTIME
    echo "$i $start $end $(cat "$cpu")" >>"$samples"
  done
done

for i in $(seq 0 $((${#commands[@]} - 1))); do
  wall=$(awk -v i="$i" '$1 == i {print ($3 - $2) * 1000}' "$samples" | sort -g)
  cpus=$(awk -v i="$i" '$1 == i {print ($4 + $5) * 1000}' "$samples" | sort -g)
  stats() { awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1]}'; }
  read -r wm wn <<<"$(echo "$wall" | stats)"
  read -r cm cn <<<"$(echo "$cpus" | stats)"
  if [ "$i" -eq 0 ]; then bwm=$wm bwn=$wn bcm=$cm bcn=$cn; fi
  awk -v c="${commands[$i]}" -v wm="$wm" -v wn="$wn" -v cm="$cm" -v cn="$cn" \
      -v bwm="$bwm" -v bwn="$bwn" -v bcm="$bcm" -v bcn="$bcn" 'BEGIN {
    printf "%-44s wall median %7.2f min %7.2f (%.3f, %.3f)  CPU median %7.1f min %7.1f (%.3f, %.3f)\n",
           c, wm, wn, wm / bwm, wn / bwn, cm, cn, (bcm > 0 ? cm / bcm : 0), (bcn > 0 ? cn / bcn : 0)
  }'
done
