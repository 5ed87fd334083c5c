#!/usr/bin/env bash
# Whole-process extraction throughput: our reader (rarpack e, every entry into a folder in one pass)
# against unar extracting the same archive into a folder, measured in the same run.
#
#   bench/scripts/archive_vs_unar.sh [BUILD_DIR] [RUNS]
#
# Needs the targets rarpack and bench_archive_extract built in BUILD_DIR (default: build).
# Prints MB/s of unpacked bytes for each and the ratios; the best of RUNS (default 7) rounds counts.
# Two clocks: wall time, which is what throughput means to a user (rarpack e parses on a second
# thread while the first executes and writes, so it needs an otherwise idle machine to show), and
# CPU time (user + system of all threads), which a loaded machine skews less. The output folder is
# removed before each run, outside the timing.
#
# The comparison runs on two archives of the same 23 files: the multimedia archive as the benchmark
# writes it (audio-like entries in the multimedia mode) and the same files packed solid at -m3 with
# LZ only. A comparison only counts where both extractors wrote every byte: the script checks how
# many each actually wrote and says so.
#
# Also printed, for where the time goes:
#   rarpack x LAST  the single-entry request (extractFile) for the last entry (decodes the whole stream
#                   once, writes one file to a pipe)
#   rarpack e -m0   the same files stored, not compressed: process start, reading, CRC and writing
#                   the 22.8 MB, i.e. the floor under any decoder
set -euo pipefail

build=${1:-build}
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rarpack="$build/tools/rarpack/rarpack"

info=$("$build/bench/archive/bench_archive_extract" --write-archive="$work/scene.rar")
unpacked=$(echo "$info" | sed -n 's/.*, \([0-9]*\) unpacked.*/\1/p')
last=$(echo "$info" | sed -n 's/.*last entry \(.*\)$/\1/p')
echo "$info"

# The same entries stored (the floor) and packed with LZ only, in the corpus order.
"$rarpack" e "$work/scene.rar" "$work/files" >/dev/null
names=$("$rarpack" l "$work/scene.rar" | awk 'NR > 2 {print $NF}')
abs_rarpack=$(cd "$(dirname "$rarpack")" && pwd)/rarpack
(cd "$work/files" && "$abs_rarpack" a -m0 "$work/stored.rar" $names && "$abs_rarpack" a -s -m3 "$work/lz.rar" $names)
rm -rf "$work/files"

times() { # "cpu wall" seconds of one run of a command, after removing $work/out
  rm -rf "$work/out"
  local TIMEFORMAT='%3U %3S %3R' t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  echo "$t" | awk '{print $1 + $2, $3}'
}
best() { # smallest CPU and smallest wall seconds of a command over $runs runs
  local c="" w=""
  for _ in $(seq "$runs"); do
    read -r tc tw <<<"$(times "$@")"
    c=$(echo "$tc $c" | awk '{if ($2=="" || $1<$2) print $1; else print $2}')
    w=$(echo "$tw $w" | awk '{if ($2=="" || $1<$2) print $1; else print $2}')
  done
  echo "$c $w"
}

written() { # bytes in the files below $work/out after one run of a command
  rm -rf "$work/out"
  "$@" >/dev/null 2>&1 || true
  find "$work/out" -type f -printf '%s\n' 2>/dev/null | awk '{n += $1} END {print n + 0}'
}

# Each round runs both extractors back to back, so a drift in the host's speed reaches both alike;
# besides the best times, the median of the rounds' own wall-clock ratios is printed.
compare() { # ours and unar on archive $1 over $runs rounds: "oursCpu oursWall peerCpu peerWall medianRatio"
  local ratios="" oc="" ow="" pc="" pw=""
  for _ in $(seq "$runs"); do
    read -r c1 w1 <<<"$(times "$rarpack" e "$work/$1.rar" "$work/out")"
    read -r c2 w2 <<<"$(times unar -q -o "$work/out" "$work/$1.rar")"
    ratios="$ratios $(echo "$w2 $w1" | awk '{print $1 / $2}')"
    read -r oc ow pc pw <<<"$(echo "$c1 $w1 $c2 $w2 $oc $ow $pc $pw" | awk '{
      for (i = 1; i <= 4; ++i) { v = $i; if ($(i + 4) != "" && $(i + 4) < v) v = $(i + 4); printf "%s ", v } }')"
  done
  echo "$oc $ow $pc $pw $(echo "$ratios" | tr ' ' '\n' | grep . | sort -g | awk '{r[NR] = $1} END {
    print (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }')"
}

for archive in scene lz; do
  echo "== $archive.rar ($([ $archive = scene ] && echo "multimedia where it saves 1/64" || echo "LZ only"), solid, -m3)"
  read -r oursCpu oursWall peerCpu peerWall medianRatio <<<"$(compare "$archive")"
  oursBytes=$(written "$rarpack" e "$work/$archive.rar" "$work/out")
  peerBytes=$(written unar -q -o "$work/out" "$work/$archive.rar")
  awk -v n="$unpacked" -v a="$oursCpu" -v b="$peerCpu" -v aw="$oursWall" -v bw="$peerWall" \
      -v ob="$oursBytes" -v pb="$peerBytes" -v m="$medianRatio" 'BEGIN {
    printf "                            wall (best)                CPU (best)\n"
    printf "rarpack e (all entries):  %7.1f MB/s (%.3f s)   %7.1f MB/s (%.3f s)  wrote %d of %d bytes\n", n / aw / 1e6, aw, n / a / 1e6, a, ob, n
    printf "unar -q -o (all entries): %7.1f MB/s (%.3f s)   %7.1f MB/s (%.3f s)  wrote %d of %d bytes\n", n / bw / 1e6, bw, n / b / 1e6, b, pb, n
    note = (pb == n && ob == n) ? "" : "  (not comparable: an extractor wrote fewer bytes)"
    printf "ratio ours/unar:          %7.2f                   %7.2f%s\n", bw / aw, b / a, note
    printf "median of the per-round wall ratios: %.2f\n", m
  }'
done

read -r _ singleWall <<<"$(best "$rarpack" x "$work/scene.rar" "$last")"
read -r _ floorWall <<<"$(best "$rarpack" e "$work/stored.rar" "$work/out")"
awk -v n="$unpacked" -v x="$singleWall" -v f="$floorWall" 'BEGIN {
  printf "== where the time goes (scene.rar), wall\n"
  printf "rarpack x (last entry):   %8.1f MB/s  (%.3f s)  decodes the stream, no CRC or files but one\n", n / x / 1e6, x
  printf "rarpack e, stored copy:   %8.1f MB/s  (%.3f s)  floor: start, read, CRC, write; no decoding\n", n / f / 1e6, f
}'
