#!/usr/bin/env bash
# Start-up time, median of several runs under a private Xvfb: from exec to the first buffer swap in the
# window (the window tests' probe program), and from exec to the first 800 x 600 frame on screen for a
# program that makes the tool's screen (the display probe).
#   bench/startup_time.sh [build-dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test-normal}
runs=${2:-9}
probe="$build/tests/window_probe"
[ -x "$probe" ] || { echo "build the tests first (tools/test --quick)" >&2; exit 1; }
source "$root/tools/lib/xvfb.sh"
start_private_xvfb

# time_to PROGRAM SCENARIO KEY LABEL: median over the runs of exec to the time the program reports.
time_to() {
    local times=() line start
    for _ in $(seq 1 "$runs"); do
        start=$(date +%s%N)
        line=$(ZV_PROBE=$2 "$1" | grep "^$3=")
        times+=($(( (${line#$3=} - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk -v label="$4" '{ a[NR] = $1 } END {
        printf "%s: median %.1f ms (min %.1f, max %.1f, %d runs)\n",
               label, a[int((NR + 1) / 2)] / 1000, a[1] / 1000, a[NR] / 1000, NR }'
}

time_to "$probe" first_frame first_frame_ns "start-up to first frame"
time_to "$build/tests/display_probe" first_screen first_screen_ns "start-up to the first 800 x 600 frame"
