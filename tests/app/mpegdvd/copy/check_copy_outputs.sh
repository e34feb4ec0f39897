#!/usr/bin/env bash
# Host checks of a quick copy of the six-chapter title in parts of 600
# sectors ($1/mpegdvd_copy/out/host-chap6): each part is a VIDEO_TS folder
# that lsdvd lists as one title with a chapter per cell, that libdvdread
# opens, whose VOB decodes without a word and holds its cells' frames; and
# the title reader's copy of a PGC equals its sectors cut with dd.
set -uo pipefail
root=$1
dir=$root/mpegdvd_copy
check=$root/mpegdvd/mvx_dvdcheck
fail=0
bad() { echo "FAIL: $*"; fail=1; }
parts=$(ls -d "$dir"/out/host-chap6/part* 2>/dev/null | wc -l)
[ "$parts" = 3 ] || bad "expected 3 parts, found $parts"
for p in "$dir"/out/host-chap6/part*; do
  name=$(basename "$p")
  report=$("$check" "$p" 2>/dev/null) || { bad "$name: libdvdread refused it"; continue; }
  cells=$(grep -c '^cell 1 1 ' <<<"$report")
  info=$(lsdvd -x "$p" 2>/dev/null)
  titles=$(grep -c '^Title: ' <<<"$info")
  chapters=$(grep -c 'Chapter: ' <<<"$info")
  [ "$titles" = 1 ] || bad "$name: lsdvd lists $titles titles"
  [ "$chapters" = "$cells" ] || bad "$name: $chapters chapters for $cells cells"
  vob=$p/VIDEO_TS/VTS_01_1.VOB
  # A part after the first starts at a cell boundary, where the audio is in
  # the middle of a frame: only the video is asked to decode without a word.
  errors=$(ffmpeg -nostdin -v error -i "$vob" -map 0:v -f null - 2>&1 | grep -v '^\[mp2 @ [0-9a-fx]*\] Header missing$')
  [ -z "$errors" ] || bad "$name: ffmpeg: $errors"
  # Frames of the cells (hh:mm:ss.ff at 25 fps) against the frames decoded.
  want=$(awk '/^cell 1 1 /{split($NF, t, "="); split(t[2], a, "[:.]"); n += ((a[1] * 60 + a[2]) * 60 + a[3]) * 25 + a[4]} END {print n}' <<<"$report")
  got=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of default=nw=1:nk=1 "$vob" 2>/dev/null)
  [ "$got" = "$want" ] || bad "$name: $got frames decoded, its cells hold $want"
done
# The reader's PGC 2 of title set 2 is sectors 633 to 942 of its title VOBs.
cat "$dir"/dvd2split/VIDEO_TS/VTS_02_[1-9].VOB > "$dir/out/joined.vob"
dd if="$dir/out/joined.vob" of="$dir/out/pgc2.dd" bs=2048 skip=633 count=310 status=none
cmp -s "$dir/out/pgc2.dd" "$dir/out/titleread-pgc2.vob" || bad "the title reader's PGC differs from its sectors"
rm -f "$dir/out/joined.vob" "$dir/out/pgc2.dd"
[ $fail = 0 ] && echo "quick copy parts and title reads check out"
exit $fail
