#!/usr/bin/env bash
# An hour of the saver in real time, headless, paced at 60 frames a second as on a screen: resident
# memory at the first frame and at the end, CPU per frame over the first and the last ten minutes.
#
#   bench/soak/run_hour.sh [SECONDS [FPS]]      (default 3600 60)
#
# Builds bench_soak in build/ and runs it at nice 10, as XScreenSaver runs its hacks.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --build build --target bench_soak >/dev/null
exec nice -n 10 build/bench/soak/bench_soak "${1:-3600}" "${2:-60}"
