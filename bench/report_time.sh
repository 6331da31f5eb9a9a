#!/usr/bin/env bash
# The whole tool, from exec to its report in the window, on 12-megapixel PNG and JPEG files, beside
# stb_image's decode and a plain sum of the same file in a fresh process; and the peak resident memory of
# both on 48-megapixel files. Files are made once with ImageMagick under /tmp/zv-report-bench; the tool
# runs under a private Xvfb. Median of five runs.
#   bench/report_time.sh [build-dir]      (default build-test-normal; needs avgcolor and report_bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test-normal}
bench="$build/bench/report_bench"
tool="$build/avgcolor"
dir=/tmp/zv-report-bench
mkdir -p "$dir"
source "$root/tools/lib/xvfb.sh"
start_private_xvfb

make_file() { # size ext
    local src="$dir/src-$1.ppm" f="$dir/image-$1.$2"
    [ -f "$src" ] || convert-im6.q16 -size "$1" -seed 7 plasma:fractal "$src"
    [ -f "$f" ] || convert-im6.q16 "$src" -quality 92 "$f"
    echo "$f"
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "exec to the report in the window, against stbi_load + sum in a fresh process (median of 5, ms):"
for ext in png jpg; do
    f=$(make_file 4000x3000 "$ext")
    t=$(for _ in 1 2 3 4 5; do "$bench" --time-to-report "$tool" "$f" | awk '{print $2}'; done | median)
    s=$(for _ in 1 2 3 4 5; do "$bench" --stb-sum "$f" | awk '{print $2}'; done | median)
    awk -v n="$(basename "$f")" -v t="$t" -v s="$s" \
        'BEGIN {printf "  %-22s tool %8.1f   stb+sum %8.1f   ratio %.3f\n", n, t, s, t / s}'
done
echo "peak resident memory at 48 megapixels (KB):"
for ext in png jpg; do
    f=$(make_file 8000x6000 "$ext")
    t=$("$bench" --time-to-report "$tool" "$f" | awk '{print $4}')
    s=$("$bench" --stb-sum "$f" | awk '{print $4}')
    awk -v n="$(basename "$f")" -v t="$t" -v s="$s" \
        'BEGIN {printf "  %-22s tool %9d   stb+sum %9d   ratio %.3f\n", n, t, s, t / s}'
done
