#!/usr/bin/env bash
# Judges what discproject_outputs wrote into $1/out with outside tools:
# ffprobe and ffmpeg (the menu stills), xmllint (the saved start menu),
# lsdvd, dvdunauthor, isoinfo, udfinfo and xorriso (the DVD projects) and
# vcd-info (the VCD and SVCD images), isoinfo and xorriso (the data image).
set -euo pipefail
dir=$1
out=$dir/out
in=$dir/in
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

# Every project succeeded and left no demultiplexed file behind.
while read -r name result leftovers; do
  [ "$result" = 1 ] || fail "$name: image creation failed"
  [ "$leftovers" = 0 ] || fail "$name: $leftovers demultiplexed files left"
done < "$out/result.txt"
[ "$(wc -l < "$out/result.txt")" = 8 ] || fail "projects missing from result.txt"

# Stills: one picture each, judged against ffmpeg's own video-range
# conversion of the picture.
psnr() {
  ffmpeg -nostdin -i "$1" -i "$2" -lavfi "[1:v]format=yuv420p[ref];[0:v][ref]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p'
}
read -r codec width height frames < <(ffprobe -v error -count_frames \
  -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0 "$out/still_dvd.m2v" | tr ',' ' ')
[ "$codec $width $height $frames" = "mpeg2video 704 576 1" ] || fail "DVD still: $codec $width $height $frames"
[ ! -e "$out/still_dvd_never.mpg" ] || fail "a DVD still was multiplexed"
[ "$(ffprobe -v error -show_entries format=format_name -of csv=p=0 "$out/still_vcd.mpg")" = mpeg ] ||
  fail "VCD still is no program stream"
[ "$(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 "$out/still_vcd.mpg")" = \
  "mpeg1video,352,288" ] || fail "VCD still stream"
for pair in "still_dvd.m2v menu704.png" "still_vcd.mpg menu352.png"; do
  set -- $pair
  value=$(psnr "$out/$1" "$in/$2")
  awk -v p="$value" 'BEGIN { exit !(p == "inf" || p >= 30) }' || fail "$1: PSNR $value dB"
done

# The saved start menu carries its keys.
for key in projectType projectTVStandard BackgroundPicture Header/Text Header/Font Header/Color Header/FontSize \
           Footer/Font Title/FontSize; do
  xmllint --xpath "/Morvantix/StartMenu/$key" "$out/menu.xml" >/dev/null 2>&1 || fail "menu.xml: no $key"
done
[ "$(xmllint --xpath 'string(/Morvantix/StartMenu/Header/Text)' "$out/menu.xml")" = "Header text" ] ||
  fail "menu.xml: header text"

# DVD projects: titles with their lengths and audio, in the folder and in the
# image.
titles() {  # titles SOURCE -> "number seconds audio" per title
  lsdvd -x "$1" 2>/dev/null | sed -n \
    's/^Title: \([0-9]*\), Length: \([0-9:]*\)\.[0-9]* .*Audio streams: \([0-9]*\).*/\1 \2 \3/p' |
    while read -r n t a; do IFS=: read -r h m s <<<"$t"; echo "$((10#$n)) $((10#$h * 3600 + 10#$m * 60 + 10#$s)) $a"; done
}
expect_titles() {  # expect_titles SOURCE "n seconds" ...
  local source=$1 list; shift
  list=$(titles "$source")
  local want n secs got
  for want in "$@"; do
    read -r n secs <<<"$want"
    got=$(awk -v n="$n" '$1 == n { print $2, $3 }' <<<"$list")
    [ -n "$got" ] || fail "$source: no title $n"
    read -r gs ga <<<"$got"
    [ $((gs - secs)) -le 1 ] && [ $((secs - gs)) -le 1 ] || fail "$source: title $n lasts $gs s, not $secs"
    [ "$ga" -ge 1 ] || fail "$source: title $n without audio"
  done
}
dvd=$out/dvd/item/DVDVolume
image=$out/dvd/image/disc.iso
expect_titles "$dvd" "1 4" "2 3"
expect_titles "$image" "1 4" "2 3"
expect_titles "$out/dvd_same_names/item/DVDVolume" "1 2" "2 5" "3 3"

# Two menu buttons over the two thumbnails, jumping to titles 1 and 2.
( cd "$tmp" && dvdunauthor "$dvd/VIDEO_TS" >/dev/null 2>&1 )
jumps=$(sed -n '/<buttons/,/<\/buttons>/p' "$tmp/dvdauthor.xml" | grep -o 'jump title [0-9]*' | tr '\n' ',')
[ "$jumps" = "jump title 1,jump title 2," ] || fail "menu buttons: $jumps"
buttons=$(python3 "$here/menu_buttons.py" "$dvd/VIDEO_TS/VTS_01_0.VOB" | tr '\n' ',')
[ "$buttons" = "112 192 352 384 2 2 1 1,368 192 608 384 1 1 2 2," ] || fail "button rectangles: $buttons"

