#!/usr/bin/env bash
# Media of the timeline tests: a 20 s PAL DVD program stream, the same
# stream after it lost its pack headers (its first pack, then the bare
# video), uncompressed AVI clips of three sizes (Wine's own filters probe
# them), the tape of the test camcorder and the split's MPEG-4 sources.
set -euo pipefail
out=$1/timeline
mkdir -p "$out/out"
rm -rf "$out"/out/*
ff() { ffmpeg -nostdin -v error -y "$@"; }
[ -s "$out/a.mpg" ] || ff -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
  -t 20 -target pal-dvd -b:v 1500k "$out/a.mpg"
if [ ! -s "$out/nopacks.mpg" ]; then
  ff -i "$out/a.mpg" -map 0:v -c copy -f mpeg2video "$out/video.m2v"
  { head -c 2048 "$out/a.mpg"; cat "$out/video.m2v"; } > "$out/nopacks.mpg"
  rm -f "$out/video.m2v"
fi
avi() {  # name, size, rate, seconds
  [ -s "$out/$1" ] || ff -f lavfi -i "testsrc=size=$2:rate=$3" -f lavfi -i sine=frequency=330:sample_rate=44100 \
    -t "$4" -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le "$out/$1"
}
avi clip320.avi 320x240 25 4
avi clip720.avi 720x576 5 1
avi clip640.avi 640x480 5 1
# The tape of the test camcorder: 2 s of PAL DV with 48 kHz stereo.
[ -s "$out/camera.dv" ] || ff -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=frequency=550:sample_rate=48000 \
  -ac 2 -t 2 -target pal-dv "$out/camera.dv"
# The split's sources: 90 s of MPEG-4 video with a key frame every 2 s and
# PCM sound; 9 s of Cinepak with a key frame every second and sound; and
# 4 s uncompressed without sound.
[ -s "$out/long.avi" ] || ff -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 \
  -t 90 -c:v mpeg4 -vtag XVID -g 50 -q:v 8 -c:a pcm_s16le "$out/long.avi"
[ -s "$out/short.avi" ] || ff -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 \
  -t 9 -c:v cinepak -g 25 -c:a pcm_s16le "$out/short.avi"
[ -s "$out/silent.avi" ] || ff -f lavfi -i testsrc=size=64x48:rate=25 -t 4 -c:v rawvideo -pix_fmt bgr24 "$out/silent.avi"
