#!/usr/bin/env bash
# Requantiser benchmark: a 40 s DVD-like PAL stream (MPEG-2 at 8 Mbit/s,
# detailed moving content, interlaced coding, made once by ffmpeg) shrunk
# to 70 % by the engine through requant_tool under Wine, beside ffmpeg
# decoding it and re-encoding it to the same size (all threads, and one).
# Every side starts from the stream in the page cache and is timed on the
# wall clock, start to exit; the tool also prints the engine's own rate.
#   tools/test -R MpegRequant             (builds everything once)
#   bash tests/platform/mpegrequant/bench_requant.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$here/build}
dir=$build/bench/mpegrequant
mkdir -p "$dir"
input=$dir/dvd_like_40s.m2v
if [ ! -f "$input" ]; then
  echo "making $input ..."
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=720x576:rate=25,noise=alls=6:allf=t+u" -frames:v 1000 \
    -c:v mpeg2video -b:v 8M -maxrate 9M -minrate 0 -bufsize 1835k -g 12 -bf 2 -flags +ildct+ilme -top 1 \
    -f mpeg2video "$input.tmp"
  mv "$input.tmp" "$input"
fi
export WINEPREFIX=$build/wineprefix WINEARCH=win32
mb=$(awk -v b="$(stat -c %s "$input")" 'BEGIN { printf "%.1f", b / 1048576 }')
win() { printf 'Z:%s' "$1" | tr / '\\'; }
timed() { # label, command...
  local label=$1 start end
  shift
  cat "$input" > /dev/null
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  awk -v l="$label" -v mb="$mb" -v s="$start" -v e="$end" \
    'BEGIN { printf "%s: %.1f MB in %.2f s = %.1f MB/s\n", l, mb, e - s, mb / (e - s) }'
}
"$build/wine-emulator" cmd /c exit 0 >/dev/null 2>&1 || true  # the wineserver up before timing
timed "mpegrequant 70 % (Wine, 32-bit)" "$build/wine-emulator" "$build/tests/platform/mpegrequant/requant_tool.exe" \
  "$(win "$input")" "$(win "$dir/ours70.m2v")" 70 | tr -d '\r'
size=$(stat -c %s "$dir/ours70.m2v")
rate=$((size * 8 * 25 / 1000))
reencode() {
  ffmpeg -nostdin -v error -y "$@" -i "$input" -c:v mpeg2video -b:v $rate -maxrate $((rate * 11 / 10)) -minrate 0 \
    -bufsize 1835k -g 12 -bf 2 -flags +ildct+ilme -top 1 -f mpeg2video "$dir/ffmpeg70.m2v"
}
timed "ffmpeg decode + re-encode, all threads (native)" reencode
timed "ffmpeg decode + re-encode, 1 thread (native)" reencode -threads 1
echo "sizes: ours $size bytes, ffmpeg $(stat -c %s "$dir/ffmpeg70.m2v") bytes, of $(stat -c %s "$input")"
