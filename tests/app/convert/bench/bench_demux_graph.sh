#!/usr/bin/env bash
# The multiplex tool's demultiplex graph on a 1 GB program stream (MPEG-2
# video at 7 Mbit/s with MPEG audio, 100 s made once by ffmpeg and repeated
# eleven times) into two elementary-stream files, beside ffmpeg's stream
# copy of the same file into the same two files. Both sides start from the
# input in the page cache and write into the same folder, neither flushes.
#   tools/test -L standins                    (builds everything once)
#   bash tests/app/convert/bench/bench_demux_graph.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../../../.." && pwd)
build=${1:-$here/build}
dir=$build/bench/demux_graph
mkdir -p "$dir"
part=$dir/program_100s.mpg
input=$dir/program_1g.mpg
if [ ! -f "$part" ]; then
  echo "making $part ..."
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=720x576:rate=25:duration=100 \
    -f lavfi -i sine=frequency=523:sample_rate=48000:duration=100 -c:v mpeg2video -b:v 7000k -minrate 7000k \
    -maxrate 7000k -bufsize 1835k -g 12 -c:a mp2 -b:a 224k -ac 2 -f vob "$part.tmp"
  mv "$part.tmp" "$part"
fi
if [ ! -f "$input" ] || [ "$input" -ot "$part" ]; then
  for i in $(seq 11); do cat "$part"; done > "$input"
fi
export WINEPREFIX=$build/wineprefix WINEARCH=win32
win() { printf 'Z:%s' "$1" | tr / '\\'; }
for dll in platform/streamwriter/streamwriter.dll filters/mpgsplitter/mpgsplitter.dll; do
  "$build/wine-emulator" regsvr32 /s "$(win "$build/$dll")"
done
mb=$(( $(stat -c %s "$input") / 1048576 ))
cat "$input" > /dev/null
rm -f "$dir"/out.*
start=$(date +%s.%N)
ffmpeg -nostdin -hide_banner -loglevel fatal -y -i "$input" -map 0:v -c copy -f mpeg2video "$dir/out.ffmpeg.m2v" \
  -map 0:a -c copy -f mp2 "$dir/out.ffmpeg.mp2"
end=$(date +%s.%N)
awk -v mb="$mb" -v s="$start" -v e="$end" 'BEGIN { printf "ffmpeg -c copy: %d MB in %.2f s = %.1f MB/s\n", mb, e - s, mb / (e - s) }'
rm -f "$dir"/out.*
cat "$input" > /dev/null
"$build/wine-emulator" "$build/tests/app/convert/convert_bench_demux_graph.exe" "$(win "$input")" \
  "$(win "$dir/out.graph.m2v")" "$(win "$dir/out.graph.mp2")"
rm -f "$dir"/out.*
