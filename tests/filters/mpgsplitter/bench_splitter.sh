#!/usr/bin/env bash
# Splitter benchmark: a 1 GB DVD-like program stream (MPEG-2 video at
# 7 Mbit/s with AC-3 audio in 2048-byte packs with navigation packs, 100 s
# made once by ffmpeg and repeated eleven times) demultiplexed by
# mpgsplitter in Wine's graph to null renderers on its video and audio
# pins, beside ffmpeg's own stream copy of the same file to its null muxer.
#   tools/test -L mpgsplitter                (builds everything once)
#   bash tests/filters/mpgsplitter/bench_splitter.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$here/build}
dir=$build/bench/mpgsplitter
mkdir -p "$dir"
input=$dir/dvd_like_1g.mpg
part=$dir/dvd_like_100s.mpg
if [ ! -f "$part" ]; then
  echo "making $part ..."
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=720x576:rate=25:duration=100 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=100 -c:v mpeg2video -b:v 7000k -minrate 7000k \
    -maxrate 7000k -bufsize 1835k -g 12 -c:a ac3 -b:a 448k -ac 2 -f dvd "$part.tmp"
  mv "$part.tmp" "$part"
fi
if [ ! -f "$input" ] || [ "$input" -ot "$part" ]; then
  for i in $(seq 11); do cat "$part"; done > "$input"
fi
export WINEPREFIX=$build/wineprefix WINEARCH=win32
"$build/wine-emulator" regsvr32 /s "Z:$(printf '%s' "$build/filters/mpgsplitter/mpgsplitter.dll" | tr / '\\')"
mb=$(( $(stat -c %s "$input") / 1048576 ))
# Both read the file once from the page cache.
cat "$input" > /dev/null
start=$(date +%s.%N)
ffmpeg -nostdin -hide_banner -loglevel fatal -i "$input" -map 0 -c copy -f null -
end=$(date +%s.%N)
awk -v mb="$mb" -v s="$start" -v e="$end" 'BEGIN { printf "ffmpeg -c copy -f null: %d MB in %.2f s = %.1f MB/s\n", mb, e - s, mb / (e - s) }'
"$build/wine-emulator" "$build/tests/filters/mpgsplitter/mpgsplitter_bench_graph.exe" \
  "Z:$(printf '%s' "$input" | tr / '\\')"
