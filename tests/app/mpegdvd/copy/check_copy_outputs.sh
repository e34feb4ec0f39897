#!/usr/bin/env bash
# Host checks of a quick copy of the six-chapter title in parts of 600
# sectors ($1/mpegdvd_copy/out/host-chap6; $2 is the quick copy tool): each part is a VIDEO_TS folder
# that lsdvd lists as one title with a chapter per cell, that libdvdread
# opens, whose VOB decodes without a word and holds its cells' frames; and
# the title reader's copy of a PGC equals its sectors cut with dd.
set -uo pipefail
root=$1
dir=$root/mpegdvd_copy
check=$root/mpegdvd/mvx_dvdcheck
tool=$2
fail=0
bad() { echo "FAIL: $*"; fail=1; }
# libdvdnav plays each part from its first play: its one title, then the end.
play=$(mktemp -d)
trap 'rm -rf "$play"' EXIT
gcc -std=c99 -O2 -o "$play/mvx_dvdplay" "$(dirname "$0")/../tools/mvx_dvdplay.c" -ldvdnav -ldvdread ||
  bad "cannot build the libdvdnav play-through"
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
  # The video manager agrees with the part: lsdvd's chapters are the part's
  # (taken from its VMG title), and the play is the title alone.
  vmg_parts=$(python3 -c 'import sys,struct; d=open(sys.argv[1],"rb").read(); t=struct.unpack(">I",d[0xC4:0xC8])[0]*2048; print(struct.unpack(">H",d[t+8+2:t+8+4])[0])' "$p/VIDEO_TS/VIDEO_TS.IFO")
  [ "$vmg_parts" = "$cells" ] || bad "$name: its VMG counts $vmg_parts chapters for $cells cells"
  played=$("$play/mvx_dvdplay" "$p" 2>/dev/null | grep -E '^(menu|title [0-9]+|stop|loop|error)$' | tr '\n' ' ')
  [ "$played" = "title 1 stop " ] || bad "$name: libdvdnav plays $played"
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
# Part 1 mastered into an image: the ISO and UDF readers take it, lsdvd
# lists the same title from it as from the folder, and the folder that
# xorriso extracts from it copies to the same parts as the part folder.
img=$dir/out/part1.iso
part1=$dir/out/host-chap6/part1
if [ -s "$img" ]; then
  isoinfo -d -i "$img" | grep -q '^Volume id: MORVANTIX_PART1$' || bad "isoinfo does not read the part image"
  udfinfo "$img" 2>/dev/null | grep -q '^udfrev=1.02$' || bad "udfinfo does not read the part image"
  titles() { lsdvd -x "$1" 2>/dev/null | grep -E '^(Title|	|Longest)'; }
  [ "$(titles "$part1")" = "$(titles "$img")" ] || bad "lsdvd lists the image and the folder differently"
  x=$dir/out/extracted
  rm -rf "$x" "$dir/out/from-image" "$dir/out/from-folder"
  xorriso -osirrox on -indev "$img" -extract / "$x" >/dev/null 2>&1 || bad "xorriso could not extract the part image"
  chmod -R u+w "$x" 2>/dev/null
  "$MVX_EMULATOR" "$tool" "Z:$x/VIDEO_TS" "Z:$dir/out/from-image" 1 1 $((300 * 2048)) >/dev/null 2>&1 || bad "no copy of the extracted folder"
  "$MVX_EMULATOR" "$tool" "Z:$part1/VIDEO_TS" "Z:$dir/out/from-folder" 1 1 $((300 * 2048)) >/dev/null 2>&1 || bad "no copy of the part folder"
  (cd "$dir/out/from-folder" && find . -type f | sort | xargs md5sum) > "$dir/out/folder.md5"
  (cd "$dir/out/from-image" && find . -type f | sort | xargs md5sum) > "$dir/out/image.md5"
  [ -s "$dir/out/folder.md5" ] && cmp -s "$dir/out/folder.md5" "$dir/out/image.md5" || bad "copies of the image and of the folder differ"
else
  bad "no part image"
fi
[ $fail = 0 ] && echo "quick copy parts and title reads check out"
exit $fail
