#!/usr/bin/env bash
# Multiple-file source benchmark: a DVD title of about 1 GB (dvdauthor: one
# PGC of a 100 s DVD program stream, MPEG-2 at 7 Mbit/s with AC-3, listed
# eleven times under
# names of their own; made once) read through the filter in list mode and in DVD
# title mode by a puller of 64 KB aligned reads, beside cat of the same
# VOB files to /dev/null. Every side starts from the files in the page cache.
#   tools/test -L filechain                  (builds everything once)
#   bash tests/filters/filechain/bench_filechain.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$here/build}
dir=$build/bench/filechain
mkdir -p "$dir"
part=$dir/dvd_like_100s.mpg
if [ ! -f "$part" ]; then
  echo "making $part ..."
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=720x576:rate=25:duration=100 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=100 -c:v mpeg2video -b:v 7000k -minrate 7000k \
    -maxrate 7000k -bufsize 1835k -g 12 -c:a ac3 -b:a 448k -ac 2 -f dvd "$part.tmp"
  mv "$part.tmp" "$part"
fi
if [ ! -f "$dir/dvd/VIDEO_TS/VTS_01_1.VOB" ] || [ "$dir/dvd/VIDEO_TS/VTS_01_1.VOB" -ot "$part" ]; then
  rm -rf "$dir/dvd"
  {
    echo '<dvdauthor dest="dvd"><vmgm /><titleset><titles><pgc>'
    # One name per copy: dvdauthor reads a file named twice only once.
    for i in $(seq 11); do ln -sf "$part" "$dir/copy$i.mpg"; echo "<vob file=\"$dir/copy$i.mpg\" />"; done
    echo '</pgc></titles></titleset></dvdauthor>'
  } > "$dir/dvd.xml"
  (cd "$dir" && VIDEO_FORMAT=PAL dvdauthor -x dvd.xml > dvdauthor.log 2>&1)
fi
vobs=("$dir"/dvd/VIDEO_TS/VTS_01_[1-9].VOB)
list=$dir/title.lst
: > "$list"
for v in "${vobs[@]}"; do printf 'Z:%s\r\n' "$(printf '%s' "$v" | tr / '\\')" >> "$list"; done
mb=$(( $(cat "${vobs[@]}" | wc -c) / 1048576 ))
cat "${vobs[@]}" > /dev/null
start=$(date +%s.%N)
cat "${vobs[@]}" > /dev/null
end=$(date +%s.%N)
awk -v mb="$mb" -v s="$start" -v e="$end" 'BEGIN { printf "cat: %d MB in %.2f s = %.1f MB/s\n", mb, e - s, mb / (e - s) }'
export WINEPREFIX=$build/wineprefix WINEARCH=win32
"$build/wine-emulator" "$build/tests/filters/filechain/bench_filechain.exe" "Z:$(printf '%s' "$list" | tr / '\\')"
