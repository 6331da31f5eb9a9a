#!/usr/bin/env bash
# The image load of the tool against stb_image alone: time and peak memory on 12- and 48-megapixel
# PNG, JPEG and BMP files (made once with ImageMagick under /tmp/zv-loadimage-bench).
#   bench/loadimage.sh [build-dir]      (default build; needs the loadimage_bench target built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench="$build/bench/loadimage_bench"
dir=/tmp/zv-loadimage-bench
mkdir -p "$dir"
files=()
for size in 4000x3000 8000x6000; do
    src="$dir/src-$size.ppm"
    # A smooth fractal picture: it compresses about as well as a photograph.
    [ -f "$src" ] || convert -size "$size" -seed 7 plasma:fractal "$src"
    for ext in png jpg bmp; do
        f="$dir/image-$size.$ext"
        [ -f "$f" ] || convert "$src" -quality 92 "$f"
        files+=("$f")
    done
done

"$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "${files[@]}" |
    tee "$dir/times.txt"
echo
echo "time ratio (func__loadimage / stbi_load, CPU time of the medians):"
for f in "${files[@]}"; do
    n=$(basename "$f")
    # CPU time of the medians: the machine may be busy with other work.
    s=$(awk -v k="stbi_load/$n/" 'index($1, k) == 1 && $1 ~ /_median$/ {print $4}' "$dir/times.txt")
    l=$(awk -v k="func__loadimage/$n/" 'index($1, k) == 1 && $1 ~ /_median$/ {print $4}' "$dir/times.txt")
    awk -v n="$n" -v s="$s" -v l="$l" 'BEGIN {printf "  %-24s %8.1f ms %8.1f ms  %.3f\n", n, s, l, l / s}'
done
echo "peak memory ratio (resident, func__loadimage / stbi_load):"
for f in "${files[@]}"; do
    s=$("$bench" --peak stb "$f" | awk '{print $2 - $4}')
    l=$("$bench" --peak loader "$f" | awk '{print $2 - $4}')
    awk -v n="$(basename "$f")" -v s="$s" -v l="$l" \
        'BEGIN {printf "  %-24s %8d KB %8d KB  %.3f\n", n, s, l, l / s}'
done
