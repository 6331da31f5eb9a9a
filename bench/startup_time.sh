#!/usr/bin/env bash
# Start-up time: from exec to the first buffer swap in the window, median of several runs, under a
# private Xvfb. Uses the window tests' probe program, which reports the time of that first swap.
#   bench/startup_time.sh [build-dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test-normal}
runs=${2:-9}
probe="$build/tests/window_probe"
[ -x "$probe" ] || { echo "build the tests first (tools/test --quick)" >&2; exit 1; }
source "$root/tools/lib/xvfb.sh"
start_private_xvfb

times=()
for _ in $(seq 1 "$runs"); do
    start=$(date +%s%N)
    line=$(ZV_PROBE=first_frame "$probe" | grep '^first_frame_ns=')
    times+=($(( (${line#first_frame_ns=} - start) / 1000 )))
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END {
    printf "start-up to first frame: median %.1f ms (min %.1f, max %.1f, %d runs)\n",
           a[int((NR + 1) / 2)] / 1000, a[1] / 1000, a[NR] / 1000, NR }'
