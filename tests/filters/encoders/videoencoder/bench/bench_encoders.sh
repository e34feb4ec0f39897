#!/usr/bin/env bash
# Encoding speed at 720 x 576 through each encoder filter in Wine's graph
# beside Debian's ffmpeg on the same frames with the same settings (MPEG-4
# AS@L5 8 Mbit/s, one B-VOP, 2 kB packets, one thread; H.264 Main at 10
# Mbit/s, no B pictures, x264's veryfast preset, IDR every 20 frames,
# threads as x264 chooses), printed as ratios. Run from the worktree after
# a build:   tests/filters/encoders/videoencoder/bench/bench_encoders.sh [FRAMES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../../../.." && pwd)
build=${MVX_BUILD_DIR:-$root/build}
frames=${1:-250}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
yuv=$work/pal.yuv
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=720x576:rate=25" -frames:v "$frames" -pix_fmt yuv420p \
  -f rawvideo "$yuv"
export WINEPREFIX=${MVX_WINEPREFIX:-$build/wineprefix}
exe=$build/tests/filters/encoders/videoencoder/encoder_bench.exe
winpath="Z:${yuv//\//\\}"
ours() {  # best of three
  local best=0 r
  for _ in 1 2 3; do
    r=$("$build/wine-emulator" "$exe" "$1" "$winpath" 720 576 "$frames" | tr -d '\r' | sed -n 's/.*, \([0-9.]*\) fps$/\1/p')
    best=$(awk -v r="${r:-0}" -v b="$best" 'BEGIN { print (r > b ? r : b) }')
  done
  echo "$best"
}
peer() {
  local best=0 t
  for _ in 1 2 3; do
    t=$(ffmpeg -nostdin -nostats -benchmark -f rawvideo -pix_fmt yuv420p -s 720x576 -r 25 -i "$yuv" "$@" -f null - 2>&1 |
      sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p')
    best=$(awk -v f="$frames" -v t="$t" -v b="$best" 'BEGIN { r = t > 0 ? f / t : 0; print (r > b ? r : b) }')
  done
  echo "$best"
}
m4v=$(ours m4v)
avc=$(ours 264)
ffm4v=$(peer -threads 1 -c:v mpeg4 -b:v 8388608 -maxrate 16777216 -bufsize 16777216 -bf 1 -g 100 -ps 2048)
ffavc=$(peer -c:v libx264 -preset veryfast -profile:v main -level 30 -b:v 10485760 -bf 0 -g 20 -keyint_min 20 \
  -sc_threshold 0)
printf '720x576 testsrc2, %d frames\n' "$frames"
printf '%-46s %10s\n' "encoder" "fps"
printf '%-46s %10.1f\n' "m4vcoder in Wine's graph (32-bit)" "$m4v"
printf '%-46s %10.1f\n' "ffmpeg -c:v mpeg4 -f null (native)" "$ffm4v"
printf '%-46s %10.1f\n' "avccoder in Wine's graph (32-bit)" "$avc"
printf '%-46s %10.1f\n' "ffmpeg -c:v libx264 -f null (native)" "$ffavc"
awk -v a="$m4v" -v b="$ffm4v" -v c="$avc" -v d="$ffavc" \
  'BEGIN { printf "ratio m4vcoder / ffmpeg mpeg4:  %.2f\nratio avccoder / ffmpeg libx264: %.2f\n", a / b, c / d }'
