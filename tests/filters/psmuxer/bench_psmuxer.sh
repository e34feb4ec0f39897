#!/usr/bin/env bash
# Multiplexer filter benchmark: a 2-minute DVD-rate elementary-stream pair
# (MPEG-2 video at about 6 Mbit/s, MP2 at 224 kbit/s, made once with ffmpeg
# into build/bench/psmuxer) multiplexed by psmuxer in Wine's graph (best of
# 3) and by mplex -f 8 on the host (best of 3), in MB/s of input.
#   tests/filters/psmuxer/bench_psmuxer.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$here/build}
exe=$build/tests/filters/psmuxer/psmuxer_bench_graph.exe
[ -f "$exe" ] || cmake --build "$build" --target psmuxer_bench_graph psmuxer
data=$build/bench/psmuxer
mkdir -p "$data/psmuxer"
cd "$data/psmuxer"
ff() { ffmpeg -nostdin -v error -y "$@"; }
if [ ! -s video.m2v ] || [ ! -s audio.mp2 ]; then
  echo "making 2-minute streams in $data/psmuxer ..."
  ff -f lavfi -i "testsrc2=size=720x576:rate=25" -t 120 -c:v mpeg2video -b:v 6M -maxrate 8M -bufsize 1835k \
     -g 12 -bf 2 -aspect 4:3 -f mpeg2video video.m2v
  ff -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 120 -ac 2 -c:a mp2 -b:a 224k -f mp2 audio.mp2
fi
export WINEPREFIX=$build/wineprefix WINEARCH=win32
bash "$here/tools/register-com" "$build/wine-emulator" "$build/filters/psmuxer/psmuxer.dll" >/dev/null
MVX_FIXTURE_DIR=$data "$build/wine-emulator" "$exe" video.m2v audio.mp2 3 2>/dev/null | tr -d '\r' | grep MB/s
mb=$(stat -c %s video.m2v audio.mp2 | awk '{s += $1} END {printf "%.1f", s / 1e6}')
best=
for run in 1 2 3; do
  start=$(date +%s.%N)
  mplex -f 8 -v 0 -o mplex.vob video.m2v audio.mp2 >/dev/null 2>&1
  end=$(date +%s.%N)
  s=$(echo "$end - $start" | bc -l)
  if [ -z "$best" ] || [ "$(echo "$s < $best" | bc -l)" = 1 ]; then best=$s; fi
done
printf 'mplex -f 8:       %s MB of elementary streams -> %.1f MB in %.3f s: %.1f MB/s\n' "$mb" \
  "$(stat -c %s mplex.vob | awk '{print $1 / 1e6}')" "$best" "$(echo "$mb / $best" | bc -l)"
