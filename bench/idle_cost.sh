#!/usr/bin/env bash
# CPU time the runtime uses while its program waits with the tool's 800 x 600 32-bit screen shown and
# nothing changing: the display probe idles in a real window under a private Xvfb; its user + system time
# over 10 s is reported as a share of one core, and beside it what Xvfb spent meanwhile.
#   bench/idle_cost.sh [build-dir]     (default: build-test-normal, as tools/test leaves it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test-normal}
probe="$build/tests/display_probe"
[ -x "$probe" ] || { echo "build the tests first (tools/test --quick)" >&2; exit 1; }
source "$root/tools/lib/xvfb.sh"
start_private_xvfb

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ZV_PROBE=pattern32 "$probe" >/dev/null &
pid=$!
sleep 2 # past start-up and the first frames
t0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$XVFB_PID"); s0=$(date +%s%N)
sleep 10
t1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$XVFB_PID"); s1=$(date +%s%N)
kill "$pid"; wait "$pid" 2>/dev/null || true
hz=$(getconf CLK_TCK)
awk -v t=$((t1 - t0)) -v x=$((x1 - x0)) -v hz="$hz" -v ns=$((s1 - s0)) 'BEGIN {
    cpu = t / hz; xcpu = x / hz; wall = ns / 1e9
    printf "idle, 800 x 600 screen shown: %.3f s CPU over %.2f s = %.2f%% of one core; Xvfb meanwhile %.2f%%\n",
           cpu, wall, 100 * cpu / wall, 100 * xcpu / wall }'

# The same for a program waiting for a key with sub_sleep(0, 0) (the keyboard probe, its start-up text
# screen shown): the key wait's polling and the display loop's lock sync on top of the idle window.
kprobe="$build/tests/keyboard_probe"
# waiting_cost LABEL [ENV...]: the keyboard probe waiting in sub_sleep(0, 0).
waiting_cost() {
    local label=$1
    shift
    env ZV_PROBE=sleep "$@" "$kprobe" >/dev/null &
    pid=$!
    sleep 2
    t0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$XVFB_PID"); s0=$(date +%s%N)
    sleep 10
    t1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$XVFB_PID"); s1=$(date +%s%N)
    kill "$pid"; wait "$pid" 2>/dev/null || true
    awk -v t=$((t1 - t0)) -v x=$((x1 - x0)) -v hz="$hz" -v ns=$((s1 - s0)) -v label="$label" 'BEGIN {
        cpu = t / hz; xcpu = x / hz; wall = ns / 1e9
        printf "waiting in sub_sleep(0, 0), %s: %.3f s CPU over %.2f s = %.2f%% of one core; Xvfb meanwhile %.2f%%\n",
               label, cpu, wall, 100 * cpu / wall, 100 * xcpu / wall }'
}
if [ -x "$kprobe" ]; then
    waiting_cost "text screen shown"
    waiting_cost "800 x 600 screen shown" ZV_SCREEN=1
fi
