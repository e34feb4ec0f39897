#!/usr/bin/env bash
# Sources of the conversion-graph tests, made by the host's ffmpeg into
# $1/convert/conversion/in: a "-target pal-dvd" stream (MPEG-2 and AC-3)
# with ffmpeg's stream copy of its video beside it, a 320x240 RGB24 AVI
# with PCM and its RGB32 twin, a 16:9 720x576 RGB24 AVI, a noisy 352x288 AVI
# with PCM, a 640x480 AVI with MPEG-4 video and MP3 audio, a DVD title
# authored by dvdauthor and a title of three VOB files.
# Does nothing when the set is complete and this script has not changed.
set -euo pipefail
dir=$1/convert/conversion
stamp="$dir/in/.complete"
sum=$(sha1sum "$0" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then exit 0; fi
rm -rf "$dir"; mkdir -p "$dir/in" "$dir/out"
cd "$dir/in"
ff() { ffmpeg -nostdin -v error -y "$@"; }
sine=(-f lavfi -i sine=frequency=440:duration=2:sample_rate=48000)

ff -f lavfi -i testsrc=size=720x576:rate=25:duration=2 "${sine[@]}" -ac 2 -target pal-dvd -b:v 4000k pal_dvd.mpg
ff -i pal_dvd.mpg -map 0:v:0 -c copy -f mpeg2video pal_dvd.m2v
# Finely quantised, so that requantising has something to take.
ff -f lavfi -i testsrc2=size=720x576:rate=25:duration=2 "${sine[@]}" -ac 2 -c:v mpeg2video -q:v 2 -g 12 \
  -c:a mp2 -b:a 192k -f vob fine.mpg
ff -i fine.mpg -map 0:v:0 -c copy -f mpeg2video fine.m2v
ff -f lavfi -i testsrc=size=320x240:rate=25:duration=2 "${sine[@]}" -ac 2 -c:v rawvideo -pix_fmt bgr24 \
  -c:a pcm_s16le rgb_pcm.avi
ff -f lavfi -i testsrc=size=320x240:rate=25:duration=2 "${sine[@]}" -ac 2 -c:v rawvideo -pix_fmt bgra \
  -c:a pcm_s16le rgb32_pcm.avi
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=1 -c:v rawvideo -pix_fmt bgr24 -aspect 16:9 wide.avi
# MPEG-4 video as today's AVI files carry it, read by our AVI splitter and
# decoded by the MPEG-4 decoder stand-in. Four seconds, so that the
# encoders' rate controls settle.
ff -f lavfi -i testsrc2=size=640x480:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4:sample_rate=48000 \
  -ac 2 -c:v mpeg4 -q:v 3 \
  -c:a libmp3lame -b:a 128k mpeg4_mp3.avi
# Moving detail and noise in every picture, so that the encoders spend their rates.
# Six seconds, so that the decoder buffer's first fill is a small part of the rate.
ff -f lavfi -i testsrc2=size=352x288:rate=25:duration=6,noise=alls=40:allf=t "${sine[@]}" -ac 2 \
  -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le detail.avi
# A DVD title with AC-3, authored from the pal-dvd stream (the title source
# reads the title set's IFO beside its VOB files).
VIDEO_FORMAT=PAL dvdauthor -o dvdtitle -t pal_dvd.mpg > /dev/null 2>&1
VIDEO_FORMAT=PAL dvdauthor -o dvdtitle -T > /dev/null 2>&1
for i in 1 2 3; do
  ff -f lavfi -i testsrc=size=720x576:rate=25:duration=1 -f lavfi -i sine=duration=1:sample_rate=48000 \
    -ac 2 -target pal-dvd -b:v 3000k "VTS_01_$i.VOB"
done
echo "$sum" > "$stamp"
