#!/usr/bin/env bash
# Decoding speed of our engine beside ffmpeg's decoder on one 720 x 576
# MPEG-2 stream, printed as ratios. Run from the worktree after a build:
#   tests/filters/mp2vdecode/bench_decoder.sh [SECONDS]
# (each Wine side runs three times for SECONDS, default 1)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${MVX_BUILD_DIR:-$root/build}
seconds=${1:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
s=$work/s.m2v
# Interlaced PAL at DVD rates: B frames, field and frame motion.
ffmpeg -v error -f lavfi -i "testsrc2=size=720x576:rate=50,tinterlace=mode=interleave_top" -frames:v 250 \
  -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835k -g 12 -bf 2 -flags +ildct+ilme -top 1 "$s"
# Four copies one after the other (each ends with a sequence end code), so
# that start-up weighs little.
cat "$s" "$s" "$s" "$s" > "$work/s4.m2v"
s=$work/s4.m2v
frames=1000

# ffmpeg's own decoder, timed by ffmpeg itself (-benchmark, wall time of
# the decoding), best of three runs.
ffmpeg_fps() {
  local best=0 t
  for _ in 1 2 3; do
    t=$(ffmpeg -nostats -benchmark -threads "$1" -i "$s" -f null - 2>&1 |
      sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p')
    best=$(awk -v f=$frames -v t="$t" -v b="$best" 'BEGIN { r = t > 0 ? f / t : 0; print (r > b ? r : b) }')
  done
  echo "$best"
}
ff1=$(ffmpeg_fps 1)
ffall=$(ffmpeg_fps 0)

# The Wine sides are timed as ffmpeg is: best of three runs, each for
# SECONDS.
best_of_three() { # PATTERN COMMAND...: the best first number after PATTERN
  local p=$1 best=0 v
  shift
  for _ in 1 2 3; do
    v=$("$@" | tr -d '\r' | sed -n "s/^$p \\([0-9.]*\\) fps.*/\\1/p")
    best=$(awk -v v="${v:-0}" -v b="$best" 'BEGIN { print (v > b ? v : b) }')
  done
  echo "$best"
}
bench=$build/tests/filters/mp2vdecode/mp2vdecode_bench_decoder.exe
cores=$(nproc)
ourthreads=$((cores < 4 ? cores : 4))  # the engine's most
our1=$(best_of_three "threads 1:" "$build/wine-emulator" "$bench" "$s" "$seconds" 262144 1)
ourall=$our1
[ "$ourthreads" -le 1 ] ||
  ourall=$(best_of_three "threads $ourthreads:" "$build/wine-emulator" "$bench" "$s" "$seconds" 262144 "$ourthreads")
# libavcodec's decoder cross-built for the same 32-bit Wine target: the
# comparison without the native build's ABI and the emulator's cost.
lav=$(best_of_three "libavcodec threads 1:" "$build/wine-emulator" \
  "$build/tests/filters/mp2vdecode/mp2vdecode_bench_libavcodec.exe" "$s" "$seconds")
[ "$lav" != 0 ] || lav=

printf '720x576 MPEG-2, %d frames, %s bytes\n' "$frames" "$(stat -c %s "$s")"
printf '%-34s %10s\n' "decoder" "fps"
printf '%-34s %10.1f\n' "ours, 1 thread (Wine, 32-bit)" "$our1"
printf '%-34s %10.1f\n' "ours, $ourthreads threads (Wine, 32-bit)" "$ourall"
printf '%-34s %10.1f\n' "libavcodec -threads 1 (Wine, 32-bit)" "${lav:-0}"
printf '%-34s %10.1f\n' "ffmpeg -threads 1 (native)" "$ff1"
printf '%-34s %10.1f\n' "ffmpeg all threads (native)" "$ffall"
awk -v a="$our1" -v b="$ff1" -v c="$ourall" -v d="$ffall" \
  'BEGIN { printf "ratio ours / ffmpeg, 1 thread:    %.2f\nratio ours / ffmpeg, all threads: %.2f\n", a / b, c / d }'
[ -z "$lav" ] || awk -v a="$our1" -v b="$lav" 'BEGIN { printf "ratio ours / libavcodec (Wine), 1 thread: %.2f\n", a / b }'
