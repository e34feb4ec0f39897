#!/usr/bin/env bash
# Quick copy benchmark: a title of about MB megabytes (default 1024, made
# once with ffmpeg and dvdauthor into build/bench/quickcopy) copied into
# parts by the quick copy under Wine, beside cp of its title VOBs and
# dvdbackup -t of the same title, in MB/s of title data, one run each from
# the same warm page cache, none of them flushed.
#   tests/app/mpegdvd/bench/quickcopy_bench.sh [MB] [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../../../.." && pwd)
mb=${1:-1024}
build=${2:-$here/build}
tool=$build/tests/app/mpegdvd/mpegdvd_quickcopy_tool.exe
[ -f "$tool" ] || cmake --build "$build" --target mpegdvd_quickcopy_tool
data=$build/bench/quickcopy
mkdir -p "$data"
cd "$data"
if [ ! -d "dvd$mb/VIDEO_TS" ]; then
  # 8 Mbit/s: about one megabyte a second of title.
  secs=$mb
  echo "making a ${secs}-second title in $data/dvd$mb ..."
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=720x576:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
    -t "$secs" -target pal-dvd -b:v 7.5M -maxrate 8M -g 12 -c:a mp2 -b:a 224k title.vob
  chapters=$(seq -s, 0 60 "$secs")
  printf '<dvdauthor dest="dvd%s"><vmgm /><titleset><titles><pgc><vob file="title.vob" chapters="%s" /></pgc></titles></titleset></dvdauthor>\n' \
    "$mb" "$chapters" > dvd.xml
  VIDEO_FORMAT=PAL dvdauthor -x dvd.xml >/dev/null 2>&1
  rm -f title.vob
fi
src=$data/dvd$mb/VIDEO_TS
bytes=$(cat "$src"/VTS_01_[1-9].VOB | wc -c)
cat "$src"/VTS_01_[1-9].VOB > /dev/null  # warm the page cache
rate() { awk -v b="$bytes" -v s="$1" 'BEGIN {printf "%.1f", b / 1e6 / s}'; }
timed() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc -l; }
rm -rf out; mkdir -p out
export WINEPREFIX=$build/wineprefix WINEARCH=win32
q=$(timed "$build/wine-emulator" "$tool" "Z:$src" "Z:$data/out/quick" 1 1 $((4300 * 1024 * 1024)))
c=$(timed cp "$src"/VTS_01_1.VOB "$src"/VTS_01_[2-9].VOB out/ 2>/dev/null || true)
d=$(timed dvdbackup -t 1 -i "$data/dvd$mb" -o "$data/out/backup" -n title)
printf 'title of %.1f MB\n' "$(echo "$bytes / 1000000" | bc -l)"
printf '  quick copy:    %6.2f s  %7s MB/s\n' "$q" "$(rate "$q")"
printf '  cp of the VOBs:%6.2f s  %7s MB/s\n' "$c" "$(rate "$c")"
printf '  dvdbackup -t:  %6.2f s  %7s MB/s\n' "$d" "$(rate "$d")"
rm -rf out
