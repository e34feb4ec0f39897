#!/usr/bin/env bash
# Media of the program's command tests: short uncompressed AVI clips (Wine's
# own AVI splitter reads them) and a one-title VIDEO_TS made by
# dvdauthor, which the mastering of "UDF Image from Folder..." and the DVD
# title selection take, and whose title VOB is DVD-ready as it stands.
set -euo pipefail
out=$1/shell/commands
mkdir -p "$out/out"
rm -rf "$out"/out/*
ff() { ffmpeg -nostdin -v error -y "$@"; }
for n in 1 2; do
  [ -s "$out/clip$n.avi" ] || ff -f lavfi -i "testsrc=size=320x240:rate=25" \
    -f lavfi -i "sine=frequency=$((300 + 100 * n)):sample_rate=44100" -t $((n + 1)) \
    -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le "$out/clip$n.avi"
done
# A longer clip, so that the converter page shows a run for a while.
[ -s "$out/long.avi" ] || ff -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=500:sample_rate=44100 \
  -t 10 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le "$out/long.avi"
if [ ! -s "$out/dvd/VIDEO_TS/VIDEO_TS.IFO" ]; then
  rm -rf "$out/dvd"
  ff -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t 8 -target pal-dvd -b:v 6000k "$out/title.mpg"
  VIDEO_FORMAT=PAL dvdauthor -o "$out/dvd" -t "$out/title.mpg" >/dev/null 2>&1
  VIDEO_FORMAT=PAL dvdauthor -o "$out/dvd" -T >/dev/null 2>&1
  rm -f "$out/title.mpg"
fi
