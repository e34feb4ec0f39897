#!/usr/bin/env bash
# AVI files for the AVI splitter, made by ffmpeg: MPEG-4 video under each
# FOURCC the splitter offers, with PCM or MP3 sound, uncompressed video,
# and ffprobe's list of
# the first file's video packets (size and key flag) to compare with.
set -euo pipefail
out=$1/avisplit
mkdir -p "$out"
ff() { ffmpeg -nostdin -v error -y "$@"; }
make() {  # name, seconds, FOURCC, audio codec
  [ -s "$out/$1" ] || ff -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 \
    -t "$2" -c:v mpeg4 -vtag "$3" -g 25 -q:v 8 -ac 2 -c:a "$4" "$out/$1"
}
make xvid.avi 10 XVID pcm_s16le
make divx.avi 2 DIVX libmp3lame
make fmp4.avi 2 FMP4 pcm_s16le
make mp4v.avi 2 mp4v pcm_s16le
# Uncompressed rows, which ffmpeg stores top down.
[ -s "$out/rgb.avi" ] || ff -f lavfi -i testsrc=size=32x16:rate=25 -t 1 -c:v rawvideo -pix_fmt bgr24 "$out/rgb.avi"
[ -s "$out/xvid.packets" ] || ffprobe -v error -select_streams v -show_entries packet=size,flags -of csv=p=0 \
  "$out/xvid.avi" > "$out/xvid.packets"
