#!/usr/bin/env bash
# Multiplexer benchmark: a 2-minute DVD-rate set of elementary streams
# (MPEG-2 video at about 6 Mbit/s, MP2 at 224 kbit/s, AC-3 at 448 kbit/s,
# made once with ffmpeg into build/bench/mpegdvd) multiplexed by the DVD
# library under Wine (best of 3) and by mplex -f 8 on the host, both
# reported in MB/s of elementary-stream input.
#   tests/app/mpegdvd/bench/mux_bench.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../../../.." && pwd)
build=${1:-$here/build}
exe=$build/tests/app/mpegdvd/mpegdvd_mux_bench.exe
[ -f "$exe" ] || cmake --build "$build" --target mpegdvd_mux_bench
data=$build/bench/mpegdvd
mkdir -p "$data"
cd "$data"
ff() { ffmpeg -nostdin -v error -y "$@"; }
if [ ! -s video.m2v ] || [ ! -s audio.mp2 ] || [ ! -s audio.ac3 ]; then
  echo "making 2-minute streams in $data ..."
  ff -f lavfi -i "testsrc2=size=720x576:rate=25" -t 120 -c:v mpeg2video -b:v 6M -maxrate 8M -bufsize 1835k \
     -g 12 -bf 2 -aspect 4:3 -f mpeg2video video.m2v
  ff -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 120 -ac 2 -c:a mp2 -b:a 224k -f mp2 audio.mp2
  ff -f lavfi -i "sine=frequency=660:sample_rate=48000" -t 120 -ac 2 -c:a ac3 -b:a 448k -f ac3 audio.ac3
fi
export WINEPREFIX=$build/wineprefix WINEARCH=win32
"$build/wine-emulator" "$exe" ours.vob video.m2v audio.mp2 audio.ac3 --runs 3 2>/dev/null | tr -d '\r' | grep MB/s
mb=$(stat -c %s video.m2v audio.mp2 audio.ac3 | awk '{s += $1} END {printf "%.1f", s / 1e6}')
best=
for run in 1 2 3; do
  start=$(date +%s.%N)
  mplex -f 8 -v 0 -o mplex.vob video.m2v audio.mp2 audio.ac3 >/dev/null 2>&1
  end=$(date +%s.%N)
  s=$(echo "$end - $start" | bc -l)
  if [ -z "$best" ] || [ "$(echo "$s < $best" | bc -l)" = 1 ]; then best=$s; fi
done
printf 'mplex -f 8:       %s MB of elementary streams -> %.1f MB in %.3f s: %.1f MB/s\n' "$mb" \
  "$(stat -c %s mplex.vob | awk '{print $1 / 1e6}')" "$best" "$(echo "$mb / $best" | bc -l)"
