#!/usr/bin/env bash
# CPU time the runtime uses while nothing changes, under a private Xvfb: each program below runs in a
# real window, and over 10 s (after 2 s for start-up) its CPU time, summed over its threads, is reported
# as a share of one core, and beside it what Xvfb spent meanwhile.
#   - the display probe idling with the tool's 800 x 600 32-bit screen shown;
#   - the keyboard probe waiting in sub_sleep(0, 0), on its start-up text screen and on the 800 x 600 one
#     (the key wait's polling and the display loop's lock sync on top of the idle window);
#   - the tool itself with its report of a small image shown, waiting for a key.
#   bench/idle_cost.sh [build-dir]     (default: build-test-normal, as tools/test leaves it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test-normal}
probe="$build/tests/display_probe"
[ -x "$probe" ] || { echo "build the tests first (tools/test --quick)" >&2; exit 1; }
source "$root/tools/lib/xvfb.sh"
start_private_xvfb

# cpu_ns PID: the CPU time of every thread of the process so far, in ns (the scheduler's own count,
# finer than the clock ticks of /proc/PID/stat).
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%d", t }'
}

# idle_cost LABEL COMMAND...: runs the command in the background and reports its idle cost.
idle_cost() {
    local label=$1 pid t0 t1 x0 x1 s0 s1
    shift
    "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 2 # past start-up and the first frames
    t0=$(cpu_ns "$pid"); x0=$(cpu_ns "$XVFB_PID"); s0=$(date +%s%N)
    sleep 10
    t1=$(cpu_ns "$pid"); x1=$(cpu_ns "$XVFB_PID"); s1=$(date +%s%N)
    kill "$pid"; wait "$pid" 2>/dev/null || true
    awk -v t=$((t1 - t0)) -v x=$((x1 - x0)) -v ns=$((s1 - s0)) -v label="$label" 'BEGIN {
        printf "%s: %.1f ms CPU over %.2f s = %.2f%% of one core; Xvfb meanwhile %.2f%%\n",
               label, t / 1e6, ns / 1e9, 100 * t / ns, 100 * x / ns }'
}

idle_cost "idle, 800 x 600 screen shown" env ZV_PROBE=pattern32 "$probe"
kprobe="$build/tests/keyboard_probe"
if [ -x "$kprobe" ]; then
    idle_cost "waiting in sub_sleep(0, 0), text screen shown" env ZV_PROBE=sleep "$kprobe"
    idle_cost "waiting in sub_sleep(0, 0), 800 x 600 screen shown" env ZV_PROBE=sleep ZV_SCREEN=1 "$kprobe"
fi
if [ -x "$build/avgcolor" ]; then
    image=$(mktemp --suffix=.png)
    convert-im6.q16 -size 64x48 xc:'#804020' "$image"
    idle_cost "the tool, its report shown" "$build/avgcolor" "$image"
    rm -f "$image"
fi
