#!/usr/bin/env bash
# Host checks of the shrink result that ShrinkOutputsMain wrote from the
# two-title-set fixture with the byte-dropping requantiser: libdvdread
# opens it with the source's cells, lsdvd lists the same titles, chapters,
# lengths, audio and sub-pictures, and the audio packets of every title
# VOB are ffmpeg's copy of the source's, byte for byte.
set -uo pipefail
root=$1
src=$root/mpegdvd_copy/dvd2
out=$root/mpegdvd_shrink/out/drop
check=$root/mpegdvd/mvx_dvdcheck
fail=0
bad() { echo "FAIL: $*"; fail=1; }
[ -d "$out/VIDEO_TS" ] || { echo "FAIL: no result folder"; exit 1; }
report=$("$check" "$out" 2>/dev/null) || bad "libdvdread refused the result"
cells() { grep -c '^cell ' <<<"$1"; }
[ "$(cells "$report")" = "$(cells "$(cat "$root/mpegdvd_copy/dvd2.check")")" ] || bad "the result has other cells than the source"
# lsdvd's listing without the sizes and sectors that the shrink changes.
listing() { lsdvd -x "$1" 2>/dev/null | grep -vE '^(Disc Title|Longest)' | sed -E 's/(First|Last) Sector: [0-9]+//g'; }
[ -n "$(listing "$out")" ] || bad "lsdvd lists nothing"
diff <(listing "$src") <(listing "$out") >/dev/null || { bad "lsdvd lists the result differently"; diff <(listing "$src") <(listing "$out") | head -20; }
for v in VTS_01_1.VOB VTS_02_1.VOB; do
  n=$(ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 "$src/VIDEO_TS/$v" | wc -l)
  [ "$n" -gt 0 ] || bad "$v: no audio in the source"
  for ((a = 0; a < n; a++)); do
    want=$(ffmpeg -nostdin -v error -i "$src/VIDEO_TS/$v" -map 0:a:$a -c copy -f data - | md5sum)
    got=$(ffmpeg -nostdin -v error -i "$out/VIDEO_TS/$v" -map 0:a:$a -c copy -f data - | md5sum)
    [ "$want" = "$got" ] || bad "$v: audio stream $a differs"
  done
  [ "$(stat -c %s "$out/VIDEO_TS/$v")" -lt "$(stat -c %s "$src/VIDEO_TS/$v")" ] || bad "$v did not shrink"
done
[ -z "$(ls -A "$root/mpegdvd_shrink/out/tmp")" ] || bad "temporary files left"
exit $fail
