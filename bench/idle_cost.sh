#!/usr/bin/env bash
# CPU time the runtime uses while its program waits: the window tests' probe program idles in a real
# window under a private Xvfb; its user + system time over 10 s is reported as a share of one core.
#   bench/idle_cost.sh [build-dir]     (default: build-test-normal, as tools/test leaves it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test-normal}
probe="$build/tests/window_probe"
[ -x "$probe" ] || { echo "build the tests first (tools/test --quick)" >&2; exit 1; }
source "$root/tools/lib/xvfb.sh"
start_private_xvfb

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ZV_PROBE=idle "$probe" >/dev/null &
pid=$!
sleep 1 # past start-up
t0=$(cpu_ticks "$pid"); s0=$(date +%s%N)
sleep 10
t1=$(cpu_ticks "$pid"); s1=$(date +%s%N)
kill "$pid"; wait "$pid" 2>/dev/null || true
hz=$(getconf CLK_TCK)
awk -v t=$((t1 - t0)) -v hz="$hz" -v ns=$((s1 - s0)) \
    'BEGIN { cpu = t / hz; wall = ns / 1e9; printf "idle: %.3f s CPU over %.2f s = %.2f%% of one core\n", cpu, wall, 100 * cpu / wall }'
