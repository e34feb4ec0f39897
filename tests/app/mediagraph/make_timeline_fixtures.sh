#!/usr/bin/env bash
# Clips for the render engine, made by ffmpeg:
#   a.avi   MPEG-4 640 x 480, 30 fps, 8 s, with 48 kHz stereo PCM (a rising tone)
#   b.mpg   MPEG-2 720 x 576, 25 fps, 8 s program stream with MP2 (a falling tone)
#   gop.avi MPEG-4 320 x 240, 25 fps, 90 s, GOPs of 12, no audio
set -euo pipefail
out="$1/mediagraph/timeline"
mkdir -p "$out"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
[ -s "$out/a.avi" ] || ff -f lavfi -i testsrc2=size=640x480:rate=30:duration=8 \
  -f lavfi -i "aevalsrc=0.5*sin(2*PI*(200*t+60*t*t)):s=48000:d=8" -ac 2 \
  -c:v mpeg4 -q:v 3 -g 15 -c:a pcm_s16le "$out/a.avi"
[ -s "$out/b.mpg" ] || ff -f lavfi -i "testsrc=size=720x576:rate=25:duration=8" \
  -f lavfi -i "aevalsrc=0.5*sin(2*PI*(1500*t-80*t*t)):s=48000:d=8" -ac 2 \
  -c:v mpeg2video -q:v 3 -g 12 -c:a mp2 -b:a 192k -f vob "$out/b.mpg"
[ -s "$out/gop.avi" ] || ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=90" \
  -c:v mpeg4 -q:v 5 -g 12 -bf 0 "$out/gop.avi"
