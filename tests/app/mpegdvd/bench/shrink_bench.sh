#!/usr/bin/env bash
# DVD shrink benchmark: a VIDEO_TS of about 1 GB (one title of ten cells,
# each the same 100 s of detailed moving PAL video at 8 Mbit/s with AC-3,
# made once with ffmpeg and dvdauthor into build/bench/shrink) shrunk to
# 70 % by the shrink tool under Wine (the requantiser engine as its
# callback), beside ffmpeg re-encoding the title's video to the same size
# and cp of the folder, in MB/s of source folder, one run each from the
# same warm page cache, none flushed. The mean Y PSNR of both shrunk
# videos against the source is printed for the first cell (100 s).
#   tests/app/mpegdvd/bench/shrink_bench.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../../../.." && pwd)
build=${1:-$here/build}
tool=$build/tests/app/mpegdvd/mpegdvd_shrink_tool.exe
[ -f "$tool" ] || cmake --build "$build" --target mpegdvd_shrink_tool
data=$build/bench/shrink
mkdir -p "$data"
cd "$data"
if [ ! -d dvd/VIDEO_TS ]; then
  echo "making a 1000-second title in $data/dvd ..."
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=720x576:rate=25,noise=alls=6:allf=t+u" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 100 -target pal-dvd -aspect 4:3 -b:v 8M -maxrate 9M \
    -bufsize 1835k -g 12 -bf 2 -flags +ildct+ilme -top 1 -c:a ac3 -b:a 192k -ac 2 part.vob
  # dvdauthor takes a file named twice once: ten names for the one file.
  for i in $(seq 10); do ln -f part.vob part$i.vob; done
  vobs=$(for i in $(seq 10); do printf '<vob file="part%d.vob" />' "$i"; done)
  printf '<dvdauthor dest="dvd"><vmgm /><titleset><titles><pgc>%s</pgc></titles></titleset></dvdauthor>\n' \
    "$vobs" > dvd.xml
  VIDEO_FORMAT=PAL dvdauthor -x dvd.xml >/dev/null 2>&1
  rm -f part*.vob
fi
src=$data/dvd/VIDEO_TS
bytes=$(cat "$src"/* | wc -c)
mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')
dest=$((bytes * 70 / 100))
export WINEPREFIX=$build/wineprefix WINEARCH=win32
win() { printf 'Z:%s' "$1" | tr / '\\'; }
timed() { # label, command...
  local label=$1 start end
  shift
  cat "$src"/* > /dev/null
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  awk -v l="$label" -v mb="$mb" -v s="$start" -v e="$end" \
    'BEGIN { printf "%s: %.1f MB in %.2f s = %.1f MB/s\n", l, mb, e - s, mb / (e - s) }'
}
"$build/wine-emulator" cmd /c exit 0 >/dev/null 2>&1 || true  # the wineserver up before timing
rm -rf out tmp cp ffmpeg70.m2v
mkdir -p out/VIDEO_TS tmp
shrink() {
  "$build/wine-emulator" "$tool" "$(win "$src")" "$(win "$data/out/VIDEO_TS")" "$(win "$data/tmp")" "$dest" > shrink.log
}
timed "shrink to 70 % (Wine, 32-bit)" shrink
grep -v '^step' shrink.log | tr -d '\r'
echo "steps (read, demultiplex, requantise, scan, write) began at: $(sed -n 's/^step [0-9] at \([0-9.]*\) s.*/\1/p' shrink.log | paste -sd ' ')"
shrunk=$(cat out/VIDEO_TS/* | wc -c)
ffmpeg -nostdin -v error -y -i out/VIDEO_TS/VTS_01_1.VOB -map 0:v -c copy -t 100 -f mpeg2video ours.m2v
video=$(cat out/VIDEO_TS/VTS_01_[1-9].VOB | ffmpeg -nostdin -v error -i - -map 0:v -c copy -f mpeg2video - | wc -c)
rate=$((video * 8 / 1000))  # bit/s over the title's 1000 s
reencode() {
  cat "$src"/VTS_01_[1-9].VOB | ffmpeg -nostdin -v error -y -i - -map 0:v -c:v mpeg2video -b:v $rate \
    -maxrate $((rate * 11 / 10)) -minrate 0 -bufsize 1835k -g 12 -bf 2 -flags +ildct+ilme -top 1 -f mpeg2video ffmpeg70.m2v
}
timed "ffmpeg decode + re-encode of the video, all threads (native)" reencode
timed "cp -r of the folder" cp -r "$src" cp
echo "sizes: source $bytes bytes, destination $dest, shrunk $shrunk (video $video), ffmpeg video $(stat -c %s ffmpeg70.m2v)"
psnr() { ffmpeg -nostdin -i "$1" -i "$src/VTS_01_1.VOB" -lavfi "[0:v][1:v]psnr" -t 100 -f null - 2>&1 |
  sed -n 's/.*PSNR y:\([0-9.inf]*\).*/\1/p' | tail -1; }
echo "mean Y PSNR, first 100 s: shrink $(psnr ours.m2v) dB, ffmpeg re-encode $(psnr ffmpeg70.m2v) dB"
rm -rf out tmp cp ffmpeg70.m2v ours.m2v
