#!/usr/bin/env bash
# One track's whole run to DVD, SVCD, VCD and MP4 (H.264): a 60 s 720 x 576,
# 25 fps MPEG-2 program stream with stereo sound through the profile's
# Convert in Wine (graph, and for the MPEG formats the multiplexing), each
# beside ffmpeg making the same kind of file from the same source: -target
# pal-dvd, pal-svcd and pal-vcd, and libx264 (baseline, 768 kbit/s) with AAC
# (128 kbit/s) at 320 x 240 as the MP4 preset ("iPod  AVC/H.264 320x240"),
# in one run. Needs a build (tools/test).
#   bench_profile_run.sh [SECONDS] [FORMAT...]   (default 60; dvd svcd vcd mp4)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../.." && pwd)
build=${MVX_BUILD_DIR:-$root/build}
seconds=${1:-60}
shift || true
formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=(dvd svcd vcd mp4)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=720x576:rate=25:duration=$seconds" -f lavfi \
  -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -ac 2 -c:v mpeg2video -q:v 3 -g 12 \
  -c:a mp2 -b:a 224k -f vob "$work/src.mpg"
win() { echo "Z:${1//\//\\}"; }
# The graph's events reach their window only with a display, as in the suite.
display=()
[ -n "${DISPLAY:-}" ] || display=(xvfb-run -a -s "-screen 0 1280x1024x24")
peer() {
  local name=$1; shift
  local start end
  start=$(date +%s.%N)
  ffmpeg -nostdin -v error -y -i "$work/src.mpg" "$@"
  end=$(date +%s.%N)
  python3 -c "print(f'$name: {$end - $start:.2f} s')"
}
for format in "${formats[@]}"; do
  ext=mpg
  [ "$format" = mp4 ] && ext=mp4
  "${display[@]}" "$build/wine-emulator" "$build/tests/app/convert/convert_bench_profile_run.exe" \
    "$(win "$work/src.mpg")" "$(win "$work/ours.$ext")" "$format" || true
  case $format in
  dvd | svcd | vcd) peer "ffmpeg -target pal-$format" -target "pal-$format" "$work/peer.mpg" ;;
  mp4) peer "ffmpeg libx264 + aac 320x240" -vf scale=320:240 -c:v libx264 -profile:v baseline -b:v 768k \
         -c:a aac -b:a 128k -ac 2 -f mp4 "$work/peer.mp4" ;;
  esac
  rm -f "$work/ours.$ext" "$work/peer.$ext"
done
