#!/usr/bin/env bash
# References of the shrink tests, made from the DVD library's fixtures in
# $1/mpegdvd into $1/mpegdvd_shrink:
#   dvd.m2v   ffmpeg's copy of the video of dvd/VIDEO_TS/VTS_01_1.VOB (the
#             title VOBs begin with a navigation pack, so this is the whole
#             stream the demultiplexer must give)
set -euo pipefail
root=$1
src=$root/mpegdvd
out=$root/mpegdvd_shrink
stamp=$out/.stamp
want=$(cat "$0" "$src/.stamp" | md5sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi
rm -rf "$out"
mkdir -p "$out"
ffmpeg -nostdin -v error -threads 1 -y -i "$src/dvd/VIDEO_TS/VTS_01_1.VOB" -map 0:v:0 -c copy -f mpeg2video \
  "$out/dvd.m2v"
echo "$want" > "$stamp"
