#!/usr/bin/env bash
# The tool beside other ways to get an image's average colour on this machine, from exec to the numbers
# a user sees: the tool's report lit in its window under a private Xvfb (report_bench --time-to-report),
# the others' numbers printed (their exit). Also, for the same files: stb_image's decode and a plain sum in
# a warm process (report_bench --stb-sum-warm), the display probe's exec to the first 800 x 600 frame,
# and the peak resident memory of the tool and of stb_image's decode and sum.
# Files are made once, reproducibly (ImageMagick drawing and its plasma with a fixed seed), under
# /tmp/zv-peers-bench: a 1300 x 900 PNG laid out like a screenshot (flat areas, lines of "text", a
# gradient and a picture), a 12 MP PNG, a 12 MP JPEG, a 48 MP JPEG (quality 90) and a 48 MP PNG, all 8
# bits a channel. Every program runs once per round on every file, interleaved; the figures are medians.
#   bench/peers.sh [build-dir] [other-avgcolor ...]
# build-dir (default build-test-normal) supplies avgcolor, bench/report_bench and tests/display_probe;
# each further avgcolor (another build of the tool, for a before-and-after) gets a column of its own.
# The peers come from tools/setup-bench-deps (vips, gm, python3-pil, ImageMagick).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test-normal}
shift || true
others=("$@")
rounds=${ZV_PEERS_ROUNDS:-5}
bench="$build/bench/report_bench"
probe="$build/tests/display_probe"
for f in "$build/avgcolor" "$bench" "$probe"; do
    [ -x "$f" ] || { echo "peers: $f missing (build the tests and benchmarks first)" >&2; exit 1; }
done
for p in vips gm /usr/bin/python3 convert-im6.q16; do
    command -v "$p" >/dev/null || { echo "peers: $p missing (run tools/setup-bench-deps)" >&2; exit 1; }
done
dir=/tmp/zv-peers-bench
mkdir -p "$dir"
source "$root/tools/lib/xvfb.sh"
start_private_xvfb

# make_file NAME SIZE EXT: the file, made once from an 8-bit plasma picture of that size.
make_file() {
    local src="$dir/src8-$2.ppm" f="$dir/$1.$3"
    [ -f "$src" ] || convert-im6.q16 -size "$2" -seed 7 plasma:fractal -depth 8 "$src"
    [ -f "$f" ] || convert-im6.q16 "$src" -quality 90 "$f"
    echo "$f"
}
make_screenshot() {
    local f="$dir/1mp-screen.png"
    [ -f "$f" ] || convert-im6.q16 -size 1300x900 xc:'#ececec' -fill '#2b579a' -draw 'rectangle 0,0 1299,36' \
        -fill white -draw 'rectangle 40,70 1260,860' \
        \( -size 1180x760 pattern:hs_horizontal -fill '#303030' -opaque black \) -geometry +60+90 -composite \
        \( -size 300x200 gradient:'#ff8000'-'#8000ff' \) -geometry +900+600 -composite \
        \( -size 520x360 -seed 7 plasma:fractal \) -geometry +100+420 -composite -depth 8 "$f"
    echo "$f"
}
files=("$(make_screenshot)" "$(make_file 12mp 4000x3000 png)" "$(make_file 12mp 4000x3000 jpg)"
       "$(make_file 48mp 8000x6000 jpg)" "$(make_file 48mp 8000x6000 png)")

tools=("$build/avgcolor" "${others[@]}")
peers=(vips gm pil imagick)
# Wall time of a peer from exec to its exit (it prints its numbers last), in ms.
peer_ms() { # PEER FILE
    local t0 t1
    t0=$EPOCHREALTIME
    case "$1" in
        vips) vips avg "$2" ;;
        gm) gm convert "$2" -scale 1x1 txt:- ;;
        pil) /usr/bin/python3 -c 'import sys; from PIL import Image, ImageStat
