#!/usr/bin/env bash
# Small files whose headers claim far more pixels than their bytes can hold, one or more per decoder of
# stb_image and the loader's Photoshop reader: the time and the peak memory of the tool's load of each, in
# a fresh process. Made with Python under /tmp/zv-header-claims; the sizes keep every load under 3 GB.
#   bench/header_claims.sh [build-dir]      (default build-test-normal; needs loadimage_bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-test-normal}
bench="$build/bench/loadimage_bench"
dir=/tmp/zv-header-claims
mkdir -p "$dir"
/usr/bin/python3 - "$dir" <<'PY'
import struct, sys, zlib
out = sys.argv[1]
le16 = lambda v: struct.pack("<H", v)
be16 = lambda v: struct.pack(">H", v)
be32 = lambda v: struct.pack(">I", v)
def png_chunk(kind, data):
    return be32(len(data)) + kind + data + be32(zlib.crc32(kind + data))
def jpeg_segment(marker, payload):
    return bytes([0xFF, marker]) + be16(len(payload) + 2) + payload
gif_table = b"\0\0\0\xff\xff\xff"  # two entries
jpeg_tables = (jpeg_segment(0xDB, b"\0" + b"\1" * 64) + jpeg_segment(0xC4, b"\x00\x01" + b"\0" * 15 + b"\0") +
               jpeg_segment(0xC4, b"\x10\x01" + b"\0" * 15 + b"\0"))
files = {
    # The screen descriptor cut short: no colour table, no image.
    "gif-header-only.gif": b"GIF89a" + le16(18089) + le16(15104),
    # A 10000 x 10000 image with one byte of data.
    "gif-frame-without-data.gif": b"GIF89a" + le16(10000) + le16(10000) + b"\x80\0\0" + gif_table +
        b"," + le16(0) + le16(0) + le16(10000) + le16(10000) + b"\0" + b"\x02\x01\x44\0;",
    # One whole pixel on a 10000 x 10000 canvas.
    "gif-pixel-on-a-canvas.gif": b"GIF89a" + le16(10000) + le16(10000) + b"\x80\0\0" + gif_table +
        b"," + le16(0) + le16(0) + le16(1) + le16(1) + b"\0" + b"\x02\x02\x44\x01\0;",
    # Raw 24-bit pixels, 4080 x 61711, one byte of them.
    "tga-raw.tga": bytes([0, 0, 2]) + bytes(9) + le16(4080) + le16(61711) + bytes([24, 0]) + b"\x10",
    # Run-length packets, 27978 x 4351, 31 bytes of them.
    "tga-rle.tga": bytes([0, 0, 10]) + bytes(9) + le16(27978) + le16(4351) + bytes([24, 0]) +
        b"\xff\x10\x20\x30" * 7 + b"\x80\x10\x20",
    # 12000 x 12000, a packet of no channel (nothing to read), then one byte.
    "pic-no-channel.pic": b"\x53\x80\xf6\x34" + bytes(84) + b"PICT" + be16(12000) + be16(12000) + bytes(8) +
        bytes([0, 8, 0, 0]) + b"\0",
    # 12000 x 12000, mixed run-length colour packets, one byte of them.
    "pic-no-data.pic": b"\x53\x80\xf6\x34" + bytes(84) + b"PICT" + be16(12000) + be16(12000) + bytes(8) +
        bytes([0, 8, 2, 0xE0]) + b"\0",
    "pnm-header-only.ppm": b"P6\n12000 12000\n255\n",
    # 8000 x 8000, a first scanline of the wrong length.
    "hdr-wrong-scanline.hdr": b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8000 +X 8000\n\x02\x02\x00\x07",
    # The same after 4000 scanlines of runs (2 MB): stb_image decodes them into its 1 GB buffer first.
    "hdr-late-wrong-scanline.hdr": b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8000 +X 8000\n" +
        (b"\x02\x02" + be16(8000) + (b"\xff\x00" * 62 + b"\xfe\x00") * 4) * 4000 + b"\x02\x02\x00\x07",
    # One raw 8-bit channel of 12000 x 12000, none of its bytes.
    "psd-header-only.psd": b"8BPS" + be16(1) + bytes(6) + be16(1) + be32(12000) + be32(12000) + be16(8) + be16(3) +
        bytes(12) + be16(0),
    # A 12000 x 12000 grey frame and nothing after it.
    "jpeg-frame-only.jpg": b"\xff\xd8" + jpeg_segment(0xC0, b"\x08" + be16(12000) + be16(12000) + b"\x01\x01\x11\x00") +
        b"\xff\xd9",
    # The same frame with its tables and a scan of no data.
    "jpeg-empty-scan.jpg": b"\xff\xd8" + jpeg_tables +
        jpeg_segment(0xC0, b"\x08" + be16(12000) + be16(12000) + b"\x01\x01\x11\x00") +
        jpeg_segment(0xDA, b"\x01\x01\x00\x00\x3f\x00") + b"\xff\xd9",
    # 12000 x 12000 RGBA whose data inflates to nothing.
    "png-empty-data.png": b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 12000, 12000, 8, 6, 0, 0, 0)) +
        png_chunk(b"IDAT", zlib.compress(b"")) + png_chunk(b"IEND", b""),
    # The same whose data (100 KB) inflates to 100 MB of its 576 MB.
    "png-short-data.png": b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 12000, 12000, 8, 6, 0, 0, 0)) +
        png_chunk(b"IDAT", zlib.compress(bytes(100 << 20), 9)) + png_chunk(b"IEND", b""),
    # The loader's other decoders: a QOI of 12000 x 12000 with one pixel and its end marker, a PCX of
    # 12000 x 12000 run-length bytes with one run.
    "qoi-one-pixel.qoi": b"qoif" + be32(12000) + be32(12000) + b"\x04\x00" + b"\xfe\x10\x20\x30" + bytes(7) + b"\x01",
    "pcx-one-run.pcx": bytes([10, 5, 1, 8]) + le16(0) + le16(0) + le16(11999) + le16(11999) + bytes(52) +
        bytes([0, 3]) + le16(12000) + le16(1) + bytes(58) + b"\xff\x80",
}
for name, data in files.items():
    with open(f"{out}/{name}", "wb") as f:
        f.write(data)
PY
printf '%-28s %8s %10s %10s  %s\n' file bytes ms "peak MB" result
for f in "$dir"/*; do
    # peak_kb N base_kb N ms T loaded 0|1; the peak is the load's, above the runtime's own.
    nice "$bench" --peak loader "$f" | awk -v n="$(basename "$f")" -v b="$(stat -c %s "$f")" \
        '{printf "%-28s %8d %10.1f %10.1f  %s\n", n, b, $6, ($2 - $4) / 1024, $8 ? "loaded" : "refused"}'
done
