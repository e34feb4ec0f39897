#!/usr/bin/env bash
# Inputs of the RealVideo converter's tests, made by the host's ffmpeg into
# $1/realvidenc: an AVI with sound (an odd picture height the encoder
# cannot take as it is), a silent one, and damaged copies.
set -euo pipefail
dir=$1/realvidenc
rm -rf "$dir"; mkdir -p "$dir/out"
cd "$dir"
ff() { ffmpeg -nostdin -v error -y "$@"; }
ff -f lavfi -i testsrc=size=320x240:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4:sample_rate=44100 \
   -c:v mpeg4 -q:v 4 -c:a pcm_s16le -ac 2 clip.avi
ff -f lavfi -i testsrc=size=176x146:rate=30000/1001:duration=3 -c:v mpeg4 -an silent.avi
# A cut header and a file of noise: neither opens as media.
head -c 2000 clip.avi > cut.avi
head -c 65536 /dev/urandom > noise.avi
