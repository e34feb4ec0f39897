#!/usr/bin/env bash
# Inputs of the AVI multiplexer tests, made by the host's ffmpeg into
# $1/avimux: MPEG-4 video (a key frame every 10 pictures, no B-pictures,
# 2 s at 25 fps, 320 x 240), MP3 (128 kbit/s, 44.1 kHz stereo, 2 s) and
# MPEG audio layer II (224 kbit/s, 48 kHz stereo, 2 s) as bare streams the
# tests cut into pictures and frames or pieces.
set -euo pipefail
dir=$1/avimux
stamp="$dir/.sources"
sum=$(sha1sum "$0" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then exit 0; fi
mkdir -p "$dir"
cd "$dir"
ff() { ffmpeg -nostdin -v error -y "$@"; }
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v mpeg4 -g 10 -bf 0 -q:v 4 -f m4v video.m4v
ff -f lavfi -i "sine=frequency=523:duration=2:sample_rate=44100" -ac 2 -c:a libmp3lame -b:a 128k -write_xing 0 \
  -id3v2_version 0 -f mp3 tone.mp3
ff -f lavfi -i "sine=frequency=660:duration=2:sample_rate=48000" -ac 2 -c:a mp2 -b:a 224k -f mp2 tone.mp2
echo "$sum" > "$stamp"
