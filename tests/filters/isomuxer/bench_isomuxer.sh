#!/usr/bin/env bash
# MP4 multiplexing speed: a 2-minute H.264 + AAC pair through isomuxer in
# Wine's graph beside ffmpeg -c copy -f mp4 of the same two streams, in one
# run. Needs a build (tools/test) first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${MVX_BUILD_DIR:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ff() { ffmpeg -nostdin -v error -y "$@"; }
ff -f lavfi -i "testsrc2=size=1280x720:rate=25" -t 120 -c:v libx264 -preset ultrafast -b:v 4M -bf 0 -g 50 \
   -f h264 v.h264
ff -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 120 -ac 2 -c:a aac -b:a 192k -f adts a.aac
ffprobe -v error -show_entries packet=pos,flags -of csv=p=0 v.h264 > v.h264.idx
"$build/wine-emulator" "$build/tests/filters/isomuxer/isomuxer_bench_graph.exe" \
  "Z:${work//\//\\}\\v.h264" "Z:${work//\//\\}\\a.aac" "Z:${work//\//\\}\\ours.mp4"
bytes=$(( $(stat -c %s v.h264) + $(stat -c %s a.aac) ))
start=$(date +%s.%N)
ff -i v.h264 -i a.aac -c copy -f mp4 peer.mp4
end=$(date +%s.%N)
python3 -c "s=$end-$start; print(f'ffmpeg -c copy         {$bytes/1e6:.1f} MB in {s:.3f} s: {$bytes/1e6/s:.1f} MB/s')"
