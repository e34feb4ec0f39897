#!/usr/bin/env bash
# Host checks of the real shrink (write_shrink_real.sh) of the two-title-set
# fixture to 70 %: the result fits and fills at least 95 % of the
# destination; libdvdread opens it with the source's cells; lsdvd lists the
# same titles, chapters, lengths, audio and sub-pictures; each title VOB
# decodes without a message to the source's frame count, with a mean Y
# PSNR within 4 dB of ffmpeg re-encoding the source video to the same size
# (both printed); audio and sub-picture packets are the source's byte for
# byte; no temporary file is left.
set -uo pipefail
root=$1
dir=$root/mpegdvd_shrink_real
src=$dir/src
out=$dir/out
fail=0
bad() { echo "FAIL: $*"; fail=1; }
[ -d "$out/VIDEO_TS" ] || { echo "FAIL: no result folder"; exit 1; }
dest=$(cat "$out/destsize")
size=$(cat "$out"/VIDEO_TS/* | wc -c)
echo "result $size bytes for a destination of $dest"
[ "$size" -le "$dest" ] || bad "the result is larger than the destination"
[ "$size" -ge $((dest * 95 / 100)) ] || bad "the result fills less than 95 % of the destination"
report=$("$root/mpegdvd/mvx_dvdcheck" "$out" 2>/dev/null) || bad "libdvdread refused the result"
cells() { grep -c '^cell ' <<<"$1"; }
[ "$(cells "$report")" = "$(cells "$(cat "$dir/src.check")")" ] || bad "the result has other cells than the source"
listing() { lsdvd -x "$1" 2>/dev/null | grep -vE '^(Disc Title|Longest)' | sed -E 's/(First|Last) Sector: [0-9]+//g'; }
[ -n "$(listing "$out")" ] || bad "lsdvd lists nothing"
diff <(listing "$src") <(listing "$out") >/dev/null || { bad "lsdvd lists the result differently"; diff <(listing "$src") <(listing "$out") | head -20; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
psnr() { ffmpeg -nostdin -i "$1" -i "$2" -lavfi "[0:v][1:v]psnr" -f null - 2>&1 | sed -n 's/.*PSNR y:\([0-9.inf]*\).*/\1/p' | tail -1; }
for v in VTS_01_1.VOB VTS_02_1.VOB; do
  s=$src/VIDEO_TS/$v o=$out/VIDEO_TS/$v
  errors=$(ffmpeg -nostdin -v error -i "$o" -f null - 2>&1 | head -5)
  [ -z "$errors" ] || bad "$v: ffmpeg reports: $errors"
  [ "$(frames "$o")" = "$(frames "$s")" ] || bad "$v: $(frames "$o") frames, the source has $(frames "$s")"
  # ffmpeg's re-encoding of the source video to the size of ours.
  ffmpeg -nostdin -v error -y -i "$o" -map 0:v -c copy -f mpeg2video "$work/ours.m2v"
  rate=$(awk -v b="$(stat -c %s "$work/ours.m2v")" -v n="$(frames "$s")" 'BEGIN { printf "%d", b * 8 * 25 / n }')
  ffmpeg -nostdin -v error -y -i "$s" -map 0:v -c:v mpeg2video -b:v "$rate" -maxrate $((rate * 11 / 10)) -minrate 0 \
    -bufsize 1835k -g 12 -bf 2 -flags +ildct+ilme -top 1 -f mpeg2video "$work/ffmpeg.m2v"
  ours=$(psnr "$o" "$s") theirs=$(psnr "$work/ffmpeg.m2v" "$s")
  echo "$v: mean Y PSNR $ours dB (shrink, $(stat -c %s "$work/ours.m2v") video bytes), $theirs dB (ffmpeg re-encode, $(stat -c %s "$work/ffmpeg.m2v"))"
  awk -v a="$ours" -v b="$theirs" 'BEGIN { exit !(a != "" && b != "" && a + 4 >= b) }' || bad "$v: PSNR $ours dB more than 4 dB below ffmpeg's $theirs dB"
  for kind in a s; do
    n=$(ffprobe -v error -select_streams $kind -show_entries stream=index -of csv=p=0 "$s" | wc -l)
    [ "$n" -gt 0 ] || bad "$v: no stream of kind $kind in the source"
    for ((k = 0; k < n; k++)); do
      want=$(ffmpeg -nostdin -v error -i "$s" -map 0:$kind:$k -c copy -f data - | md5sum)
      got=$(ffmpeg -nostdin -v error -i "$o" -map 0:$kind:$k -c copy -f data - | md5sum)
      [ "$want" = "$got" ] || bad "$v: stream $kind:$k differs"
    done
  done
done
[ -z "$(ls -A "$dir/tmp")" ] || bad "temporary files left: $(ls "$dir/tmp" | head -3)"
[ $fail = 0 ] && echo "real shrink outputs ok"
exit $fail
