#!/usr/bin/env bash
# Inputs of the multiplex tool's graph tests, made by the host's ffmpeg into
# $1/convert/graphs/in: a "-target pal-dvd" stream (MPEG-2 and AC-3), a
# "-f vob" stream (MPEG-2 and MPEG audio), one without audio and the first
# one cut short, the whole ones with ffmpeg's own stream copies beside
# them, and a finely quantised MPEG-2 title with two cuts of it. Does nothing when the set is complete and this script has not
# changed.
set -euo pipefail
dir=$1/convert/graphs
stamp="$dir/in/.complete"
sum=$(sha1sum "$0" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then exit 0; fi
rm -rf "$dir"; mkdir -p "$dir/in" "$dir/out"
cd "$dir/in"
ff() { ffmpeg -nostdin -v error -y "$@"; }
src=(-f lavfi -i testsrc=size=720x576:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4:sample_rate=48000)

ff "${src[@]}" -ac 2 -target pal-dvd -b:v 4000k pal_dvd.mpg
ff "${src[@]}" -ac 2 -c:v mpeg2video -b:v 4000k -g 12 -c:a mp2 -b:a 192k -f vob plain.vob
ff -f lavfi -i testsrc=size=352x288:rate=25:duration=2 -an -c:v mpeg2video -f vob video_only.vob

for f in pal_dvd.mpg plain.vob; do
  ff -i "$f" -map 0:v:0 -c copy -f mpeg2video "$f.video.es"
done
ff -i pal_dvd.mpg -map 0:a:0 -c copy -f ac3 pal_dvd.mpg.audio.es
ff -i plain.vob -map 0:a:0 -c copy -f mp2 plain.vob.audio.es
# Cut in the middle of a pack.
head -c 300001 pal_dvd.mpg > truncated.mpg
# The requantiser's input: a title's finely quantised MPEG-2 video in a
# program stream, its video's stream copy (also as the bare ".m2v" stream
# the DVD shrink hands over), and its beginning cut on both sides of the
# size below which it is only copied.
ff -f lavfi -i testsrc2=size=720x576:rate=25:duration=4 -an -c:v mpeg2video -q:v 2 -g 12 -f vob title.mpg
ff -i title.mpg -map 0:v:0 -c copy -f mpeg2video title.mpg.video.es
head -c 204799 title.mpg > title_204799.mpg
head -c 204800 title.mpg > title_204800.mpg
cp title.mpg.video.es title.m2v
head -c 204800 title.m2v > title_204800.m2v
echo "$sum" > "$stamp"
