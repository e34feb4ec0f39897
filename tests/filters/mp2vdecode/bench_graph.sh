#!/usr/bin/env bash
# Decoding speed of the decoder filter in Wine's graph (File Source ->
# splitter -> decoder -> raw sink without a clock, YV12) beside ffmpeg
# decoding the same 720 x 576 program stream to -f null, with one thread
# and with all cores, printed as ratios. Run from the worktree after a
# build:   tests/filters/mp2vdecode/bench_graph.sh [FRAMES]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${MVX_BUILD_DIR:-$root/build}
frames=${1:-1000}
cores=$(nproc)
[ "$cores" -gt 8 ] && cores=8  # the engine runs at most eight workers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
s=$work/pal.mpg
# Interlaced PAL at DVD rates: B frames, field and frame motion.
ffmpeg -v error -f lavfi -i "testsrc2=size=720x576:rate=50,tinterlace=mode=interleave_top" -frames:v "$frames" \
  -target pal-dvd -flags +ildct+ilme -top 1 -an "$s"
export WINEPREFIX=${MVX_WINEPREFIX:-$build/wineprefix}
winpath="Z:${s//\//\\}"

ours() {  # threads: best of three runs, as the program reports it
  local best=0 r
  for _ in 1 2 3; do
    r=$("$build/wine-emulator" "$build/tests/filters/mp2vdecode/mp2vdecode_graph.exe" "$winpath" - --threads "$1" | tr -d "\r" |
      sed -n 's/.*, \([0-9.]*\) fps$/\1/p')
    best=$(awk -v r="$r" -v b="$best" 'BEGIN { print (r > b ? r : b) }')
  done
  echo "$best"
}
ffmpeg_fps() {
  local best=0 t
  for _ in 1 2 3; do
    t=$(ffmpeg -nostats -benchmark -threads "$1" -i "$s" -f null - 2>&1 | sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p')
    best=$(awk -v f="$frames" -v t="$t" -v b="$best" 'BEGIN { r = t > 0 ? f / t : 0; print (r > b ? r : b) }')
  done
  echo "$best"
}
our1=$(ours 1)
ourall=$(ours "$cores")
ff1=$(ffmpeg_fps 1)
ffall=$(ffmpeg_fps 0)
printf '720x576 MPEG-2 program stream, %d frames, %s bytes\n' "$frames" "$(stat -c %s "$s")"
printf '%-44s %10s\n' "decoder" "fps"
printf '%-44s %10.1f\n' "ours in Wine's graph, 1 thread (32-bit)" "$our1"
printf '%-44s %10.1f\n' "ours in Wine's graph, $cores threads (32-bit)" "$ourall"
printf '%-44s %10.1f\n' "ffmpeg -threads 1 -f null (native)" "$ff1"
printf '%-44s %10.1f\n' "ffmpeg all threads -f null (native)" "$ffall"
awk -v a="$our1" -v b="$ff1" -v c="$ourall" -v d="$ffall" \
  'BEGIN { printf "ratio ours / ffmpeg, 1 thread:    %.2f\nratio ours / ffmpeg, all threads: %.2f\n", a / b, c / d }'
