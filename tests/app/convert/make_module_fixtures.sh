#!/usr/bin/env bash
# Sources of the convert module's tests, made by the host's ffmpeg into
# $1/convert/module/in: a 320x240 RGB24 AVI with PCM, a "-target pal-dvd"
# stream, a WAV tone, a red PNG picture, an empty file and a dvdauthor
# title of the pal-dvd stream; durations.txt holds ffprobe's length of each
# (name seconds).
# Does nothing when the set is complete and this script has not changed.
set -euo pipefail
dir=$1/convert/module
stamp="$dir/in/.complete"
sum=$(sha1sum "$0" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then exit 0; fi
rm -rf "$dir"; mkdir -p "$dir/in" "$dir/out"
cd "$dir/in"
ff() { ffmpeg -nostdin -v error -y "$@"; }
sine=(-f lavfi -i sine=frequency=440:duration=3:sample_rate=48000)
ff -f lavfi -i testsrc=size=320x240:rate=25:duration=3 "${sine[@]}" -ac 2 -c:v rawvideo -pix_fmt bgr24 \
  -c:a pcm_s16le clip.avi
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=3 "${sine[@]}" -ac 2 -target pal-dvd -b:v 4000k pal_dvd.mpg
ff "${sine[@]}" -ac 2 -c:a pcm_s16le tone.wav
ff -f lavfi -i color=c=red:size=100x84 -frames:v 1 thumb.png
: > empty.avi
VIDEO_FORMAT=PAL dvdauthor -o dvdtitle -t pal_dvd.mpg > /dev/null 2>&1
VIDEO_FORMAT=PAL dvdauthor -o dvdtitle -T > /dev/null 2>&1
for f in clip.avi pal_dvd.mpg tone.wav; do
  echo "$f $(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$f")"
done > durations.txt
echo "$sum" > "$stamp"
