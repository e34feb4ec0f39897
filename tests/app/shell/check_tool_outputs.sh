#!/usr/bin/env bash
# What the multiplex tool's tests left: the DVD program stream with both
# streams and the sources' duration, its remultiplexed copy, and the two
# elementary streams its demultiplexing wrote, all read by ffprobe.
set -euo pipefail
dir=$1/shell/tools
fail=0
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
# The audio and video streams among a file's streams (a DVD stream also
# carries its navigation packets as a data stream).
streams() {
  ffprobe -v error -show_entries stream=codec_type -of default=nw=1:nk=1 "$1" | grep -E '^(audio|video)$' | sort | tr '\n' ' '
}
near() {  # value, expected, tolerance
  awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'
}
check_ps() {
  local file=$1
  [ -s "$file" ] || { echo "FAIL: $file missing or empty"; fail=1; return; }
  local s; s=$(streams "$file")
  [ "$s" = "audio video " ] || { echo "FAIL: $file streams '$s'"; fail=1; }
  local d; d=$(duration "$file" | head -n 1)
  near "$d" 3.0 0.1 || { echo "FAIL: $file lasts $d s, not 3 s"; fail=1; }
  echo "$file: $s$d s"
}
check_ps "$dir/multiplexed.mpg"
check_ps "$dir/remultiplexed.mpg"
for f in demuxed.m2v demuxed.mpa; do
  [ -s "$dir/$f" ] || { echo "FAIL: $dir/$f missing or empty"; fail=1; continue; }
  codec=$(ffprobe -v error -show_entries stream=codec_name -of default=nw=1:nk=1 "$dir/$f" | head -n 1)
  echo "$f: $codec"
  case "$f:$codec" in
    demuxed.m2v:mpeg2video|demuxed.mpa:mp2) ;;
    *) echo "FAIL: $f reads as '$codec'"; fail=1 ;;
  esac
done
[ ! -e "$dir/never.mpg" ] || { echo "FAIL: a missing input left never.mpg"; fail=1; }
exit $fail
