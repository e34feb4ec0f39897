#!/usr/bin/env bash
# Folders for the title reader and the quick copy, made from the DVD
# library's fixtures in $1/mpegdvd into $1/mpegdvd_copy:
#   dvd2/VIDEO_TS   dvdauthor: title set 1 = program.vob (3 chapters);
#                   title set 2 = program2.vob, program.vob (3 chapters),
#                   chap6.vob as three titles
#   chap6/VIDEO_TS  dvdauthor: one title of six 1-second chapters (closed GOPs,
#                   so that every part decodes from its first picture)
#   dvd2split/VIDEO_TS  dvd2 with VTS_02_1.VOB cut after 700 sectors into
#                   VTS_02_1.VOB and VTS_02_2.VOB
#   dvd2.check, chap6.check   the libdvdread checker's reports of them
set -euo pipefail
root=$1
src=$root/mpegdvd
out=$root/mpegdvd_copy
stamp=$out/.stamp
want=$(cat "$0" "$src/.stamp" | md5sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi
rm -rf "$out"
mkdir -p "$out"
cd "$out"
ffmpeg -nostdin -v error -threads 1 -y -f lavfi -i "testsrc2=size=720x576:rate=25" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 6 -map 0:v -map 1:a -target pal-dvd -aspect 4:3 \
  -b:v 4M -g 12 -bf 2 -flags +cgop -sc_threshold 1000000000 -c:a mp2 -b:a 192k -ac 2 chap6.vob
cat > dvd2.xml <<XML
<dvdauthor dest="dvd2">
  <vmgm />
  <titleset>
    <titles><pgc><vob file="$src/program.vob" chapters="0,1,2" /></pgc></titles>
  </titleset>
  <titleset>
    <titles>
      <pgc><vob file="$src/program2.vob" /></pgc>
      <pgc><vob file="$src/program.vob" chapters="0,1,2" /></pgc>
      <pgc><vob file="$out/chap6.vob" chapters="0,1,2" /></pgc>
    </titles>
  </titleset>
</dvdauthor>
XML
cat > chap6.xml <<'XML'
<dvdauthor dest="chap6">
  <vmgm />
  <titleset>
    <titles><pgc><vob file="chap6.vob" chapters="0,1,2,3,4,5" /></pgc></titles>
  </titleset>
</dvdauthor>
XML
for d in dvd2 chap6; do
  VIDEO_FORMAT=PAL dvdauthor -x $d.xml > $d.log 2>&1 || { cat $d.log >&2; exit 1; }
  "$src/mvx_dvdcheck" $d > $d.check 2>/dev/null
done
# The same folder with title set 2's title VOB split into two files, so
# that its middle title crosses from VTS_02_1.VOB into VTS_02_2.VOB.
cp -r dvd2 dvd2split
v=dvd2split/VIDEO_TS/VTS_02_1.VOB
dd if=$v of=dvd2split/VIDEO_TS/VTS_02_2.VOB bs=2048 skip=700 status=none
truncate -s $((700 * 2048)) $v
echo "$want" > "$stamp"
