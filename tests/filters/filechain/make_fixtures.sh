#!/usr/bin/env bash
# Test data of the multiple-file source in $1/filechain:
#   t0.vob, t1.vob  PAL DVD program streams (2 s and 3 s): MPEG-2 video, AC-3
#                   0x80, MP2 0xC0 and 0xC1, and sub-pictures 0x20, 0x21 and
#                   0x23 (spumux)
#   dvd/VIDEO_TS    dvdauthor: one title set of two PGCs (t0.vob, t1.vob)
#   dvd.check       the libdvdread checker's report of it
#   pgc1.range      "first last" sectors of PGC 1 (index 1) from that report
#   pgc1.vob        those sectors cut from VTS_01_1.VOB with dd
#   pgc1.ac3, pgc1.c0.mp2, pgc1.c1.mp2   ffmpeg -map 0:a:N -c copy of pgc1.vob
#   pgc1.sub0, .sub1, .sub3   sub-picture payloads of pgc1.vob (a pack walk)
#   part_a.vob, empty.vob, part_b.vob, part_c.vob   VTS_01_1.VOB cut in three
#                   (at sectors 100 and 230) with an empty file between
#   title.m2v, pgc1.m2v   ffmpeg -map 0:v -c copy of VTS_01_1.VOB and pgc1.vob
#   title.ac3, title.c0.mp2, title.c1.mp2   its audio streams, copied likewise
# Runs once per change of this script or the DVD library's fixtures.
set -euo pipefail
root=$1
src=$root/mpegdvd
out=$root/filechain
stamp=$out/.stamp
want=$(cat "$0" "$src/.stamp" | md5sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi
rm -rf "$out"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -threads 1 -y "$@"; }
stream() {  # stream OUT SECONDS VIDEOSRC
  ff -f lavfi -i "$3=size=720x576:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
     -f lavfi -i "sine=frequency=660:sample_rate=48000" -f lavfi -i "sine=frequency=880:sample_rate=48000" \
     -t "$2" -map 0:v -map 1:a -map 2:a -map 3:a -target pal-dvd -aspect 4:3 -b:v 4M -g 12 -bf 2 \
     -c:a:0 ac3 -b:a:0 192k -c:a:1 mp2 -b:a:1 192k -c:a:2 mp2 -b:a:2 128k -ac 2 plain.vob
  for n in 0 1 3; do
    spumux -s $n sub.xml < plain.vob > with.vob 2>> spumux.log
    mv with.vob plain.vob
  done
  mv plain.vob "$1"
}
ff -f lavfi -i "color=c=black@0.0:size=720x576,format=rgba,drawbox=x=100:y=400:w=300:h=60:color=white@1.0:t=fill" \
   -frames:v 1 sub.png
cat > sub.xml <<'XML'
<subpictures><stream>
  <spu start="00:00:00.40" end="00:00:01.20" image="sub.png" />
  <spu start="00:00:01.50" end="00:00:01.90" image="sub.png" />
</stream></subpictures>
XML
stream t0.vob 2 testsrc2
stream t1.vob 3 testsrc
cat > dvd.xml <<'XML'
<dvdauthor dest="dvd">
  <vmgm />
  <titleset>
    <titles>
      <audio lang="en" /><audio lang="de" /><audio lang="fr" />
      <subpicture lang="en" /><subpicture lang="de" /><subpicture lang="fr" /><subpicture lang="it" />
      <pgc><vob file="t0.vob" /></pgc>
      <pgc><vob file="t1.vob" /></pgc>
    </titles>
  </titleset>
</dvdauthor>
XML
VIDEO_FORMAT=PAL dvdauthor -x dvd.xml > dvdauthor.log 2>&1 || { cat dvdauthor.log >&2; exit 1; }
"$src/mvx_dvdcheck" dvd > dvd.check 2>/dev/null
vob=dvd/VIDEO_TS/VTS_01_1.VOB
# PGC 1 of title set 1: the first cell's first sector to the last cell's last.
awk '$1 == "cell" && $2 == 1 && $3 == 2 {
       for (i = 5; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
       if (first == "") first = f["first"]; last = f["last"] }
     END { if (first == "") exit 1; print first, last }' dvd.check > pgc1.range
read -r first last < pgc1.range
dd if=$vob of=pgc1.vob bs=2048 skip="$first" count=$((last - first + 1)) status=none
ff -i pgc1.vob -map 0:a:0 -c copy -f ac3 pgc1.ac3
ff -i pgc1.vob -map 0:i:0x1c0 -c copy -f mp2 pgc1.c0.mp2
ff -i pgc1.vob -map 0:i:0x1c1 -c copy -f mp2 pgc1.c1.mp2
# Sub-picture payloads: every 2048-byte pack whose first packet is private
# stream 1 with sub-stream 0x20 + n, the bytes after the sub-stream id.
python3 - pgc1.vob <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
outs = {n: bytearray() for n in (0, 1, 2, 3)}
for at in range(0, len(data) - 2047, 2048):
    p = data[at:at + 2048]
    if p[0:4] != b'\x00\x00\x01\xba':
        continue
    o = 14 + (p[13] & 7)
    if p[o:o + 4] != b'\x00\x00\x01\xbd':
        continue
    end = min(2048, o + 6 + (p[o + 4] << 8 | p[o + 5]))
    pay = o + 9 + p[o + 8]
    if pay < end and 0x20 <= p[pay] <= 0x23:
        outs[p[pay] - 0x20] += p[pay + 1:end]
for n, b in outs.items():
    if b:
        open('pgc1.sub%d' % n, 'wb').write(b)
PY
[ -s pgc1.sub0 ] && [ -s pgc1.sub1 ] && [ -s pgc1.sub3 ] && [ ! -e pgc1.sub2 ]
dd if=$vob of=part_a.vob bs=2048 count=100 status=none
dd if=$vob of=part_b.vob bs=2048 skip=100 count=130 status=none
dd if=$vob of=part_c.vob bs=2048 skip=230 status=none
: > empty.vob
ff -i $vob -map 0:v:0 -c copy -f mpeg2video title.m2v
ff -i $vob -map 0:a:0 -c copy -f ac3 title.ac3
ff -i $vob -map 0:i:0x1c0 -c copy -f mp2 title.c0.mp2
ff -i $vob -map 0:i:0x1c1 -c copy -f mp2 title.c1.mp2
ff -i pgc1.vob -map 0:v:0 -c copy -f mpeg2video pgc1.m2v
rm -f sub.png
echo "$want" > "$stamp"
