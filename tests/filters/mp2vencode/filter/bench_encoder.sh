#!/usr/bin/env bash
# 720 x 576 DVD encoding: mp2vencode in Wine's graph (pictures from memory
# to a null sink) beside ffmpeg's mpeg2video with the same GOP and rates,
# on the same ffmpeg-made YUY2 pictures, in one run.
#   bench_encoder.sh [PICTURES]
set -euo pipefail
here=$(cd "$(dirname "$0")/../../../.." && pwd)
build=${MVX_BUILD_DIR:-$here/build}
n=${1:-250}
export WINEPREFIX=$build/wineprefix WINEARCH=win32
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=720x576:rate=25 -frames:v "$n" -pix_fmt yuyv422 -f rawvideo "$tmp/in.yuv"
"$build/wine-emulator" "$build/tests/filters/mp2vencode/mp2vencode_bench_graph.exe" "Z:$(tr / '\\' <<<"$tmp/in.yuv")" "$n"
t0=$(date +%s.%N)
ffmpeg -nostdin -v error -f rawvideo -pix_fmt yuyv422 -s 720x576 -r 25 -i "$tmp/in.yuv" -c:v mpeg2video -b:v 6M \
  -maxrate 9.8M -bufsize 1835008 -g 15 -bf 2 -f null -
t1=$(date +%s.%N)
awk -v n="$n" -v a="$t0" -v b="$t1" 'BEGIN { printf "ffmpeg mpeg2video: %d pictures in %.2f s = %.1f pictures/s\n", n, b - a, n / (b - a) }'
