#!/usr/bin/env bash
# Inputs of the multiplex tool's tests: a 3 s MPEG-2 video elementary stream
# (PAL DVD size) and a 3 s MPEG-1 Layer II audio stream, made by ffmpeg.
set -euo pipefail
out=$1/shell/tools
mkdir -p "$out"
rm -rf "${out:?}"/*
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 -t 3 \
  -c:v mpeg2video -b:v 4000k -g 12 -bf 2 -f mpeg2video "$out/video.m2v"
ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 3 -ac 2 \
  -c:a mp2 -b:a 224k -f mp2 "$out/audio.mp2"
# The source of the conversion from the converter page: 3 s of uncompressed
# video and PCM audio in an AVI.
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 \
  -t 3 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le -ac 2 "$out/source.avi"
