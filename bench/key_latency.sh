#!/usr/bin/env bash
# Key latency under a private Xvfb: from an XTEST key press to the return of the program's key wait
# (sub_sleep(0, 0)), median of several presses. The keyboard probe waits in its window and reports the
# wall-clock time each wait returned; a second run of it, without a window, presses 'x' through XTEST
# and reports the time it pressed.
#   bench/key_latency.sh [build-dir] [presses]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test-normal}
presses=${2:-20}
probe="$build/tests/keyboard_probe"
[ -x "$probe" ] || { echo "build the tests first (tools/test --quick)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is needed (tools/setup-deps)" >&2; exit 1; }
source "$root/tools/lib/xvfb.sh"
start_private_xvfb

# The probe ends with the Xvfb (the sourced script stops it on exit) if this script stops early.
out=$(mktemp)
ZV_PROBE=sleep "$probe" >"$out" &
pid=$!
wid=$(timeout 10 xdotool search --sync --name '^Untitled$' | head -1)
xdotool windowfocus --sync "$wid"

# wait_for LINE: polls the probe's reports for an exact line, at most 10 s.
wait_for() {
    for _ in $(seq 1 1000); do
        grep -qx "$1" "$out" && return 0
        sleep 0.01
    done
    echo "the probe never reported $1" >&2
    rm -f "$out"
    exit 1
}

times=()
for n in $(seq 1 "$presses"); do
    wait_for "waiting=$n"
    sleep 0.05 # the wait has begun polling
    pressed=$(ZV_PROBE=tap ZV_KEY=x "$probe" | sed -n 's/^pressed_ns=//p')
    wait_for "woke=$n"
    # The wait's return time is reported just before its number.
    woke=$(grep -B1 -x "woke=$n" "$out" | sed -n 's/^woke_ns=//p')
    times+=($(( (woke - pressed) / 1000 )))
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END {
    printf "key press to sub_sleep returning: median %.2f ms (min %.2f, max %.2f, %d presses)\n",
           a[int((NR + 1) / 2)] / 1000, a[1] / 1000, a[NR] / 1000, NR }'
kill "$pid"; wait "$pid" 2>/dev/null || true
rm -f "$out"
