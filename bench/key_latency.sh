#!/usr/bin/env bash
# Key latency under a private Xvfb: from an XTEST key press to the return of the program's key wait
# (sub_sleep(0, 0)), median of several presses. The keyboard probe waits in its window and reports the
# wall-clock time each wait returned; a second run of it, without a window, presses 'x' through XTEST
# and reports the time it pressed. Then the tool itself, from the press to the end of its process, on
# half as many starts.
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
# median LABEL: the median (and range) of the microsecond figures in times.
median() {
    printf '%s\n' "${times[@]}" | sort -n | awk -v label="$1" '{ a[NR] = $1 } END {
        printf "%s: median %.2f ms (min %.2f, max %.2f, %d presses)\n",
               label, a[int((NR + 1) / 2)] / 1000, a[1] / 1000, a[NR] / 1000, NR }'
}
median "key press to sub_sleep returning"
kill "$pid"; wait "$pid" 2>/dev/null || true
rm -f "$out"

# The tool itself: its report of a small image shown, a key press to the end of the process (the wait's
# return, END, the display loop's shutdown and the exit on the window thread). One start per press.
tool="$build/avgcolor"
[ -x "$tool" ] || exit 0
image=$(mktemp --suffix=.png)
convert-im6.q16 -size 64x48 xc:'#804020' "$image"
times=()
for _ in $(seq 1 "$(( (presses + 1) / 2 ))"); do
    "$tool" "$image" >/dev/null 2>&1 &
    pid=$!
    wid=$(timeout 10 xdotool search --sync --name '^Untitled$' | head -1)
    xdotool windowfocus --sync "$wid"
    sleep 1 # the report is up and the tool waits for a key
    pressed=$(ZV_PROBE=tap ZV_KEY=x "$probe" | sed -n 's/^pressed_ns=//p')
    wait "$pid" || true
    ended=$(date +%s%N)
    times+=($(( (ended - pressed) / 1000 )))
done
rm -f "$image"
median "key press to the tool's exit"