print(ImageStat.Stat(Image.open(sys.argv[1]).convert("RGB")).mean)' "$2" ;;
        imagick) convert-im6.q16 "$2" -format '%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]\n' info: ;;
    esac >/dev/null
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.1f\n", (b - a) * 1000}'
}
first_frame_ms() {
    local t0 line
    t0=$(date +%s%N)
    line=$(ZV_PROBE=first_screen "$probe" | grep '^first_screen_ns=')
    awk -v a="$t0" -v b="${line#first_screen_ns=}" 'BEGIN {printf "%.1f\n", (b - a) / 1e6}'
}

out=$(mktemp -d)
trap 'rm -rf "$out"; kill "$XVFB_PID" 2>/dev/null' EXIT
# One line per measurement: KEY VALUE, where KEY names the program, the file and the quantity.
for round in $(seq 1 "$rounds"); do
    echo "first_frame $(first_frame_ms)" >>"$out/m"
    for f in "${files[@]}"; do
        n=$(basename "$f")
        for i in "${!tools[@]}"; do
            read -r _ ms _ kb < <("$bench" --time-to-report "${tools[$i]}" "$f")
            echo "tool$i/$n $ms" >>"$out/m"
            echo "tool${i}_kb/$n $kb" >>"$out/m"
        done
        read -r _ ms _ kb _ < <("$bench" --stb-sum-warm "$f")
        echo "stb/$n $ms" >>"$out/m"
        read -r _ _ _ kb _ < <("$bench" --stb-sum "$f")
        echo "stb_kb/$n $kb" >>"$out/m"
        for p in "${peers[@]}"; do echo "$p/$n $(peer_ms "$p" "$f")" >>"$out/m"; done
    done
    echo "round $round of $rounds done" >&2
done

med() { awk -v k="$1" '$1 == k {print $2}' "$out/m" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
frame=$(med first_frame)
echo "exec to the numbers shown, medians of $rounds interleaved rounds (ms):"
for i in "${!tools[@]}"; do echo "  tool$i = ${tools[$i]}"; done
printf '  %-14s' image
for i in "${!tools[@]}"; do printf ' %8s' "tool$i"; done
printf ' %8s %8s %8s %8s %14s\n' vips gm pil imagick "tool0/fastest"
for f in "${files[@]}"; do
    n=$(basename "$f")
    printf '  %-14s' "$n"
    for i in "${!tools[@]}"; do printf ' %8s' "$(med "tool$i/$n")"; done
    fastest=
    for p in "${peers[@]}"; do
        v=$(med "$p/$n")
        printf ' %8s' "$v"
        fastest=$(awk -v a="$fastest" -v b="$v" 'BEGIN {print (a == "" || b < a) ? b : a}')
    done
    awk -v t="$(med "tool0/$n")" -v f="$fastest" 'BEGIN {printf " %13.2fx\n", t / f}'
done
echo
echo "exec to the report against max(exec to the first 800 x 600 frame, stb_image decode + sum warm) + 60 ms:"
echo "  first frame (display probe): $frame ms"
for f in "${files[@]}"; do
    n=$(basename "$f")
    s=$(med "stb/$n")
    printf '  %-14s stb+sum %7s   bound %7s' "$n" "$s" \
        "$(awk -v a="$frame" -v b="$s" 'BEGIN {printf "%.1f", (a > b ? a : b) + 60}')"
    for i in "${!tools[@]}"; do
        t=$(med "tool$i/$n")
        printf '   tool%d %7s %s' "$i" "$t" "$(awk -v a="$frame" -v b="$s" -v t="$t" \
            'BEGIN {print t <= (a > b ? a : b) + 60 ? "(within)" : "(over)"}')"
    done
    echo
done
echo
echo "peak resident memory (KB, medians), against stb_image's decode + sum in a process of its own:"
for f in "${files[@]}"; do
    n=$(basename "$f")
    s=$(med "stb_kb/$n")
    printf '  %-14s stb+sum %9s' "$n" "$s"
    for i in "${!tools[@]}"; do
        t=$(med "tool${i}_kb/$n")
        printf '   tool%d %9s (%sx)' "$i" "$t" "$(awk -v t="$t" -v s="$s" 'BEGIN {printf "%.3f", t / s}')"
    done
    echo
done
