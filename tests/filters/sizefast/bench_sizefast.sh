#!/usr/bin/env bash
# Fast resizer benchmark: 720 x 576 I420 frames stretched to 352 x 288 and
# to 720 x 480 by sizefast's frame transform and by the registered filter in
# Wine's graph (Wine, 32-bit) beside ffmpeg's
# scale filter on the same number of frames of raw yuv420p (native), in one
# run.
#   tools/test -L sizefast                  (builds everything once)
#   bash tests/filters/sizefast/bench_sizefast.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$here/build}
frames=500
dir=$build/bench/sizefast
mkdir -p "$dir"
in=$dir/in.yuv
if [ ! -f "$in" ]; then
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=720x576:rate=25 -frames:v $frames \
    -pix_fmt yuv420p -f rawvideo "$in"
fi
"$build/wine-emulator" "$build/tests/filters/sizefast/bench_sizefast.exe" $frames | tr -d '\r'
# The registered filter in Wine's graph (kit source -> sizefast -> kit
# sink): each frame copied in and out besides the transform.
"$build/wine-emulator" "$build/tests/filters/sizefast/sizefast_frames.exe" --bench 150 \
  "Z:$(printf '%s' "$in" | tr / '\\')" | tr -d '\r'
for size in 352:288 720:480; do
  cat "$in" > /dev/null
  start=$(date +%s.%N)
  ffmpeg -nostdin -hide_banner -loglevel error -f rawvideo -s 720x576 -pix_fmt yuv420p -i "$in" \
    -vf scale=$size -f null -
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v n=$frames -v size=${size/:/x} \
    'BEGIN { printf "ffmpeg scale=%s: %d frames in %.3f s = %.1f frames/s\n", size, n, e - s, n / (e - s) }'
done
