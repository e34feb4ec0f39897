#!/usr/bin/env bash
# Lossless cut throughput of the cut library next to cp and ffmpeg -c copy
# on the same DVD-like program stream (about 200 MB, made once with
# ffmpeg into build/fixtures/snipwise/bench_dvd.mpg):
#   tests/snipwise/bench_cut.sh [build folder]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
dir=$build/fixtures/snipwise
src=$dir/bench_dvd.mpg
mkdir -p "$dir"
if [ ! -s "$src" ]; then
  echo "making $src (200 s of 720x576 at 8 Mbit/s)..."
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc=size=720x576:rate=25:duration=200" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=200" -c:v mpeg2video -g 12 -bf 2 \
    -b:v 7800k -minrate 7800k -maxrate 7800k -bufsize 1835k -c:a mp2 -b:a 224k -f dvd "$src"
fi
mb=$(awk -v s="$(stat -c %s "$src")" 'BEGIN { printf "%.1f", s / 1048576 }')
start=10000 end=190000
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The rate is worked out before printf: some awks read a ">" among printf's
# arguments as a redirection and write the line into a file named "0".
rate() { awk -v b="$1" -v t="$2" 'BEGIN { r = 0; if (t > 0) r = b / 1048576 / t; printf "%.1f MB in %.2f s = %.1f MB/s", b / 1048576, t, r }'; }
now() { date +%s.%N; }
echo "source: $src ($mb MB), interval ${start}..${end} ms"

t0=$(now); cp "$src" "$out/copy.mpg"; sync "$out/copy.mpg"; t1=$(now)
echo "cp:                $(rate "$(stat -c %s "$out/copy.mpg")" "$(echo "$t1 - $t0" | bc)")"
rm -f "$out/copy.mpg"

t0=$(now)
ffmpeg -nostdin -loglevel error -y -ss $((start / 1000)) -to $((end / 1000)) -i "$src" -c copy -f vob "$out/ffmpeg.mpg"
sync "$out/ffmpeg.mpg"; t1=$(now)
echo "ffmpeg -c copy:    $(rate "$(stat -c %s "$out/ffmpeg.mpg")" "$(echo "$t1 - $t0" | bc)")"
rm -f "$out/ffmpeg.mpg"

export WINEPREFIX=$build/wineprefix
# Wine's own services (its server, services.exe, explorer) are up before the
# clock starts, as Windows' are on a running machine: what is timed is our
# process, from its start with the cut library loaded to its file on disk.
"$build/wine-emulator" cmd /c exit >/dev/null 2>&1 || true
t0=$(now)
"$build/wine-emulator" "$build/tests/snipwise/snipwise_cut_bench.exe" "$src" $start $end "$out/snipwise.mpg"
sync "$out/snipwise.mpg"; t1=$(now)
echo "snipwise (wall, Wine start included): $(rate "$(stat -c %s "$out/snipwise.mpg")" "$(echo "$t1 - $t0" | bc)")"
