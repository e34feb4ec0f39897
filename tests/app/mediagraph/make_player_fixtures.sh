#!/usr/bin/env bash
# Media files for the player and the frame grabber, made by ffmpeg, with
# ffmpeg's own decodes of the frames the tests compare against:
#   first.avi            RGB24 160 x 120, 25 fps, 1 s; first.raw its frame 0
#   ten.avi              RGB24 160 x 120, 5 fps, 10 s; at2s.raw its frame at 2 s,
#                        ten_tail.raw its last frames (47 to 49)
#   ten.probe            "width height rate" of ten.avi as ffprobe reads them
#   other.avi            RGB24 160 x 120 of another pattern; other.raw frame 0
#   rgb32.avi            RGB32 160 x 120
#   s352x241.avi, s480x576.avi, s352x240.avi, s720x576.avi, s720x480.avi
#                        one-second RGB24 clips of those sizes
#   mpeg2.vob            a DVD-like MPEG-2 program stream (720 x 576, 2 s,
#                        GOPs of 12) with MPEG audio; gop3.raw its frames
#                        24 to 30, mpeg2_tail.raw its last frames (47 to 49)
#   dvd.mpg              a program stream as a DVD recorder writes it (the
#                        DVD target: navigation packs, AC-3 sound)
#   mpeg2video.avi       MPEG-2 video in an AVI, which nothing here decodes
#   tone.wav             audio only
#   kit.m2v              a name for the scripted stand-in source
# The .raw files are bottom-up BGR rows, as a grabbed picture holds them.
set -euo pipefail
out="$1/mediagraph/player"
mkdir -p "$out"
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
make() {
  local name=$1; shift
  [ -s "$out/$name" ] && return 0
  local tmp="$out/tmp.$name"
  ff "$@" "$tmp"
  mv "$tmp" "$out/$name"
}
frame() {  # frame NAME SOURCE SECONDS
  local name=$1 source=$2 at=$3
  [ -s "$out/$name" ] && return 0
  ff -i "$out/$source" -ss "$at" -frames:v 1 -vf vflip -pix_fmt bgr24 -f rawvideo "$out/tmp.$name"
  mv "$out/tmp.$name" "$out/$name"
}
rgb() { echo -c:v rawvideo -pix_fmt "$1" -f avi; }
make first.avi -f lavfi -i "testsrc=size=160x120:rate=25:duration=1" $(rgb bgr24)
make ten.avi -f lavfi -i "testsrc=size=160x120:rate=5:duration=10" $(rgb bgr24)
make other.avi -f lavfi -i "smptebars=size=160x120:rate=25:duration=1" $(rgb bgr24)
make rgb32.avi -f lavfi -i "testsrc=size=160x120:rate=25:duration=1" $(rgb bgra)
for size in 352x241 480x576 352x240 720x576 720x480; do
  make "s$size.avi" -f lavfi -i "testsrc=size=$size:rate=5:duration=1" $(rgb bgr24)
done
frame first.raw first.avi 0
frame at2s.raw ten.avi 2
frame other.raw other.avi 0
tail() {  # tail NAME SOURCE: frames 47 to 49, the last three of both sources
  [ -s "$out/$1" ] && return 0
  ff -i "$out/$2" -vf 'select=gte(n\,47),vflip' -vsync 0 -pix_fmt bgr24 -f rawvideo "$out/tmp.$1"
  mv "$out/tmp.$1" "$out/$1"
}
tail ten_tail.raw ten.avi
if [ ! -s "$out/ten.probe" ]; then
  ffprobe -v error -select_streams v:0 -show_entries stream=width,height,r_frame_rate -of csv=p=0 "$out/ten.avi" |
    awk -F, '{ split($3, r, "/"); printf "%d %d %.6f\n", $1, $2, r[1] / r[2] }' > "$out/ten.probe"
fi
make mpeg2.vob -f lavfi -i "testsrc=size=720x576:rate=25:duration=2" -f lavfi -i "sine=frequency=440:duration=2" \
  -c:v mpeg2video -g 12 -b:v 4M -c:a mp2 -f vob
# Frames 24 to 30 (0.96 s, the start of the third GOP, to 1.2 s) of mpeg2.vob.
if [ ! -s "$out/gop3.raw" ]; then
  ff -i "$out/mpeg2.vob" -vf 'select=between(n\,24\,30),vflip' -vsync 0 -pix_fmt bgr24 -f rawvideo "$out/tmp.gop3.raw"
  mv "$out/tmp.gop3.raw" "$out/gop3.raw"
fi
tail mpeg2_tail.raw mpeg2.vob
make dvd.mpg -f lavfi -i "testsrc=size=720x576:rate=25:duration=2" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" \
  -target pal-dvd -b:v 2000k -f dvd
make mpeg2video.avi -f lavfi -i "testsrc=size=160x120:rate=25:duration=1" -c:v mpeg2video -f avi
# The scripted stand-in source only records the name of a ".m2v" file.
[ -s "$out/kit.m2v" ] || printf 'scripted frames\n' > "$out/kit.m2v"
make tone.wav -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1" -c:a pcm_s16le