# The image: volume id, UDF 1.02, and the folder's files.
grep -qx 'Volume id: VERIZADE' <<<"$(isoinfo -d -i "$image")" || fail "volume id"
grep -aqx 'udfrev=1.02' <<<"$(udfinfo "$image" 2>/dev/null)" || fail "UDF revision"
xorriso -osirrox on -indev "$image" -extract / "$tmp/iso" >/dev/null 2>&1
diff -r "$dvd/VIDEO_TS" "$tmp/iso/VIDEO_TS" >/dev/null || fail "image files differ from the folder"

# VCD and SVCD images.
info=$(vcd-info -i "$out/vcd/image/vcd.cue" 2>&1)
grep -q 'VCD 2.0 detected' <<<"$info" || fail "no VCD 2.0"
grep -q "volume id: \`VERIZADE'" <<<"$info" || fail "VCD volume id"
grep -q 'number of segments: 1' <<<"$info" || fail "VCD menu segment"
[ "$(grep -c 'play-item\[0\]: SEQUENCE' <<<"$info")" -ge 2 ] || fail "VCD sequences"
sel=$(awk '/selection list descriptor/ { on = 1 } on && /^$/ { exit } on' <<<"$info")
grep -q 'NOS: 2' <<<"$sel" || fail "selection list of two"
grep -q 'play-item: SEGMENT\[0\]' <<<"$sel" || fail "selection shows the menu segment"
svcd=$(vcd-info -i "$out/svcd/image/svcd.cue" 2>&1)
grep -q 'SVCD detected' <<<"$svcd" || fail "no SVCD"
# The data image: its listing, volume id and files.
data=$out/data/image/data.iso
listing=$(isoinfo -l -i "$data" | awk '$NF ~ /;1$/ { print $5, $NF }' | tr '\n' ',')
[ "$listing" = "11 ONE.TXT;1,6 THREE.TXT;1,70000 TWO.BIN;1," ] || fail "data listing: $listing"
grep -qx 'Volume id: VERIZADE' <<<"$(isoinfo -d -i "$data")" || fail "data volume id"
xorriso -osirrox on -indev "$data" -extract / "$tmp/data" >/dev/null 2>&1
for f in one.txt two.bin three.txt; do
  cmp -s "$in/data/$f" "$tmp/data/${f^^}" || fail "data image: $f differs"
done
# The project made through the dialogs, the mastered folder, and the title
# selection's program chains against lsdvd.
while read -r name result; do
  [ "$result" = 1 ] || fail "$name: failed"
done < "$out/project_result.txt"
[ "$(wc -l < "$out/project_result.txt")" = 2 ] || fail "project results missing"
# The two programs, then the title that plays them both.
expect_titles "$out/project/image/project.iso" "1 3" "2 2" "3 5"
[ "$(titles "$out/project/image/project.iso" | wc -l)" = 3 ] || fail "project: not two titles and the play-all"
master=$out/master/image/master.iso
grep -qx 'Volume id: VERIZADE' <<<"$(isoinfo -d -i "$master")" || fail "master: volume id"
grep -aqx 'udfrev=1.02' <<<"$(udfinfo "$master" 2>/dev/null)" || fail "master: UDF revision"
expect_titles "$master" "1 4" "2 3"
xorriso -osirrox on -indev "$master" -extract / "$tmp/master" >/dev/null 2>&1
diff -r "$in/twotitles/VIDEO_TS" "$tmp/master/VIDEO_TS" >/dev/null || fail "master: files differ from the folder"
# lsdvd -x: "Title: 02, Length: 00:00:03.000 ..." and "Audio: 1, ... Format: ac3, ...".
lsdvd -x "$in/twotitles" 2>/dev/null | awk '
  /^Title: / { if (line != "") print line; split($4, t, "."); line = ($2 + 0) " 1 " t[1]; next }
  /^\tAudio: / { f = $0; sub(/.*Format: /, "", f); sub(/,.*/, "", f); line = line " " (f == "ac3" ? "AC3" : f ~ /^mpeg/ ? "MPEG" : f == "lpcm" ? "PCM" : toupper(f)) }
  END { if (line != "") print line }' > "$tmp/lsdvd_titles.txt"
sed 's/\.[0-9][0-9]\( \|$\)/\1/' "$out/titles_shown.txt" > "$tmp/shown_titles.txt"
diff "$tmp/lsdvd_titles.txt" "$tmp/shown_titles.txt" >&2 || fail "title selection differs from lsdvd -x"
echo "disc-project outputs pass"

