#!/usr/bin/env bash
# The DVD a real shrink is judged on, made into $1/mpegdvd_shrink_real:
#   src/VIDEO_TS  dvdauthor, PAL: title set 1 = 16 s of detailed moving
#                 video (fine noise over a test pattern) at 8 Mbit/s with
#                 an AC-3 and an MP2 track, a spumux sub-picture stream and
#                 four chapters; title set 2 = 8 s of a zooming fractal with
#                 AC-3 only, sub-pictures and two chapters
#   src.check     the libdvdread checker's report of it
# Runs once per change of this script or the DVD library's fixtures.
set -euo pipefail
root=$1
out=$root/mpegdvd_shrink_real
stamp=$out/.stamp
want=$(cat "$0" "$root/mpegdvd/.stamp" | md5sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi
rm -rf "$out"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
ff -f lavfi -i "color=c=black@0.0:size=720x576,format=rgba,drawbox=x=120:y=420:w=320:h=56:color=white@1.0:t=fill" \
   -frames:v 1 sub.png
# title VOB, seconds, picture source, audio options...
title() {
  local vob=$1 seconds=$2 source=$3
  shift 3
  # Audio half a second shorter than the video: ffmpeg's DVD muxer stamps
  # the last AC-3 packet of audio cut at the end twice.
  local audio=$((seconds * 10 - 5))
  audio=${audio%?}.${audio: -1}
  ff -f lavfi -i "$source" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$audio" \
     -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=$audio" \
     -t "$seconds" -map 0:v -target pal-dvd -aspect 4:3 -b:v 8M -maxrate 9M -bufsize 1835k -g 12 -bf 2 \
     -flags +ildct+ilme -top 1 "$@" plain.vob
  local spus="" t=1
  while [ $t -lt "$seconds" ]; do
    spus+="<spu start=\"00:00:$(printf %02d $t).00\" end=\"00:00:$(printf %02d $t).80\" image=\"sub.png\" />"
    t=$((t + 3))
  done
  echo "<subpictures><stream>$spus</stream></subpictures>" > sub.xml
  spumux -s 0 sub.xml < plain.vob > "$vob" 2>> spumux.log
  rm plain.vob
}
title t1.vob 16 "testsrc2=size=720x576:rate=25,noise=alls=6:allf=t+u" -map 1:a -map 2:a -c:a:0 ac3 -b:a:0 192k -c:a:1 mp2 -b:a:1 192k -ac 2
title t2.vob 8 "mandelbrot=size=720x576:rate=25,noise=alls=10:allf=t+u" -map 1:a -c:a ac3 -b:a 192k -ac 2
cat > dvd.xml <<'XML'
<dvdauthor dest="src">
  <vmgm />
  <titleset>
    <titles>
      <audio lang="en" /><audio lang="de" /><subpicture lang="en" />
      <pgc><vob file="t1.vob" chapters="0,4,8,12" /></pgc>
    </titles>
  </titleset>
  <titleset>
    <titles>
      <audio lang="en" /><subpicture lang="en" />
      <pgc><vob file="t2.vob" chapters="0,4" /></pgc>
    </titles>
  </titleset>
</dvdauthor>
XML
VIDEO_FORMAT=PAL dvdauthor -x dvd.xml > dvdauthor.log 2>&1 || { cat dvdauthor.log >&2; exit 1; }
"$root/mpegdvd/mvx_dvdcheck" src > src.check 2>/dev/null
rm -f t1.vob t2.vob sub.png sub.xml
echo "$want" > "$stamp"
