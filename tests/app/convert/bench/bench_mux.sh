#!/usr/bin/env bash
# Conversion engine benchmark: a DVD stream pair of about MB megabytes
# (default 1000; made once with ffmpeg into build/bench/convert) multiplexed
# by the front end under Wine beside mplex -f 8 on the host, and the
# resulting program stream demultiplexed beside ffmpeg -c copy and cp; the
# ratios in one run.
#   tests/app/convert/bench/bench_mux.sh [MB] [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../../../.." && pwd)
mb=${1:-1000}
build=${2:-$here/build}
exe=$build/tests/app/convert/convert_bench.exe
[ -f "$exe" ] || cmake --build "$build" --target convert_bench
data=$build/bench/convert/$mb
mkdir -p "$data"
cd "$data"
ff() { ffmpeg -nostdin -v error -y "$@"; }
secs=$(( mb * 8 / 8 ))   # about 8 Mbit/s of video and audio
if [ ! -s video.m2v ] || [ ! -s audio.mp2 ]; then
  echo "making $secs s of DVD streams in $data ..."
  ff -f lavfi -i "testsrc2=size=720x576:rate=25" -t "$secs" -c:v mpeg2video -b:v 7700k -minrate 7700k \
     -maxrate 7700k -bufsize 1835k -g 12 -bf 2 -aspect 4:3 -f mpeg2video video.m2v
  printf '\x00\x00\x01\xb7' >> video.m2v
  ff -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$secs" -ac 2 -c:a mp2 -b:a 224k -f mp2 audio.mp2
fi
timed() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
win() { echo "Z:$(pwd)/$1" | tr / '\\'; }
export WINEPREFIX=$build/wineprefix WINEARCH=win32
in_mb=$(stat -c %s video.m2v audio.mp2 | awk '{s += $1} END {printf "%.1f", s / 1e6}')
ours=$(timed "$build/wine-emulator" "$exe" mux "$(win ours.mpg)" "$(win video.m2v)" "$(win audio.mp2)")
peer=$(timed mplex -f 8 -v 0 -o mplex.mpg video.m2v audio.mp2)
printf 'multiplex %s MB: front end %.2f s, mplex -f 8 %.2f s, ratio %.2f\n' "$in_mb" "$ours" "$peer" \
  "$(echo "$ours / $peer" | bc -l)"
ps_mb=$(stat -c %s ours.mpg | awk '{printf "%.1f", $1 / 1e6}')
ours=$(timed "$build/wine-emulator" "$exe" demux "$(win ours.mpg)" "$(win d.m2v)" "$(win d.mp2)")
copy=$(timed ffmpeg -nostdin -v error -y -i ours.mpg -map 0:v -c copy -f mpeg2video f.m2v -map 0:a -c copy -f mp2 f.mp2)
cp_s=$(timed cp ours.mpg copy.mpg)
printf 'demultiplex %s MB: ours %.2f s, ffmpeg -c copy %.2f s (ratio %.2f), cp %.2f s (ratio %.2f)\n' "$ps_mb" \
  "$ours" "$copy" "$(echo "$ours / $copy" | bc -l)" "$cp_s" "$(echo "$ours / $cp_s" | bc -l)"
rm -f ours.mpg mplex.mpg d.m2v d.mp2 f.m2v f.mp2 copy.mpg