# Ten titles on one page: libdvdnav plays each button's title and comes back
# to the menu after every one.
want="menu"
for n in 1 2 3 4 5 6 7 8 9 10; do want="$want title $n menu"; done
want="$want stop"
got=$("$in/mvx_dvdplay" --buttons "$out/dvd_ten/item/DVDVolume" 2>/dev/null |
  grep -E '^(menu|title [0-9]+|stop|loop|error)$' | tr '\n' ' ' | sed 's/ $//') || true
[ "$got" = "$want" ] || fail "ten titles play as: $got"
# Ten titles and the chain that plays them all.
[ "$(lsdvd "$out/dvd_ten/image/ten.iso" 2>/dev/null | grep -c '^Title: ')" = 11 ] || fail "ten titles: image"
# Each with the audio it had, NTSC.
audio=$(lsdvd -a "$out/dvd_ten/image/ten.iso" 2>/dev/null | LC_ALL=C tr -d "\r" |
  LC_ALL=C sed -n 's/^Title: \([0-9]*\), .*Audio streams: \([0-9]*\).*/T\1:\2/p; s/.*Format: \([a-z0-9]*\) *, Frequency.*/\1/p' |
  head -30 | tr '\n' ' ')
want="" n=0
for t in 01 02 03 04 05 06 07 08 09 10; do
  case $((n % 3)) in 0) f=mpeg1 ;; 1) f=ac3 ;; 2) f=lpcm ;; esac
  want="$want T$t:01 $f"; n=$((n + 1))
done
[ "${audio% T11*}" = "${want# }" ] || fail "ten titles' audio: $audio"
[ "$(lsdvd -v "$out/dvd_ten/image/ten.iso" 2>/dev/null | grep -c 'Format: NTSC')" -ge 10 ] || fail "ten titles: not NTSC"
# The chapters set in the track editor: each title has as many as were set,
# each starting at the first GOP at or after its frame (NTSC GOPs hold at
# most 18 pictures; a frame's slack for the IFO's rounded times).
lsdvd -c "$out/dvd_ten/image/ten.iso" 2>/dev/null | LC_ALL=C tr -d "\r" | awk '
  /^Title: / { t = $2 + 0; start = 0; next }
  /^\tChapter: / { split($4, l, /[:,]/); starts[t] = starts[t] " " start; start += (l[1] * 3600 + l[2] * 60 + l[3]) * 1000 }
  END { for (t = 1; t <= 10; ++t) print t starts[t] }' > "$tmp/ten_chapters.txt"
while read -r n set; do
  got=$(awk -v n="$n" '$1 == n { $1 = ""; print }' "$tmp/ten_chapters.txt")
  read -ra want <<<"$set"
  read -ra have <<<"$got"
  [ "${#have[@]}" = "${#want[@]}" ] || fail "ten titles: title $n has ${#have[@]} chapters, not ${#want[@]} (starts:$got)"
  for i in "${!want[@]}"; do
    awk -v f="${want[$i]}" -v ms="${have[$i]}" 'BEGIN { d = ms - f * 1001 / 30; exit !(d >= -34 && d <= 18 * 1001 / 30 + 34) }' ||
      fail "ten titles: title $n chapter $((i + 1)) starts at ${have[$i]} ms, set at frame ${want[$i]}"
  done
done < "$out/ten_chapters.txt"

# The audio of every title: AC-3 as AC-3, WAV as LPCM at 48 kHz (the
# chain of all titles has both).
audio=$(lsdvd -a "$out/dvd_audio/item/DVDVolume" 2>/dev/null | LC_ALL=C tr -d "\r" |
  LC_ALL=C sed -n 's/^Title: \([0-9]*\),.*/T\1/p; s/.*Format: \([a-z0-9]*\) *, Frequency: \([0-9]*\),.*/\1 \2/p' | tr '\n' ' ')
[ "$audio" = "T01 ac3 48000 T02 lpcm 48000 T03 lpcm 48000 T04 ac3 48000 lpcm 48000 " ] ||
  fail "audio of the titles: $audio"

# An NTSC project is NTSC throughout: its title and its menu.
lsdvd -v "$out/dvd_ntsc/item/DVDVolume" 2>/dev/null | grep -q 'Format: NTSC' || fail "NTSC title authored as PAL"
ffprobe -v error -select_streams v:0 -show_entries stream=height -of csv=p=0 \
  "$out/dvd_ntsc/item/DVDVolume/VIDEO_TS/VTS_01_0.VOB" | grep -qx '480,*' || fail "NTSC project with a PAL menu"
echo "NTSC, audio and ten-title projects pass"
